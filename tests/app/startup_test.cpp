/*
 * Tests startup behaviour in two ways: directly, by comparing two ROM sets region by region,
 * dumping every region to its own file, deciding whether translated code fits a set and presetting
 * the calendar at machine start; and by running the built program as a child process, checking its
 * exit code, stdout and stderr. Helpers build a small eight-region set, capture what compare_sets
 * writes to a FILE and read files back whole. Several tests assign the global vx_roms before
 * calling the code that reads it and free it with vx_roms_free at the end. Each program run gets
 * its own scratch folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "features/machine.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "files/archive.h"
#include "files/manifest.h"
#include "run_program.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

using test_scratch::scratch;

// Reads in binary mode so region bytes come back unchanged, letting the dump test compare each
// file with a string of its single fill byte.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A small set whose eight regions each hold a distinct byte.
RomSet small_set() {
    // Fill bytes run 1 to 8 in the order the dump writes the regions, so DumpRoms can check each
    // file by counting up from 1; bios, fix_bios and zoom set only their data, with no size field.
    RomSet s;
    s.program.assign(64, 1);
    s.program_size = 64;
    s.bios.assign(131072, 2);
    s.fix.assign(32, 3);
    s.fix_size = 32;
    s.fix_bios.assign(131072, 4);
    s.tiles.assign(256, 5);
    s.tile_count = 2;
    s.zoom.assign(131072, 6);
    s.z80.assign(16, 7);
    s.z80_size = 16;
    s.adpcm.assign(48, 8);
    s.adpcm_size = 48;
    // roms_report prints this description first, which is why the TranslatedProgram test expects
    // "small set" as its opening line.
    std::strcpy(s.description, "small set");
    return s;
}

// compare_sets writes to a FILE*, so its text goes to an anonymous temporary file that is rewound
// and read back in 256-byte chunks, and its return value leaves through result.
std::string compare(const RomSet& a, const RomSet& b, const char* known, int* result) {
    FILE* out = std::tmpfile();
    *result = compare_sets(a, b, known, out);
    std::rewind(out);
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    std::fclose(out);
    return text;
}

// Adds a newline after each item, so lines({"a", "b"}) gives "a\nb\n" and expected output can be
// written row by row.
std::string lines(std::initializer_list<const char*> l) {
    std::string s;
    for (const char* x : l) (s += x) += "\n";
    return s;
}

// The cases show that the result is 0 only when the regions that differ are exactly those in the
// list, and that the printout stops at the first unlisted difference; for example, with tiles
// changed and no list, nothing after the tiles line is printed.
TEST(CompareSets, KnownDifferences) {
    RomSet a = small_set();
    RomSet tiles = small_set();
    // Flipping one bit in one tile byte makes tiles the only differing region.
    tiles.tiles[200] ^= 1;
    RomSet both = tiles;
    both.adpcm[0] ^= 1;
    RomSet longer = small_set();
    // A z80 region one byte longer gives result 1 with no printout at all, so a length mismatch
    // ends the comparison before any region line is written.
    longer.z80.push_back(0);
    longer.z80_size = 17;
    const std::string head = lines({"p         identical", "bios      identical", "fix_game  identical",
                                    "fix_bios  identical"});
    struct Case {
        const char* label;
        // A reference is enough here because a, tiles, both and longer all outlive the cases
        // array.
        const RomSet& other;
        const char* known;
        int result;
        std::string output;
    };
    const Case cases[] = {
        {"identical, no list", a, nullptr, 0,
         head + lines({"tiles     identical", "zoom      identical", "z80       identical", "adpcm     identical"})},
        {"tiles differ, no list", tiles, nullptr, 1, head + lines({"tiles     DIFFERENT"})},
        {"tiles differ, empty list", tiles, "", 1, head + lines({"tiles     DIFFERENT"})},
        {"tiles differ as listed, adpcm listed but identical", tiles, "tiles,adpcm", 1,
         head + lines({"tiles     DIFFERENT (known difference)", "zoom      identical", "z80       identical",
                       "adpcm     identical (known difference)"})},
        {"both differ as listed", both, "tiles,adpcm", 0,
         head + lines({"tiles     DIFFERENT (known difference)", "zoom      identical", "z80       identical",
                       "adpcm     DIFFERENT (known difference)"})},
        {"an item matches whole names only", tiles, "tile,tiles2,xtiles", 1, head + lines({"tiles     DIFFERENT"})},
        {"lengths differ", longer, nullptr, 1, ""},
    };
    // SCOPED_TRACE tags every failure with the case label, since all cases share the same two
    // checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int result = -1;
        EXPECT_EQ(compare(a, c.other, c.known, &result), c.output);
        EXPECT_EQ(result, c.result);
    }
}

// The expected stdout is one "<path> <size> bytes" line per region, in the fixed order p, bios,
// fix_game, fix_bios, tiles, zoom, z80, adpcm.
TEST(DumpRoms, WritesEveryRegionInOrder) {
    fs::path dir = scratch("dump");
    vx_roms = small_set();
    testing::internal::CaptureStdout();
    EXPECT_EQ(dump_roms(dir.string().c_str()), 0);
    std::string out = testing::internal::GetCapturedStdout();
    const std::pair<const char*, size_t> regions[] = {{"p", 64},      {"bios", 131072}, {"fix_game", 32}, {"fix_bios", 131072},
                                                      {"tiles", 256}, {"zoom", 131072}, {"z80", 16},      {"adpcm", 48}};
    std::string expect;
    // Starts at 1 to follow the fill order of small_set.
    uint8_t value = 1;
    for (auto [name, size] : regions) {
        fs::path file = dir / (std::string(name) + ".bin");
        expect += file.string() + " " + std::to_string(size) + " bytes\n";
        EXPECT_EQ(slurp(file), std::string(size, char(value++))) << name;
    }
    EXPECT_EQ(out, expect);

    testing::internal::CaptureStderr();
    std::string missing = (dir / "missing").string();
    // The missing folder is not created: the failure is reported on the first region, p.bin, with
    // exit code 1.
    EXPECT_EQ(dump_roms(missing.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not write " + missing + "/p.bin\n");

    // A region that cannot be written half-way through the dump (here its
    // name is taken by a folder): no region file is left behind, not even
    // those written before it, and no temporary either.
    fs::path part_way = scratch("dump_part_way");
    // zoom is the sixth of eight regions, so five regions come before it in the dump.
    fs::create_directories(part_way / "zoom.bin");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dump_roms(part_way.string().c_str()), 1);
    // Empty stdout means the per-file lines are printed only once every region has been written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not write " + (part_way / "zoom.bin").string() + "\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(part_way)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"zoom.bin"});
    vx_roms_free(vx_roms);
}

// Program digest bytes are 0..31 and BIOS bytes 0xF0 down to 0xD1, so the two hex texts differ;
// each text is 64 hex digits plus its terminator, hence the 65-byte buffers.
TEST(TranslatedProgram, FitsOnlyTheSetItWasMadeFrom) {
    RomSet s = small_set();
    for (int i = 0; i < 32; ++i) {
        s.program_digest[i] = uint8_t(i);
        s.bios_digest[i] = uint8_t(0xF0 - i);
    }
    char p1[65], bios[65];
    hex_string(s.program_digest, 32, p1);
    hex_string(s.bios_digest, 32, bios);
    // The upper-case case expects 0, so hex_string writes lower-case digits and the fit check
    // compares texts case-sensitively.
    std::string upper = p1;
    for (char& c : upper) c = char(std::toupper(c));
    struct Case {
        const char* label;
        const char* p1;
        const char* bios;
        bool interpreter;
        int fits;
    };
    const Case cases[] = {
        {"matching digests", p1, bios, false, 1},
        {"QW_INTERPRETER set", p1, bios, true, 0},
        {"no translated functions", "", "", false, 0},
        {"no translated functions, BIOS digest alone", "", bios, false, 0},
        {"another program", bios, bios, false, 0},
        {"another BIOS", p1, p1, false, 0},
        {"upper-case text", upper.c_str(), bios, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // QW_INTERPRETER forces a result of 0 even when both digests match.
        if (c.interpreter)
            setenv("QW_INTERPRETER", "1", 1);
        else
            unsetenv("QW_INTERPRETER");
        EXPECT_EQ(machine_translation_fits(s, c.p1, c.bios), c.fits);
    }
    // Cleared so later tests in this process do not inherit the setting.
    unsetenv("QW_INTERPRETER");
    // This build carries no translated functions.
    vx_roms = s;
    EXPECT_EQ(machine_recompiled(), 0);
    testing::internal::CaptureStdout();
    roms_report(vx_roms, stdout);
    // With no translated functions, the report is the description followed by "interpreter" and
    // "profile not supported".
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "small set\ninterpreter\nprofile not supported\n");
    vx_roms_free(vx_roms);
}

// The date preset reaches the calendar with the weekday in its place, and
// without translated functions the interpreter is chosen.
TEST(MachineStart, PresetsTheCalendarBeforePowerOn) {
    vx_roms = small_set();
    LaunchOptions o;
    // The order is year, month, day, hours, minutes, seconds, weekday, as in the --date form
    // YYYY-MM-DD-hh-mm-ss-D.
    const int32_t date[7] = {2024, 5, 6, 7, 8, 9, 1};
    std::memcpy(o.date, date, sizeof date);
    o.date_given = 1;
    machine_start(o);
    EXPECT_EQ(rc_interpreter_only, 1);
    EXPECT_EQ(rtc.preset, 1u);
    // The calendar holds BCD: 2024 keeps its last two digits as 0x24, and the month 5 goes in the
    // high nibble with weekday 1 in the low one, giving 0x51.
    EXPECT_EQ(rtc.year, 0x24);
    EXPECT_EQ(rtc.month_weekday, (5 << 4) | 1);
    EXPECT_EQ(rtc.day, 0x06);
    EXPECT_EQ(rtc.hours, 0x07);
    EXPECT_EQ(rtc.minutes, 0x08);
    EXPECT_EQ(rtc.seconds, 0x09);
    vx_roms_free(vx_roms);
}

// The built program, run as a user would.
using run_program::quote;
using run_program::RunResult;

// The program with the environment assignments `env` and the arguments, in
// a folder of its own named after `name`.
RunResult run(const std::string& env, const std::vector<std::string>& args, const std::string& name) {
    // Each run works in its own scratch folder named after the case, so files from different runs
    // do not mix.
    return run_program::run(scratch("run_" + name), env, TARN_PROGRAM, args);
}

// The program prints this exact text on stderr, with exit code 2, for any argument it rejects.
const char* USAGE =
    "Usage: tarn [GAME | --roms GAME] [--scale N] [--turbo N] [--empty-sram] [--no-audio]\n"
    "              [--date YYYY-MM-DD-hh-mm-ss-D] [--record FILE] [--fingerprints FILE]\n"
    "       tarn --headless --frames N [--screenshots a,b,c --output FOLDER] [--script FILE]\n"
    "              [--inputs FILE] [--fingerprints FILE] [--wav FILE] [--trace FILE]\n"
    "              [--trace-io FILE FROM_US TO_US]\n";

// What a failed load says a copy is made of.
const char* EXPECTED_COPY =
    "Expected the PC release's 8 files in one folder: tarn_program.bin (5242880 bytes); tarn_bios.bin, "
    "tarn_fix.bin, tarn_biosfix.bin, tarn_zoom.bin, tarn_z80.bin (131072 bytes each); tarn_tiles.bin (50331648 "
    "bytes); tarn_adpcm.bin (10485760 bytes)\n"
    "or a MAME set (tnh-p1.p1 ... tnh-c6.c6, a zip or files) with the BIOS set vexa.zip\n";

// The exit codes seen here are 0 for success, 1 when no game is found and 2 for bad arguments;
// without --roms, the program looks in a roms folder beside itself.
TEST(Program, VersionUsageAndMissingGame) {
    fs::path empty = scratch("empty_game");
    std::string base = fs::path(TARN_PROGRAM).parent_path().string() + "/";
    struct Case {
        const char* label;
        std::string env;
        std::vector<std::string> args;
        int code;
        std::string out, err;
    };
    const Case cases[] = {
        {"version", "", {"--version"}, 0, "tarnhelm-port 2.0.0\n", ""},
        {"value missing", "", {"--headless", "--frames"}, 2, "", USAGE},
        {"turbo too high", "", {"--turbo", "3"}, 2, "", USAGE},
        {"no game there", "", {"--headless", "--frames", "1", "--roms", empty.string()}, 1, "",
         "No Tarnhelm files found in " + empty.string() + "\n" + EXPECTED_COPY +
             "Pass your copy of the game (a folder or a zip) with --roms.\n"},
        {"no game beside the program", "", {"--headless", "--frames", "1"}, 1, "",
         "No Tarnhelm files found in " + base + "roms\n" + EXPECTED_COPY +
             "Pass your copy of the game (a folder or a zip) with --roms.\n"},
        {"install places, none found", "QW_FIND_PLACES=1", {"--headless", "--frames", "1"}, 0, "", ""},
    };
    // Numbers the scratch folders, because case labels contain spaces and commas.
    int n = 0;
    // A build that lays a game beside the program changes the case without a location.
    bool beside = fs::exists(base + "game") || fs::exists(base + "roms");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (beside && std::string(c.label) == "no game beside the program") continue;
        RunResult r = run(c.env, c.args, "case" + std::to_string(n++));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// --help: the usage lines first, then every option the parser knows, each
// environment group and the exit codes, in lines that fit a terminal.
TEST(Program, HelpListsEveryOptionAndTheExitCodes) {
    // The help text must begin with the same usage lines as a usage error, followed by the option
    // list.
    const RunResult r = run("", {"--help"}, "help");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // ASSERT rather than EXPECT, so substr below is never reached when the output is shorter than
    // USAGE.
    ASSERT_EQ(r.out.compare(0, std::strlen(USAGE), USAGE), 0) << r.out;
    const std::string help = r.out.substr(std::strlen(USAGE));
    for (const char* option : {"--roms", "--scale", "--turbo", "--empty-sram", "--no-audio", "--date", "--record",
                               "--fingerprints", "--headless", "--frames", "--screenshots", "--output", "--script",
                               "--inputs", "--wav", "--dump", "--test-state", "--sound-catalog", "--test-sounds",
                               "--blood", "--trace", "--trace-io", "--host", "--join", "--netplay", "--player",
                               "--version", "--help"})
        EXPECT_NE(help.find(std::string(option) + " "), std::string::npos) << option;
    for (const char* text : {"QW_PREF", "QW_FIND_PLACES", "QW_LOAD_STATE", "QW_BOSSRUSH", "QW_WINDOW_TEST",
                             "Exit codes:", "\n  0  ", "\n  1  ", "\n  2  "})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    std::istringstream lines(help);
    // Checks that no help line is longer than 80 characters.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    // The usage error keeps its own text.
    EXPECT_EQ(run("", {"--bogus"}, "help_usage").err, USAGE);
}

// --output names a folder that is not there yet: it is made (with its
// parents) before the first frame; a file in its place stops the run before
// it starts, with the reason, and leaves the file alone.
TEST(Program, OutputFolderIsMadeBeforeTheRun) {
    const fs::path dir = scratch("output");
    const std::string demo = TARN_DEMO_DIR;
    const fs::path out = dir / "shots" / "run1";
    RunResult r = run("", {"--headless", "--frames", "3", "--roms", demo, "--screenshots", "2", "--output", out.string()},
                      "output_made");
    EXPECT_EQ(r.code, 0) << r.err;
    // The screenshot for frame 2 is named with a six-digit, zero-padded frame number.
    EXPECT_TRUE(fs::is_regular_file(out / "port_000002.bmp")) << r.err;

    const fs::path blocked = dir / "file";
    std::ofstream(blocked) << "mine";
    r = run("", {"--headless", "--frames", "3", "--roms", demo, "--screenshots", "2", "--output", blocked.string()},
            "output_blocked");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Could not create the output folder " + blocked.string() +
                         ": something else of that name is there\n");
    // Empty stdout shows the run stopped before its first frame.
    EXPECT_EQ(r.out, "") << "no frame ran";
    EXPECT_EQ(slurp(blocked), "mine");

    const fs::path under_file = blocked / "inside";
    r = run("", {"--headless", "--frames", "3", "--roms", demo, "--screenshots", "2", "--output", under_file.string()},
            "output_under_file");
    EXPECT_EQ(r.code, 1);
    // Only the prefix is compared, because the reason after the colon depends on the system error
    // for a path under a file.
    EXPECT_EQ(r.err.rfind("Could not create the output folder " + under_file.string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
}

// A full-size set of the eight release files (sparse, so cheap to make)
// loads unverified; the report (with each file taken and how) and a
// comparison with itself follow.
TEST(Program, ReportAndComparisonOfAReleaseFolder) {
    fs::path dir = scratch("release");
    for (const RegionFile& f : vx_game().files) {
        // Writing two bytes and then resizing makes a sparse file of the full release size without
        // writing its contents.
        std::ofstream(dir / f.name, std::ios::binary) << "ab";
        fs::resize_file(dir / f.name, f.size);
    }
    std::string where = dir.string();
    RunResult r = run("QW_ROMS_INFO=1 QW_COMPARE_ROMS=" + quote(where), {"--headless", "--frames", "1", where}, "report");
    const char* description = "PC release files (Dovrel), unknown program, BIOS unknown (unverified)\n";
    EXPECT_EQ(r.code, 0) << r.err;
    std::string taken;
    for (const RegionFile& f : vx_game().files)
        taken += std::string(f.name) + ": " + (dir / f.name).string() + " (name; no digest known)\n";
    // The output is the first load's report, each file with its path and how it was matched, then
    // the description of the set named by QW_COMPARE_ROMS and its eight comparison lines.
    EXPECT_EQ(r.out, std::string(description) + "interpreter\nprofile not supported\n" + taken + description +
                         lines({"p         identical", "bios      identical", "fix_game  identical",
                                "fix_bios  identical", "tiles     identical", "zoom      identical",
                                "z80       identical", "adpcm     identical"}));
    EXPECT_EQ(r.err, "");
}

}  // namespace

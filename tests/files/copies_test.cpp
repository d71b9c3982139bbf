// Copies of the game as players have them, through the real program: the
// demo cartridge's eight PC release files under other names, with and
// without a file list, a MAME-style set with other prefixes, hostile lists,
// and the location prompt showing the report of a copy that does not load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fileio.h"
#include "picture_files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::spit;

// The eight part words, in the order used to place files and to build a full list; each names the
// demo file tarn_<part>.bin in TARN_DEMO_DIR.
const char* const PARTS[8] = {"program", "bios", "fix", "biosfix", "tiles", "zoom", "z80", "adpcm"};

// The demo's file for a part, linked (or copied) into `folder` as `name`.
void place(const fs::path& folder, const char* part, const std::string& name) {
    fs::create_directories(folder);
    const fs::path from = fs::path(TARN_DEMO_DIR) / (std::string("tarn_") + part + ".bin");
    std::error_code e;
    // The error_code overload keeps a failed link from throwing, so a folder where linking fails
    // still gets a full copy, and overwrite_existing lets a repeated run replace a file left by an
    // earlier one.
    fs::create_hard_link(from, folder / name, e);
    if (e) fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing);
}

// Every demo file under its part's word: program.dat, bios.dat, ...
void place_renamed(const fs::path& folder) {
    // All lowercase, so a case that expects tiles.dat in the report must match the name exactly as
    // placed here.
    for (const char* part : PARTS) place(folder, part, std::string(part) + ".dat");
}

// A line of a file list giving the demo file of a part with its digests.
std::string listed_with_digests(const char* part, const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string why;
    const std::string path = std::string(TARN_DEMO_DIR) + "/tarn_" + part + ".bin";
    // The read is capped at 64 MiB; EXPECT rather than ASSERT lets the line still be built from
    // whatever bytes were read, so the case fails on the report rather than stopping here.
    EXPECT_EQ(read_regular_file(path.c_str(), 64u << 20, bytes, why), 0) << why;
    uint8_t digest[20];
    char sha[41];
    sha1(bytes.data(), bytes.size(), digest);
    hex_string(digest, 20, sha);
    char line[200];
    // The line reads "tarn_<part>.bin = <name>, <crc32 as eight hex digits>, <sha1 as forty hex
    // digits>"; sha holds forty digits plus the terminator hex_string writes.
    std::snprintf(line, sizeof line, "tarn_%s.bin = %s, %08x, %s\n", part, name.c_str(),
                  crc32_update(0, bytes.data(), bytes.size()), sha);
    return line;
}

// Only the five small files are named; the test cases expect program, tiles and adpcm to be found
// by size without a list, while these five are each 131072 bytes and cannot be told apart by size.
const char* SMALL_LIST =
    "; the PC release's small files, renamed\n"
    "tarn_bios.bin = bios.dat\n"
    "tarn_fix.bin = fix.dat\n"
    "tarn_biosfix.bin = biosfix.dat\n"
    "tarn_zoom.bin = zoom.dat\n"
    "tarn_z80.bin = z80.dat\n";

// Each placeholder is replaced wherever it occurs, searching again from the start after every
// replacement; with game at /s/game, "{game}/zoom.dat" becomes "/s/game/zoom.dat".
std::string with(std::string text, const fs::path& game, const fs::path& pref) {
    for (auto [key, value] : {std::pair{"{game}", game.string()}, std::pair{"{pref}", pref.string()}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, std::string(key).size(), value);
    return text;
}

// Every case builds a game folder and a preferences folder, runs the program once on them, and
// checks the exit code and that each expected line appears in standard output or standard error;
// lines not listed are not checked.
TEST(Copies, APlayersCopyLoadsOrSaysWhy) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& game, const fs::path& pref)> make;
        int code;
        std::vector<std::string> out;  // lines the report prints ({game}, {pref} stand for the folders)
        std::vector<std::string> err;  // lines of the standard error
    };
    const Case cases[] = {
        {"the big files renamed, the small ones under their names in capitals",
         [](const fs::path& g, const fs::path&) {
             // Only program, tiles and adpcm are given new names, and the small files keep their
             // word in capitals, so the expected report shows them matched by name despite the
             // case while the big ones are matched by size.
             place(g, "program", "program.dat");
             place(g, "tiles", "Tiles.DAT");
             place(g, "adpcm", "sound.bin");
             for (const char* part : {"bios", "fix", "biosfix", "zoom", "z80"})
                 place(g, part, "TARN_" + std::string(part) + ".BIN");
         },
         0,
         {"PC release files (Dovrel), unknown program, BIOS unknown (unverified)",
          "tarn_program.bin: {game}/program.dat (size alone; no digest known)",
          "tarn_tiles.bin: {game}/Tiles.DAT (size alone; no digest known)",
          "tarn_adpcm.bin: {game}/sound.bin (size alone; no digest known)",
          "tarn_fix.bin: {game}/TARN_fix.BIN (name; no digest known)"},
         {}},
        {"every file renamed: the small ones are not told apart", [](const fs::path& g, const fs::path&) { place_renamed(g); },
         1, {},
         {"Cannot tell apart: bios.dat, biosfix.dat, fix.dat, z80.dat, zoom.dat",
          "tarn_bios.bin, tarn_fix.bin, tarn_biosfix.bin, tarn_zoom.bin, tarn_z80.bin (131072 bytes each): each could "
          "be any of them",
          "Name each in tarn-files.ini beside them: tarn_bios.bin = <file>, a line each",
          "Found 3 of 8 files in {game}", "Pass your copy of the game (a folder or a zip) with --roms."}},
        {"every file renamed, a list beside them",
         [](const fs::path& g, const fs::path&) {
             place_renamed(g);
             spit(g / "tarn-files.ini", SMALL_LIST);
         },
         0,
         {"PC release files (Dovrel), unknown program, BIOS unknown (unverified)",
          "tarn_zoom.bin: {game}/zoom.dat (listed in {game}/tarn-files.ini; no digest known)",
          "tarn_program.bin: {game}/program.dat (size alone; no digest known)"},
         {}},
        {"every file renamed, the list in the preferences folder",
         [](const fs::path& g, const fs::path& p) {
             place_renamed(g);
             spit(p / "tarn-files.ini", SMALL_LIST);
         },
         0, {"tarn_z80.bin: {game}/z80.dat (listed in {pref}/tarn-files.ini; no digest known)"}, {}},
        {"a list with the digests of all eight files verifies the copy",
         [](const fs::path& g, const fs::path&) {
             place_renamed(g);
             std::string list;
             for (const char* part : PARTS) list += listed_with_digests(part, std::string(part) + ".dat");
             spit(g / "tarn-files.ini", list);
         },
         0,
         {"PC release files (Dovrel), unknown program, BIOS unknown",
          "tarn_tiles.bin: {game}/tiles.dat (listed in {game}/tarn-files.ini; verified)"},
         {}},
        {"a MAME-style set with other prefixes",
         [](const fs::path& g, const fs::path&) {
             // The sizes follow the MAME-style suffixes, and the bios subfolder holds the three
             // 131072-byte BIOS files the report is expected to name.
             const uint64_t mib = 1u << 20;
             const std::pair<const char*, uint64_t> files[] = {
                 {"ABC-P1.P1", mib},       {"abc-p2.sp2", 4 * mib}, {"abc-s1.s1", 131072}, {"abc-m1.m1", 131072},
                 {"abc-v1.v1", 4 * mib},   {"abc-v2.v2", 4 * mib},  {"abc-v3.v3", 2 * mib}, {"abc-c1.c1", 8 * mib},
                 {"abc-c2.c2", 8 * mib},   {"abc-c3.c3", 8 * mib},  {"abc-c4.c4", 8 * mib}, {"abc-c5.c5", 8 * mib},
                 {"abc-c6.c6", 8 * mib},   {"bios/mine.sfix", 131072}, {"bios/mine.lo", 131072},
                 {"bios/mine-bios.bin", 131072}};
             for (auto [name, size] : files) {
                 fs::create_directories((g / name).parent_path());
                 // Two bytes are written and the file is then grown to its full size, leaving it
                 // sparse so eight-mebibyte files cost little disk; their contents match no known
                 // digest, so the report says unverified.
                 spit(g / name, "ab");
                 fs::resize_file(g / name, size);  // sparse
             }
         },
         0,
         {"MAME set, unknown program, BIOS unknown (unverified)",
          "tnh-p1.p1: {game}/ABC-P1.P1 (suffix and size; no digest known)",
          "tnh-c6.c6: {game}/abc-c6.c6 (suffix and size; no digest known)",
          "vx-bios-us.bin: {game}/bios/mine-bios.bin (suffix and size; no digest known)"},
         {}},
        {"binary bytes in the list beside a copy that loads without it",
         [](const fs::path& g, const fs::path&) {
             for (const char* part : PARTS) place(g, part, std::string("tarn_") + part + ".bin");
             // The explicit length of 18 keeps the two NUL bytes: the fifteen characters of
             // "tarn_fix.bin = " plus \0, \0 and \x7f.
             spit(g / "tarn-files.ini", std::string("tarn_fix.bin = \0\0\x7f", 18));
         },
         0, {"tarn_fix.bin: {game}/tarn_fix.bin (name; no digest known)"},
         {"{game}/tarn-files.ini, line 1: binary data, not text; it is not used"}},
        {"a list that is a folder",
         [](const fs::path& g, const fs::path&) {
             for (const char* part : PARTS) place(g, part, std::string("tarn_") + part + ".bin");
             // A directory under the list's name checks that the program reports it and goes on
             // loading the files by their own names.
             fs::create_directories(g / "tarn-files.ini");
         },
         0, {}, {"{game}/tarn-files.ini: not a regular file; it is not used"}},
        {"a huge list in the preferences folder, and the files need it",
         [](const fs::path& g, const fs::path& p) {
             place_renamed(g);
             // The list grows past 65536 bytes, so it is ignored and the five small files are
             // again ambiguous, giving exit code 1.
             spit(p / "tarn-files.ini", std::string(SMALL_LIST) + std::string(70000, ';'));
         },
         1, {},
         {"Cannot tell apart: bios.dat, biosfix.dat, fix.dat, z80.dat, zoom.dat",
          "{pref}/tarn-files.ini: larger than 65536 bytes; it is not used"}},
    };
    // The counter gives each case its own scratch folder, copies_0 to copies_8, so files from one
    // case never reach another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = run_program::scratch("copies_" + std::to_string(n++));
        const fs::path game = dir / "game", pref = dir / "pref";
        fs::create_directories(game);
        fs::create_directories(pref);
        c.make(game, pref);
        // QW_ROMS_INFO=1 goes with the cases that expect the report on standard output, and one
        // headless frame is enough to load the copy or fail.
        const RunResult r = run_tarn(dir, "QW_ROMS_INFO=1 QW_PREF=" + quote(pref.string()),
                                     {"--headless", "--frames", "1", "--roms", game.string()});
        EXPECT_EQ(r.code, c.code) << r.err;
        for (const std::string& line : c.out)
            EXPECT_NE(r.out.find(with(line, game, pref) + "\n"), std::string::npos) << line << "\n" << r.out;
        for (const std::string& line : c.err)
            EXPECT_NE(r.err.find(with(line, game, pref) + "\n"), std::string::npos) << line << "\n" << r.err;
    }
}

// The window's prompt shows the report of a copy it could not load: the
// help keeps its first lines and the report fills the rest of the window.
TEST(Copies, ThePromptShowsTheReport) {
    const fs::path dir = run_program::scratch("copies_prompt");
    const fs::path game = dir / "game", pref = dir / "pref", png = dir / "prompt.png";
    place_renamed(game);
    fs::create_directories(pref);
    // No --headless here, so the window's prompt is shown; QW_FIND_TEST is passed the path where
    // the prompt's picture is then read from, and QW_PREF ends in a slash.
    const RunResult r = run_tarn(dir, "QW_PREF=" + quote(pref.string() + "/") + " QW_FIND_TEST=" + quote(png.string()),
                                 {"--roms", game.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Cannot tell apart: bios.dat, biosfix.dat, fix.dat, z80.dat, zoom.dat\n"), std::string::npos)
        << r.err;
    const picture_files::Picture p = picture_files::read_png(png);
    // 960 by 672 is three times 320 by 224, which rows_have relies on when it scales its rows.
    ASSERT_EQ(p.w, 960);
    ASSERT_EQ(p.h, 672);
    // Rows y0 up to y1 are in unscaled units, each spanning three picture rows, so rows 58 to 200
    // cover picture rows 174 to 599; the first pixel of exactly that colour returns true.
    auto rows_have = [&](int y0, int y1, uint32_t colour) {
        for (int y = y0 * 3; y < y1 * 3; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y) == colour) return true;
        return false;
    };
    // Exact pixel colours compared against p.at, so any blending or antialiasing of the text must
    // still leave some pixel at exactly these values.
    const uint32_t help = 0xE6E6E6, report = 0xFF7864;
    EXPECT_TRUE(rows_have(28, 36, help));    // "Your copy of the game was not found."
    EXPECT_TRUE(rows_have(38, 56, help));    // drop it, or press Enter
    // Below row 58 no help-coloured pixel may remain, since the report takes that space.
    EXPECT_FALSE(rows_have(58, 200, help));  // the rest of the help gives way
    EXPECT_TRUE(rows_have(64, 72, report));  // the headline
    // Row 164 lies well below the headline, so report colour there shows the report's later lines
    // wrapped down the window.
    EXPECT_TRUE(rows_have(164, 172, report));  // the report's later lines, wrapped
}

}  // namespace

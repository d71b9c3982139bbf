// The files the program reads, damaged or hand-made, through the real
// program as a player or a script runs it: the settings with a damaged line
// or in UTF-16, a game folder whose name ends in a space, player files that
// are links to devices or FIFOs, snapshots with a field no register can
// hold, and input files in UTF-16 or cut short.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "files/archive.h"
#include "picture_files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::slurp;
using run_program::spit;

const std::string DATE = "2026-12-15-12-00-00-2";

fs::path scratch(const std::string& name) { return run_program::scratch("read_files_" + name); }

std::string test_mode(int iterations, const fs::path& png) {
    return "QW_WINDOW_TEST=" + quote(std::to_string(iterations) + "," + png.string() + ",play");
}

std::string pref(const fs::path& dir) { return "QW_PREF=" + quote(dir.string() + "/"); }

std::vector<std::string> headless(int frames) {
    return {"--headless", "--roms", TARN_DEMO_DIR, "--frames", std::to_string(frames), "--date", DATE};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string utf16le(const std::string& ascii, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The width of the notice's accent line: the longest run of its colour in
// the window's top rows, away from the start screen's striped edge.
int notice_width(const picture_files::Picture& pic) {
    int widest = 0;
    for (int y = 0; y < pic.h / 6; ++y) {
        int n = 0;
        for (int x = 16; x < pic.w; ++x) n += pic.at(x, y) == 0xF2A900;
        widest = std::max(widest, n);
    }
    return widest;
}

bool has_line(const std::string& text, const std::string& line) { return text.find("\n" + line + "\n") != std::string::npos; }

// One damaged line (a NUL byte) costs that line alone: every other setting
// is kept through the run and written back, the file as it was is kept as
// tarn.ini.bad, and the window says so. The same file saved as UTF-16 with
// its byte-order mark is read whole.
TEST(ReadFiles, ADamagedSettingsLineCostsThatLineAlone) {
    const fs::path dir = scratch("damaged_settings");
    const std::string settings =
        "[video]\nscale=2\nfilter=pixel\n[audio]\nvolume=37\n[game]\nfast_boot=0\nblood=1\n"
        "runahead=\0\x01\x02 1\n[shortcuts]\npause=F7\n[keyboard1]\ncoin=M\n"s;
    fs::create_directories(dir / "clean");
    spit(dir / "clean" / "tarn.ini", settings.substr(0, settings.find("runahead")) + settings.substr(settings.find("[shortcuts]")));
    const RunResult clean = run_tarn(dir, pref(dir / "clean") + " " + test_mode(2, dir / "clean.png"),
                                     {TARN_STANDIN_DIR});
    fs::create_directories(dir / "damaged");
    spit(dir / "damaged" / "tarn.ini", settings);
    const RunResult r = run_tarn(dir, pref(dir / "damaged") + " " + test_mode(2, dir / "damaged.png"),
                                 {TARN_STANDIN_DIR});
    ASSERT_EQ(clean.code, 0) << clean.err;
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string kept = slurp(dir / "damaged" / "tarn.ini");
    for (const char* line : {"scale=2", "filter=pixel", "volume=37", "fast_boot=0", "blood=1", "pause=F7", "coin=M",
                             "runahead=0"})
        EXPECT_TRUE(has_line(kept, line)) << line << " in\n" << kept;
    EXPECT_EQ(slurp(dir / "damaged" / "tarn.ini.bad"), settings) << "the file as it was";
    EXPECT_NE(r.err.find("has a damaged line; it was skipped and the rest read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tarn.ini.bad"), std::string::npos) << r.err;
    const int told = notice_width(picture_files::read_png(dir / "damaged.png"));
    EXPECT_GT(told, notice_width(picture_files::read_png(dir / "clean.png")) + 100)
        << "the notice naming tarn.ini.bad is in the window";
    EXPECT_FALSE(fs::exists(dir / "clean" / "tarn.ini.bad"));

    // UTF-16 with its mark (a Windows editor's "Unicode"): read whole.
    fs::create_directories(dir / "utf16");
    spit(dir / "utf16" / "tarn.ini", utf16le("[audio]\r\nvolume=37\r\n[shortcuts]\r\npause=F7\r\n", true));
    const RunResult u = run_tarn(dir, pref(dir / "utf16") + " " + test_mode(2, dir / "utf16.png"), {TARN_STANDIN_DIR});
    ASSERT_EQ(u.code, 0) << u.err;
    EXPECT_TRUE(has_line(slurp(dir / "utf16" / "tarn.ini"), "volume=37"));
    EXPECT_TRUE(has_line(slurp(dir / "utf16" / "tarn.ini"), "pause=F7"));
    EXPECT_FALSE(fs::exists(dir / "utf16" / "tarn.ini.bad"));
    EXPECT_EQ(u.err.find("damaged line"), std::string::npos) << u.err;
}

// A game folder whose name ends in a space is found again at the next start.
// QW_PREF names the preferences folder with or without its final slash.
TEST(ReadFiles, AGameFolderEndingInASpaceIsFoundAgain) {
    const fs::path dir = scratch("folder_space");
    const fs::path game = dir / "Tarnhelm ";
    fs::create_directory_symlink(TARN_STANDIN_DIR, game);
    const std::string prefs = "QW_PREF=" + quote((dir / "prefs").string());
    fs::create_directories(dir / "prefs");
    RunResult r = run_tarn(dir, prefs + " " + test_mode(2, dir / "a.png"), {game.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir / "prefs" / "tarn.ini")) << "the folder named without its slash";
    EXPECT_FALSE(fs::exists(dir / "prefstarn.ini"));
    EXPECT_TRUE(has_line(slurp(dir / "prefs" / "tarn.ini"), "roms=\"" + game.string() + "\""))
        << slurp(dir / "prefs" / "tarn.ini");
    // No game on the command line: the one the settings name. Were it not
    // found, the location prompt would show and the program end with 1.
    r = run_tarn(dir, prefs + " " + test_mode(2, dir / "b.png") + " QW_FIND_TEST=" + quote((dir / "prompt.png").string()),
                 {});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "prompt.png"));
}

// Player files that are links to /dev/zero, or FIFOs, are refused before
// they are opened: the program neither blocks nor reads forever, and leaves
// them as they are. (Were one read, the run would never end: `timeout` then
// kills it and the test fails.)
TEST(ReadFiles, PlayerFilesThatAreDevicesOrFifosNeitherBlockNorSpin) {
    const fs::path dir = scratch("devices");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    for (const char* name : {"records.ini", "sounds.ini", "resume.png"}) fs::create_symlink("/dev/zero", prefs / name);
    for (const char* name : {"progress.ini", "resume.ini"}) ASSERT_EQ(::mkfifo((prefs / name).string().c_str(), 0600), 0);
    // A resume point, so that the start screen shows its card (and reads
    // its summary and picture).
    spit(prefs / "resume.bin", "not a snapshot");
    const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(5, dir / "w.png") + " timeout -s KILL 300",
                                 {TARN_STANDIN_DIR});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "w.png"));
    for (const char* name : {"records.ini", "sounds.ini", "resume.png"}) EXPECT_TRUE(fs::is_symlink(prefs / name)) << name;
    for (const char* name : {"progress.ini", "resume.ini"}) EXPECT_TRUE(fs::is_fifo(prefs / name)) << name;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;

    // The headless runner's reports read the same files.
    const RunResult h = run_tarn(dir,
                                 "QW_RECORDS=" + quote((prefs / "records.ini").string()) + " QW_PROGRESS=" +
                                     quote((prefs / "progress.ini").string()) + " timeout -s KILL 300",
                                 headless(3));
    EXPECT_EQ(h.code, 0) << h.err;
}

// A snapshot whose checksum was made to fit but whose program bank no bank
// register can hold is refused by every loader, with the loader's reason:
// the runner's QW_LOAD_STATE (exit 2) and the window's (a normal start).
TEST(ReadFiles, ASnapshotWithABankNoRegisterHoldsIsRefusedWithItsReason) {
    const fs::path dir = scratch("snapshot_bank");
    const fs::path state = dir / "s.bin";
    RunResult r = run_tarn(dir, "QW_SAVE_STATE=" + quote("30," + state.string()), headless(32));
    ASSERT_EQ(r.code, 0) << r.err;
    std::string bytes = slurp(state);
    ASSERT_GT(bytes.size(), 12 + offsetof(BoardState, bank_base) + 4);
    std::memset(bytes.data() + 12 + offsetof(BoardState, bank_base), 0xFF, 4);
    const uint32_t crc = crc32_update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
    spit(state, bytes);

    const std::string reason = "(snapshot refused: the program bank is not one the bank register can select)";
    r = run_tarn(dir, "QW_LOAD_STATE=" + quote(state.string()), headless(60));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("QW_LOAD_STATE: " + state.string() + " is not a state of this version " + reason),
              std::string::npos)
        << r.err;
    r = run_tarn(dir, pref(dir) + " " + test_mode(3, dir / "w.png") + " QW_LOAD_STATE=" + quote(state.string()),
                 {TARN_DEMO_DIR, "--date", DATE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(reason + "; normal start"), std::string::npos) << r.err;
    spit(state, "not a snapshot");
    r = run_tarn(dir, pref(dir) + " " + test_mode(3, dir / "w.png") + " QW_LOAD_STATE=" + quote(state.string()),
                 {TARN_DEMO_DIR, "--date", DATE});
    EXPECT_NE(r.err.find("(not a machine snapshot); normal start"), std::string::npos) << r.err;
}

// An input log replays the same in UTF-8 with any line end and in UTF-16
// with its mark; one that cannot be read as text, a line cut short, a log
// with no input at all, and a script past its limit are refused, never
// replayed as no inputs.
TEST(ReadFiles, InputLogsInAnyEncodingReplayAndBadOnesAreRefused) {
    const fs::path dir = scratch("input_logs");
    const std::string log = "# coin at 170\nE 0 ff ff ff 1f 80\nE 170 ff ff ff 1e 80\nE 180 ff ff ff 1f 80\n";
    auto dump = [&](const std::string& name, const std::string& text) {
        spit(dir / name, text);
        fs::create_directories(dir / (name + ".out"));
        const RunResult r = run_tarn(dir, "", headless(200) + std::vector<std::string>{"--inputs", (dir / name).string(),
                                                                             "--dump", "199", "--output",
                                                                             (dir / (name + ".out")).string()});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        return slurp(dir / (name + ".out") / "ram_port_000199.bin");
    };
    const std::string plain = dump("plain.log", log);
    ASSERT_FALSE(plain.empty());
    std::string lone_cr = log;
    for (char& c : lone_cr)
        if (c == '\n') c = '\r';
    EXPECT_TRUE(dump("cr.log", lone_cr) == plain);
    EXPECT_TRUE(dump("utf16.log", utf16le(log, true)) == plain);
    EXPECT_TRUE(dump("idle.log", "E 0 ff ff ff 1f 80\n") != plain) << "the coin makes a difference";

    std::string huge(16u << 20, '#');
    huge += "\n0 1 up\n";
    struct Case {
        const char* name;
        std::string text;
        const char* option;
        std::string message;
    };
    const Case cases[] = {
        {"utf16_without_mark.log", utf16le(log, false), "--inputs", "line 1 is not text"},
        {"six_words.log", "E 0 ff ff ff 1f 80\nE 10 FE FF F3 1E\n", "--inputs", "line 2 is cut short"},
        {"no_inputs.log", "# tarn input log\n", "--inputs", "no input lines"},
        {"huge.script", huge, "--script", "larger than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / c.name, c.text);
        const RunResult r = run_tarn(dir, "", headless(3) + std::vector<std::string>{c.option, (dir / c.name).string()});
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("frames:"), std::string::npos) << "no frame may run";
    }
}

}  // namespace

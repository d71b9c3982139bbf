// The real windowed program on the demo cartridge, in SDL's offscreen window
// with the dummy (or disk) audio device: what it shows, the files it keeps,
// and how it copes with damaged or missing files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture_files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string DATE = "2026-12-15-12-00-00-2";

using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::slurp;
using run_program::spit;

using run_program::scratch;

std::string test_mode(int iterations, const fs::path& png, const char* page = "play") {
    return "QW_WINDOW_TEST=" + quote(std::to_string(iterations) + "," + png.string() + "," + page);
}

std::string pref(const fs::path& dir) { return "QW_PREF=" + quote(dir.string() + "/"); }

using picture_files::below_notice;
using picture_files::Picture;
using picture_files::read_bmp;
using picture_files::read_png;

// Settings that show the board's pixels one to one: a 320 x 224 window,
// square pixels, nearest-neighbour filter.
const char* EXACT_INI =
    "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\n";

bool leftover_temporaries(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.find(".tmp") != std::string::npos) return true;
    }
    return false;
}

TEST(Window, PlaysTheDemoAndKeepsItsFilesWhole) {
    const fs::path dir = scratch("plays");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(60, dir / "shot.png"),
                                 {TARN_DEMO_DIR, "--date", DATE});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Preferences: " + prefs.string() + "/"), std::string::npos) << r.err;

    // Default settings: scale 3 at 4:3 is an 896 x 672 window.
    const Picture shot = read_png(dir / "shot.png");
    ASSERT_EQ(shot.w, 896);
    ASSERT_EQ(shot.h, 672);
    int lit = 0;
    for (int y = 0; y < shot.h; y += 8)
        for (int x = 0; x < shot.w; x += 8) lit += shot.at(x, y) != 0;
    EXPECT_GT(lit, shot.w * shot.h / 64 / 2) << "the game's picture fills the window";

    EXPECT_EQ(fs::file_size(prefs / "sram.bin"), 65536u);
    const std::string ini = slurp(prefs / "tarn.ini");
    EXPECT_NE(ini.find("roms=" + std::string(TARN_DEMO_DIR) + "\n"), std::string::npos);
    EXPECT_NE(ini.find("[shortcuts_gamepad]"), std::string::npos) << "written to the end";
    EXPECT_FALSE(leftover_temporaries(prefs));

    // The location is remembered: the next start needs no argument.
    const RunResult again = run_tarn(dir, pref(prefs) + " " + test_mode(5, dir / "again.png"), {});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(fs::exists(dir / "again.png"));
}

// With the fast boot, the first 304 frames run unseen at 120 an iteration:
// the fourth iteration shows frame 304, exactly what the headless runner
// shows for it.
TEST(Window, FastBootThenOneFrameAnIteration) {
    const fs::path dir = scratch("boot");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    spit(prefs / "tarn.ini", EXACT_INI);
    const RunResult w = run_tarn(dir, pref(prefs) + " " + test_mode(6, dir / "window.png"),
                                 {TARN_DEMO_DIR, "--date", DATE});
    ASSERT_EQ(w.code, 0) << w.err;
    const RunResult h = run_tarn(dir, "", {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "307", "--date", DATE,
                                           "--screenshots", "305,306", "--output", dir.string()});
    ASSERT_EQ(h.code, 0) << h.err;

    const Picture window = read_png(dir / "window.png");
    ASSERT_EQ(window.w, 320);
    ASSERT_EQ(window.h, 224);
    // Iterations 1-3 boot (120 + 120 + 64 frames), 4-6 run one frame each:
    // frames 304, 305 and 306 counted from 0.
    const Picture board = read_bmp(dir / "port_000306.bmp");
    const Picture earlier = read_bmp(dir / "port_000305.bmp");
    ASSERT_EQ(board.w, 320);
    EXPECT_EQ(below_notice(window), below_notice(board)) << "the window shows the board's frame pixel for pixel";
    EXPECT_NE(below_notice(window), below_notice(earlier)) << "and not the frame before";
}

TEST(Window, StartsFromASnapshotOrBootsNormallyWhenItIsBad) {
    const fs::path dir = scratch("load_state");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    spit(prefs / "tarn.ini", EXACT_INI);
    // A snapshot after frame 700, and the headless picture of frame 701.
    const RunResult h = run_tarn(dir, "QW_SAVE_STATE=" + quote("700," + (dir / "s.bin").string()),
                                 {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "702", "--date", DATE,
                                  "--screenshots", "701", "--output", dir.string()});
    ASSERT_EQ(h.code, 0) << h.err;
    ASSERT_TRUE(fs::exists(dir / "s.bin"));

    const RunResult w = run_tarn(dir, pref(prefs) + " " + test_mode(1, dir / "w.png") + " QW_LOAD_STATE=" +
                                          quote((dir / "s.bin").string()),
                                 {TARN_DEMO_DIR, "--date", DATE});
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_EQ(below_notice(read_png(dir / "w.png")), below_notice(read_bmp(dir / "port_000701.bmp")))
        << "no boot after a loaded snapshot: the first iteration shows the next frame";

    spit(dir / "bad.bin", "not a snapshot");
    struct Case {
        const char* name;
        fs::path file;
    } cases[] = {{"missing", dir / "missing.bin"}, {"rejected", dir / "bad.bin"}, {"a folder", dir}};
    for (const Case& c : cases) {
        const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(4, dir / "b.png") + " QW_LOAD_STATE=" +
                                              quote(c.file.string()),
                                     {TARN_DEMO_DIR, "--date", DATE});
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("QW_LOAD_STATE"), std::string::npos) << c.name;
        EXPECT_NE(r.err.find("normal start"), std::string::npos) << c.name;
    }
}

TEST(Window, DamagedOrMissingFilesNeverStopThePlayer) {
    const fs::path dir = scratch("damaged");

    // A settings file of binary junk: the defaults, one line, and the file
    // rewritten whole since a game was found.
    {
        const fs::path prefs = dir / "junk_ini";
        fs::create_directories(prefs);
        std::string junk(4096, '\0');
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 37 + 11);
        spit(prefs / "tarn.ini", junk);
        const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(2, dir / "a.png"), {TARN_DEMO_DIR});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("tarn.ini"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(prefs / "tarn.ini").rfind("; Tarnhelm", 0), 0u);
        EXPECT_EQ(read_png(dir / "a.png").w, 896) << "defaults in force";
    }
    // A backup RAM file of the wrong size is ignored with a message and
    // kept until the game has booted, then replaced.
    {
        const fs::path prefs = dir / "short_sram";
        fs::create_directories(prefs);
        spit(prefs / "sram.bin", std::string(1000, 'x'));
        RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(2, dir / "b.png"), {TARN_DEMO_DIR});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("sram.bin"), std::string::npos) << r.err;
        EXPECT_EQ(fs::file_size(prefs / "sram.bin"), 1000u) << "quit before the boot ended: old file kept";
        r = run_tarn(dir, pref(prefs) + " " + test_mode(10, dir / "b.png"), {TARN_DEMO_DIR});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(fs::file_size(prefs / "sram.bin"), 65536u) << "the game ran: its backup RAM is kept";
    }
    // A preferences folder that cannot be written: the game still plays.
    {
        const RunResult r = run_tarn(dir, "QW_PREF=/proc/no-such-folder/ " + test_mode(2, dir / "c.png"),
                                     {TARN_DEMO_DIR});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("settings and backup RAM will not be kept"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(dir / "c.png"));
    }
    // No game: the game-location prompt shows (QW_FIND_TEST makes it return
    // after its first frame, as if the player gave up), then exit 1 with a
    // clear message, and no settings file written.
    {
        const fs::path prefs = dir / "no_game";
        fs::create_directories(prefs);
        const RunResult r = run_tarn(dir,
                                     pref(prefs) + " " + test_mode(2, dir / "d.png") + " QW_FIND_TEST=" +
                                         quote((dir / "prompt.png").string()),
                                     {(dir / "nothing-here").string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(fs::exists(dir / "prompt.png"));
        EXPECT_NE(r.err.find("--roms"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(prefs / "tarn.ini"));
        EXPECT_FALSE(fs::exists(dir / "d.png"));
    }
}

// The left end of the notice box's accent line (amber, under the text) in
// the top quarter of the picture; -1 when no notice shows.
int notice_left(const Picture& pic) {
    for (int y = 0; y < pic.h / 4; ++y) {
        int run = 0;
        for (int x = 0; x < pic.w; ++x) {
            const uint32_t p = pic.at(x, y);
            const bool amber = (p >> 16) > 220 && ((p >> 8) & 255) > 140 && ((p >> 8) & 255) < 200 && (p & 255) < 40;
            run = amber ? run + 1 : 0;
            if (run == 100) return x - 99;
        }
    }
    return -1;
}

// A save that fails as the window closes is named on the standard error
// stream and on the last picture (which replaces the test picture), and the
// exit code is 1. The notice lists what was not kept: the longer the list,
// the further left its box begins.
TEST(Window, FailedSavesAtTheCloseAreToldAndFailTheRun) {
    const fs::path dir = scratch("exit_saves");
    struct Case {
        const char* name;
        std::vector<const char*> folders;  // player's files whose names a folder takes
        int code;
        std::vector<const char*> told;  // on the standard error stream
    };
    const std::vector<Case> cases = {
        {"kept", {}, 0, {}},
        {"backup_ram", {"sram.bin"}, 1, {"Could not save the backup RAM to "}},
        {"settings", {"tarn.ini"}, 1, {"Could not save the settings to "}},
        {"both", {"sram.bin", "tarn.ini"}, 1, {"Could not save the backup RAM to ", "Could not save the settings to "}},
    };
    std::vector<int> left;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path prefs = dir / c.name;
        fs::create_directories(prefs);
        for (const char* f : c.folders) fs::create_directories(prefs / f);
        const fs::path png = dir / (std::string(c.name) + ".png");
        const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(20, png), {TARN_DEMO_DIR, "--date", DATE});
        EXPECT_EQ(r.code, c.code) << r.err;
        for (const char* t : c.told) EXPECT_NE(r.err.find(t), std::string::npos) << r.err;
        if (c.told.empty()) {
            EXPECT_EQ(r.err.find("Could not save"), std::string::npos) << r.err;
        }
        for (const char* f : c.folders) EXPECT_TRUE(fs::is_directory(prefs / f)) << f;
        EXPECT_FALSE(leftover_temporaries(prefs));
        left.push_back(notice_left(read_png(png)));
    }
    // "Not saved: backup RAM", "Not saved: settings", "Not saved: backup RAM, settings".
    EXPECT_GE(left[2], 0);
    EXPECT_GT(left[2], left[1]) << "the notice names the settings alone";
    EXPECT_GT(left[1], left[3]) << "the notice names both";
}

// The player's files that are links stay links, their targets written; the
// temporary files of an earlier run that ended before renaming them are
// cleared at start, ours only.
TEST(Window, LinksStayAndStaleTemporariesGo) {
    const fs::path dir = scratch("links");
    const fs::path prefs = dir / "prefs", real = dir / "real";
    fs::create_directories(prefs / "bossrush");
    fs::create_directories(real);
    spit(real / "tarn.ini", "[game]\nstart_screen=0\n");
    fs::create_symlink("../real/tarn.ini", prefs / "tarn.ini");
    fs::create_symlink(real / "sram.bin", prefs / "sram.bin");
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string stale = ".tarn-" + std::to_string(ended) + "-0123abcd.tmp";
    for (const fs::path& p : {prefs / ("tarn.ini" + stale), prefs / "sram.bin.tmp", prefs / "keep.tmp",
                              prefs / "bossrush" / ("boss_1.state" + stale)})
        spit(p, "left over");
    // A file of the player's under the name an earlier version probed the
    // folder with.
    spit(real / "precious.txt", "precious");
    fs::create_symlink("../real/precious.txt", prefs / ".tarn-write-test");
    const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(20, dir / "shot.png"), {TARN_DEMO_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(prefs / "tarn.ini"));
    EXPECT_TRUE(fs::is_symlink(prefs / "sram.bin"));
    EXPECT_EQ(slurp(real / "tarn.ini").rfind("; Tarnhelm", 0), 0u) << "the settings were written to the link's file";
    EXPECT_EQ(fs::file_size(real / "sram.bin"), 65536u);
    EXPECT_FALSE(fs::exists(prefs / ("tarn.ini" + stale)));
    EXPECT_FALSE(fs::exists(prefs / "sram.bin.tmp"));
    EXPECT_FALSE(fs::exists(prefs / "bossrush" / ("boss_1.state" + stale)));
    EXPECT_EQ(slurp(prefs / "keep.tmp"), "left over") << "not a name of ours";
    EXPECT_TRUE(fs::is_symlink(prefs / ".tarn-write-test"));
    EXPECT_EQ(slurp(real / "precious.txt"), "precious");
}

// The stereo frames of 16-bit sound that are not silent (both channels 0),
// each as one number.
std::vector<uint32_t> sound_frames(const std::string& bytes) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t f = uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24;
        if (f) out.push_back(f);
    }
    return out;
}

// The demo's tune through SDL's disk audio device, played in real time by
// the window: every sound the device played is the board's own, sample for
// sample and in order, as the headless WAV has it. The device takes the
// stream's own format (16-bit stereo at 55,555 Hz), so a tune off its pitch
// (a wrong rate or speed-up anywhere on the way) would change every sample.
// How the loop keeps time does not change the verdict: a stall makes the
// device play silence between the board's sound, a loop that runs ahead
// drops a frame's sound whole; silence is left out of the comparison and a
// dropped frame moves it further along the board's sound.
TEST(Window, TheTunePlaysAtItsPitch) {
#ifdef TARN_SANITIZED
    GTEST_SKIP() << "needs the emulation near real speed to play a second of sound";
#endif
    const fs::path dir = scratch("pitch");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    spit(prefs / "tarn.ini", "[video]\nvsync=0\n[game]\nstart_screen=0\n");
    const RunResult w = run_tarn(dir,
                                 pref(prefs) + " SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=" +
                                     quote((dir / "out.raw").string()) + " QW_QUIT_AFTER=8",
                                 {TARN_DEMO_DIR, "--date", DATE});
    ASSERT_EQ(w.code, 0) << w.err;
    // More board time than the window can play in its eight seconds.
    const RunResult h = run_tarn(dir, "", {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "900", "--date", DATE,
                                           "--wav", (dir / "h.wav").string()});
    ASSERT_EQ(h.code, 0) << h.err;

    constexpr size_t RATE = 55555;
    constexpr size_t KEY = 64;
    const std::vector<uint32_t> played = sound_frames(slurp(dir / "out.raw"));
    const std::vector<uint32_t> board = sound_frames(slurp(dir / "h.wav").substr(44));
    ASSERT_GE(played.size(), RATE) << "the device played at least a second of sound";
    // Where the played sound begins in the board's.
    auto find_from = [&](size_t k, size_t j) {
        const size_t n = std::min(KEY, played.size() - k);
        const auto at = std::search(board.begin() + long(j), board.end(), played.begin() + long(k),
                                    played.begin() + long(k + n));
        return at == board.end() ? board.size() : size_t(at - board.begin());
    };
    size_t j = find_from(0, 0);
    ASSERT_LT(j, board.size()) << "the first sound played is the board's";
    size_t k = 0, same = 0, dropped = 0;
    while (k < played.size() && j < board.size()) {
        if (played[k] == board[j]) {
            ++k, ++j, ++same;
            continue;
        }
        const size_t next = find_from(k, j + 1);
        ASSERT_LT(next, board.size()) << "sound frame " << k << " of the device is not the board's";
        j = next;
        ++dropped;
    }
    EXPECT_GE(same, RATE) << "a second of the board's sound, sample for sample (" << dropped << " drops)";
}

// A settings file that binds nothing to the menu shortcut does not lock the
// player out: Escape still opens the pause menu (its accent edge shows).
TEST(Window, EscapeOpensTheMenuWithoutAMenuKey) {
    const fs::path dir = scratch("menu_key");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    spit(prefs / "tarn.ini", "[video]\nscale=3\naspect=4:3\n[game]\nstart_screen=1\n[shortcuts]\nmenu=\n");
    for (const char* page : {"menu", "play"}) {
        SCOPED_TRACE(page);
        const fs::path png = dir / (std::string(page) + ".png");
        const RunResult r = run_tarn(dir, pref(prefs) + " " + test_mode(30, png, page), {TARN_DEMO_DIR});
        ASSERT_EQ(r.code, 0) << r.err;
        const Picture pic = read_png(png);
        ASSERT_EQ(pic.w, 896);
        ASSERT_EQ(pic.h, 672);
        // The pause panel's right edge: 500 menu units at 0.9333 pixels each.
        // A pixel either side, for rounding of the scaled line.
        bool accent = false;
        for (int x = 462; x <= 467; ++x) {
            const uint32_t edge = pic.at(x, 400);
            accent |= (edge >> 16) > 200 && ((edge >> 8) & 255) > 130 && (edge & 255) < 60;
        }
        EXPECT_EQ(accent, std::string(page) == "menu");
    }
}

// The controls tab in Spanish leaves no text untranslated.
TEST(Window, SpanishPageHasNoUntranslatedText) {
    const fs::path dir = scratch("spanish");
    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    spit(prefs / "tarn.ini", "[game]\nlanguage=es\n");
    const RunResult r =
        run_tarn(dir, pref(prefs) + " QW_TR_MISSING=1 " + test_mode(20, dir / "kb.png", "kbcapture"), {TARN_DEMO_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Untranslated:"), std::string::npos) << r.err;
    EXPECT_NE(slurp(prefs / "tarn.ini").find("language=es"), std::string::npos);
}

}  // namespace

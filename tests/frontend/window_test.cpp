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

fs::path scratch(const std::string& name) { return run_program::scratch("window_" + name); }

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

// Goertzel power of one frequency over mono samples.
double power_at(const std::vector<float>& x, double rate, double freq) {
    const double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between 100 Hz and 2 kHz, in steps of 0.25 %.
double peak_frequency(const std::vector<float>& x, double rate) {
    double best = 0, best_f = 0;
    for (double f = 100; f < 2000; f *= 1.0025) {
        const double p = power_at(x, rate, f);
        if (p > best) best = p, best_f = f;
    }
    return best_f;
}

std::vector<float> mono_s16(const std::string& bytes, size_t from_frame, size_t frames) {
    std::vector<float> out;
    for (size_t i = from_frame; i < from_frame + frames && (i + 1) * 4 <= bytes.size(); ++i) {
        const int16_t l = int16_t(uint8_t(bytes[i * 4]) | uint8_t(bytes[i * 4 + 1]) << 8);
        const int16_t r = int16_t(uint8_t(bytes[i * 4 + 2]) | uint8_t(bytes[i * 4 + 3]) << 8);
        out.push_back((l + r) / 65536.0f);
    }
    return out;
}

// The demo's tune through SDL's disk audio device, played in real time by
// the window: half-second stretches have their strongest note where the
// headless WAV has it at the same board time. The device takes the stream's
// own format (16-bit stereo at 55,555 Hz), so the file is read that way.
TEST(Window, TheTunePlaysAtItsPitch) {
#ifdef TARN_SANITIZED
    GTEST_SKIP() << "needs the emulation to keep up with real time";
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
    const RunResult h = run_tarn(dir, "", {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "500", "--date", DATE,
                                           "--wav", (dir / "h.wav").string()});
    ASSERT_EQ(h.code, 0) << h.err;

    constexpr double RATE = 55555.0;
    const double frame_samples = RATE / 59.1856;
    const std::string played = slurp(dir / "out.raw");
    const std::string wav = slurp(dir / "h.wav").substr(44);
    // The device hears silence until the first frame after the unseen boot
    // (frame 304, counted from 0): its first sound is that frame's.
    size_t first = 0;
    while ((first + 1) * 4 <= played.size() && played.compare(first * 4, 4, std::string(4, '\0')) == 0) ++first;
    // Notes of the board's tune, a quarter of a second apart over three
    // seconds from frame 304.
    std::vector<double> board_notes;
    for (double t = 0; t < 3.0; t += 0.125)
        board_notes.push_back(peak_frequency(
            mono_s16(wav, size_t((304 + t * 59.1856) * frame_samples), size_t(RATE / 4)), RATE));
    // Each quarter second the device played holds one of the tune's notes
    // from around the same time; a stall of the loop may shift the sound by
    // a few tenths of a second, never its pitch.
    int agree = 0, stretches = 0;
    std::string seen;
    for (double t = 0.25; t < 2.25; t += 0.25, ++stretches) {
        const std::vector<float> window = mono_s16(played, first + size_t(t * RATE), size_t(RATE / 4));
        ASSERT_EQ(window.size(), size_t(RATE / 4)) << "the device played at least two seconds";
        const double fw = peak_frequency(window, RATE);
        const size_t k = size_t(t / 0.125);
        bool found = false;
        for (size_t j = k >= 8 ? k - 8 : 0; j < std::min(board_notes.size(), k + 9); ++j)
            found |= std::fabs(fw / board_notes[j] - 1.0) < 0.005;
        agree += found;
        seen += std::to_string(fw) + " ";
    }
    EXPECT_GE(agree, stretches - 1) << "window Hz: " << seen;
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

// Game sessions end to end: the built program on the stand-in game, headless
// with its progress and records reports, and in SDL's offscreen window with
// the test mode's scripted pages.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture_files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::slurp;
using run_program::spit;

using run_program::scratch;

std::string window_env(const fs::path& dir, int iterations, const char* page) {
    return "QW_PREF=" + quote(dir.string() + "/") + " QW_WINDOW_TEST=" +
           quote(std::to_string(iterations) + "," + (dir / "shot.png").string() + "," + page);
}

// The line of the test page's report that starts with `what`, without it.
std::string report(const std::string& out, const std::string& what) {
    const size_t at = out.find(what + ": frame");
    if (at == std::string::npos) return {};
    const size_t end = out.find('\n', at);
    return out.substr(at + what.size() + 2, end - at - what.size() - 2);
}

// The first line of `out` that starts with `prefix`, without its end.
std::string line_with(const std::string& out, const std::string& prefix) {
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = std::min(out.find('\n', at), out.size());
        if (out.compare(at, prefix.size(), prefix) == 0) return out.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char* EXACT_INI = "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\n";

// A window large enough for the start screen's side panel.
const char* CARD_INI = "[video]\nscale=3\naspect=square\nfilter=pixel\n[game]\nstart_screen=1\n";

// In the right half of a start-screen shot, below the logo: pixels of the
// menu's accent colour, and pixels of the stand-in's dark blue sky, which
// only the resume point's picture brings there.
struct CardPixels {
    int accent = 0, picture = 0;
};
CardPixels card_pixels(const fs::path& png) {
    CardPixels c;
    int w = 0, h = 0, n = 0;
    uint8_t* p = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    if (!p) return c;
    for (int y = h / 3; y < h * 9 / 10; ++y)
        for (int x = w * 11 / 20; x < w; ++x) {
            const uint8_t* q = p + (size_t(y) * w + x) * 3;
            c.accent += std::abs(q[0] - 242) < 12 && std::abs(q[1] - 169) < 12 && q[2] < 30;
            c.picture += q[0] < 8 && std::abs(q[1] - 14) < 6 && std::abs(q[2] - 30) < 6;  // the sky, (0, 14, 30)
        }
    stbi_image_free(p);
    return c;
}

TEST(SessionsRun, HeadlessPlayUnlocksTheNextMissionAndRecordsOnlyCleanPlay) {
    const fs::path dir = scratch("headless");
    const std::string script = std::string(TARN_SOURCE_DIR) + "/demo/standin/full_game.txt";
    const std::vector<std::string> args = {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "1100",
                                           "--script", script};
    const std::string env = "QW_PROGRESS=" + quote((dir / "progress.ini").string()) +
                            " QW_RECORDS=" + quote((dir / "records.ini").string()) + " QW_RECORDS_MIN_FRAMES=1";
    RunResult r = run_tarn(dir, env, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("mission 2 unlocked at frame 1047\n"), std::string::npos) << r.out;
    const std::string clean = line_with(r.out, "mission 1 completed at frame 1047: ");
    unsigned frames = 0, score = 0, minutes = 0, seconds = 0, hundredths = 0;
    int used = 0;
    ASSERT_EQ(std::sscanf(clean.c_str(), "mission 1 completed at frame 1047: %u frames (%u:%2u.%2u), score %u%n", &frames,
                          &minutes, &seconds, &hundredths, &score, &used),
              5)
        << r.out;
    EXPECT_EQ(clean.substr(static_cast<size_t>(used)), ", new best time, new best score");
    EXPECT_NE(slurp(dir / "progress.ini").find("\nunlocked=2\n"), std::string::npos);
    EXPECT_NE(slurp(dir / "records.ini")
                  .find("\nmission1=" + std::to_string(frames) + "," + std::to_string(score) + "\n"),
              std::string::npos)
        << slurp(dir / "records.ini");

    // The same mission with the 68000 running fast: reported, not recorded.
    const fs::path fast = scratch("headless_turbo");
    std::vector<std::string> turbo_args = args;
    turbo_args.insert(turbo_args.end(), {"--turbo", "1"});
    r = run_tarn(fast,
                 "QW_RECORDS=" + quote((fast / "records.ini").string()) + " QW_RECORDS_MIN_FRAMES=1", turbo_args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(ends_with(line_with(r.out, "mission 1 completed at frame "), " (not clean: slowdown off)")) << r.out;
    EXPECT_FALSE(fs::exists(fast / "records.ini"));
    EXPECT_EQ(r.out.find("unlocked"), std::string::npos);  // no progress report without QW_PROGRESS
}

TEST(SessionsRun, TheResumePointSurvivesARestart) {
    const fs::path dir = scratch("resume");
    spit(dir / "tarn.ini", EXACT_INI);
    // A Mission-mode game of mission 1; the window closes while it runs.
    RunResult r = run_tarn(dir, window_env(dir, 150, "playmission1"), {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string end = report(r.out, "end");
    ASSERT_NE(end.find("mission 1, "), std::string::npos) << r.out;
    ASSERT_NE(end.find("player states 1 0"), std::string::npos) << r.out;
    ASSERT_TRUE(fs::exists(dir / "resume.bin"));
    const std::string ini = slurp(dir / "resume.ini");
    unsigned score = 0;
    long long saved = 0;
    char id[17] = {};
    int used = 0;
    EXPECT_EQ(std::sscanf(ini.c_str(), "mission=1\nscore=%u\nsaved=%lld\nid=%16[0-9a-f]\n%n", &score, &saved, id, &used),
              3)
        << ini;
    EXPECT_EQ(std::strlen(id), 16u) << ini;
    EXPECT_EQ(static_cast<size_t>(used), ini.size()) << ini;
    EXPECT_GT(saved, 1700000000LL * 1000000000LL) << ini;
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load((dir / "resume.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    stbi_image_free(pixels);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 224);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // The start screen's card beside Continue: its title in the accent
    // colour and the saved picture, in the right half of the window. Only
    // the start screen of the first run after the resume point has it.
    spit(dir / "tarn.ini", CARD_INI);
    r = run_tarn(dir, window_env(dir, 5, "startscreen"), {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    const CardPixels card = card_pixels(dir / "shot.png");
    EXPECT_GT(card.accent, 600) << "the card's title, longer than a help panel's";
    EXPECT_GT(card.picture, 2000) << "the saved picture";
    spit(dir / "tarn.ini", EXACT_INI);

    // The next start continues exactly there.
    r = run_tarn(dir, window_env(dir, 3, "continue"), {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(report(r.out, "resumed"), end) << r.out;

    // A damaged snapshot is refused and the game starts normally.
    std::string bytes = slurp(dir / "resume.bin");
    bytes[bytes.size() / 2] ^= 0x55;
    bytes.resize(bytes.size() - 1);
    spit(dir / "resume.bin", bytes);
    r = run_tarn(dir, window_env(dir, 3, "continue"), {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(report(r.out, "resumed"), "");
}

// A resume point that cannot be saved as the window closes (its snapshot's
// name taken by a folder) is told, nothing else of it is written, and the
// exit code is 1.
TEST(SessionsRun, AResumePointThatCannotBeSavedFailsTheRun) {
    const fs::path dir = scratch("resume_fails");
    spit(dir / "tarn.ini", EXACT_INI);
    fs::create_directory(dir / "resume.bin");
    const RunResult r = run_tarn(dir, window_env(dir, 150, "playmission1"), {TARN_STANDIN_DIR});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Could not save the resume point: " + (dir / "resume.bin").string() + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(dir / "resume.bin"));
    EXPECT_FALSE(fs::exists(dir / "resume.png"));
    EXPECT_FALSE(fs::exists(dir / "resume.ini"));
}

TEST(SessionsRun, ASlotSavedInOneRunLoadsInTheNext) {
    const fs::path dir = scratch("slot");
    spit(dir / "tarn.ini", EXACT_INI);
    RunResult r = run_tarn(dir, window_env(dir, 12, "quicksave") + " QW_TEST_AT=10", {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string saved = report(r.out, "saved");
    ASSERT_FALSE(saved.empty()) << r.out;
    ASSERT_TRUE(fs::exists(dir / "state_1.bin"));
    r = run_tarn(dir, window_env(dir, 3, "quickload") + " QW_TEST_AT=1", {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(report(r.out, "loaded"), saved) << r.out;
    EXPECT_NE(r.out.find("notice: State loaded from slot 1\n"), std::string::npos) << r.out;

    // The demo cartridge refuses the stand-in's slot, and says why.
    r = run_tarn(dir, window_env(dir, 3, "quickload") + " QW_TEST_AT=1", {TARN_DEMO_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("notice: Slot 1 cannot be loaded: made with other game files\n"), std::string::npos) << r.out;
}

// A slot names the whole game program: a copy of the stand-in changed past
// its first MiB (where the game's own identity ends) refuses it.
TEST(SessionsRun, ASlotOfAProgramChangedPastItsFirstMibIsRefused) {
    const fs::path dir = scratch("slot_changed");
    const fs::path changed = dir / "changed";
    fs::create_directories(changed);
    for (const auto& e : fs::directory_iterator(TARN_STANDIN_DIR)) {
        if (e.path().filename() != "tarn_program.bin") fs::create_symlink(e.path(), changed / e.path().filename());
    }
    std::string program = slurp(fs::path(TARN_STANDIN_DIR) / "tarn_program.bin");
    ASSERT_GT(program.size(), size_t{3} << 20);
    program[size_t{3} << 20] ^= 0x5A;
    spit(changed / "tarn_program.bin", program);

    spit(dir / "tarn.ini", EXACT_INI);
    RunResult r = run_tarn(dir, window_env(dir, 12, "quicksave") + " QW_TEST_AT=10", {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_FALSE(report(r.out, "saved").empty()) << r.out;
    r = run_tarn(dir, window_env(dir, 3, "quickload") + " QW_TEST_AT=1", {changed.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("notice: Slot 1 cannot be loaded: made with other game files\n"), std::string::npos) << r.out;
}

TEST(SessionsRun, HeadlessSoundTestCheck) {
    const fs::path dir = scratch("test_sounds");
    const RunResult r =
        run_tarn(dir, "", {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "320", "--test-sounds"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string line = line_with(r.out, "sound menu: ");
    unsigned after = 0, without = 0;
    char verdict[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "sound menu: silence %*u, music %*u, voice %*u; game after %8X / without menu %8X: %7s",
                          &after, &without, verdict),
              3)
        << r.out;
    EXPECT_EQ(after, without);
    EXPECT_STREQ(verdict, "OK");
}

TEST(SessionsRun, TheDebugPanelShowsOverTheGame) {
    const fs::path dir = scratch("debug");
    spit(dir / "tarn.ini", "[video]\nscale=3\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\n");
    const RunResult r = run_tarn(dir, window_env(dir, 20, "debugpanel") + " QW_DEBUG_VIEWS=palette,memory", {TARN_STANDIN_DIR});
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0, n = 0;
    uint8_t* rgb = stbi_load((dir / "shot.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    // The panel's title, the palette view's title and the RAM view's title
    // are drawn in the panel's amber: count it in each corner.
    auto amber = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = rgb + (size_t(y) * w + x) * 3;
                count += p[0] == 255 && p[1] == 210 && p[2] == 80;
            }
        return count;
    };
    EXPECT_GT(amber(0, 0, 400, 20), 50);
    EXPECT_GT(amber(w - 220, 0, w, 24), 20);
    EXPECT_GT(amber(0, h - 200, 300, h - 170), 20);
    EXPECT_EQ(amber(0, 200, 300, 400), 0);
    stbi_image_free(rgb);
}

}  // namespace

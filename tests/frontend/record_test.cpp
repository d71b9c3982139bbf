// Input recording: a windowed session driven by key presses in SDL's queue
// is recorded as an input log, and the headless runner replaying that log
// reproduces the window's frames exactly (same fingerprint lines).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string DATE = "2026-12-15-12-00-00-2";
// A 320 x 224 window, no start screen; the record shortcut on F6.
const char* INI = "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\n[shortcuts]\nrecord=F6\n";
constexpr int F6 = 63;

using run_program::quote;
using run_program::RunResult;
using run_program::slurp;

fs::path scratch(const std::string& name) {
    fs::path p = run_program::scratch(name);
    fs::create_directories(p / "prefs");
    std::ofstream(p / "prefs" / "tarn.ini") << INI;
    return p;
}

// The window keeps its preferences in the test's own "prefs" folder.
RunResult run_tarn(const fs::path& dir, const std::string& env, const std::vector<std::string>& args) {
    return run_program::run_tarn(dir, "QW_PREF=" + quote((dir / "prefs").string() + "/") + " " + env, args);
}

// The window for `iterations` loop iterations with these key presses
// ("iteration:scancode,...").
RunResult run_window(const fs::path& dir, int iterations, const std::string& keys,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> args = {TARN_DEMO_DIR, "--date", DATE};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string env = "QW_WINDOW_TEST=" + quote(std::to_string(iterations) + "," + (dir / "w.png").string() +
                                                      ",keys") +
                            " QW_TEST_KEYS=" + quote(keys);
    return run_tarn(dir, env, args);
}

// The frame count the log's first line asks the replay for.
uint64_t log_frames(const std::string& log) {
    const size_t at = log.find("--frames ");
    return at == std::string::npos ? 0 : std::stoull(log.substr(at + 9));
}

// The headless replay the log's first line describes (its options after
// "FILE"), with the snapshot it names loaded.
RunResult replay(const fs::path& dir, const fs::path& log_path, const fs::path& out) {
    const std::string log = slurp(log_path);
    std::vector<std::string> args = {"--headless", "--roms", TARN_DEMO_DIR, "--inputs", log_path.string(),
                                     "--fingerprints", out.string()};
    std::istringstream options(log.substr(log.find("FILE") + 4, log.find('\n') - log.find("FILE") - 4));
    for (std::string word; options >> word;) args.push_back(word);
    std::string env;
    if (const size_t at = log.find("# snapshot "); at != std::string::npos)
        env = "QW_LOAD_STATE=" + quote(log.substr(at + 11, log.find(' ', at + 11) - at - 11));
    return run_tarn(dir, env, args);
}

// Per-frame lines ("F" and hash lines) of frames from `first` on; the "V"
// lines count acknowledgements from the start of each run, so they compare
// only between runs that start together.
std::vector<std::string> frame_lines(const std::string& text, uint64_t first) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == 'V') continue;
        const uint64_t f = std::stoull(line[0] == 'F' ? line.substr(2) : line);
        if (f >= first) out.push_back(line);
    }
    return out;
}

// Player 1 taps right, fire, bomb, left, coin and start, then right again:
// the demo moves its ship, fires, blows up saucers and plays sounds.
const std::string KEYS = "6:79,8:79,9:79,12:29,14:27,18:80,20:34,24:30,28:79,29:79,33:6";

TEST(Record, WindowedSessionReplaysHeadlessWithIdenticalFingerprints) {
    const fs::path dir = scratch("session");
    const RunResult w = run_window(dir, 40, KEYS, {"--record", (dir / "log.txt").string(), "--fingerprints",
                                                   (dir / "window.txt").string()});
    ASSERT_EQ(w.code, 0) << w.err;
    const std::string log = slurp(dir / "log.txt");
    EXPECT_NE(log.find("# from power-on\n"), std::string::npos) << log;
    const uint64_t frames = log_frames(log);
    const std::string window = slurp(dir / "window.txt");
    ASSERT_EQ(frame_lines(window, 0).size(), 2 * frames) << "the log covers every frame the window ran";

    EXPECT_NE(log.find("--date 2026-12-15-12-0-0-2\n"), std::string::npos) << "the calendar's start";
    const RunResult h = replay(dir, dir / "log.txt", dir / "headless.txt");
    ASSERT_EQ(h.code, 0) << h.err;
    EXPECT_TRUE(window == slurp(dir / "headless.txt")) << "the replay differs from the window's frames";

    // Each kind of press reached the board and the log: right, A, B, left
    // on player 1's port, coin on the status port, start on the control
    // port.
    for (const char* bytes : {" F7 FF FF 1F 80\n", " EF FF FF 1F 80\n", " DF FF FF 1F 80\n", " FB FF FF 1F 80\n",
                              " FF FF FF 1E 80\n", " FF FF FE 1F 80\n"})
        EXPECT_NE(log.find(bytes), std::string::npos) << bytes << " in\n" << log;
}

TEST(Record, SessionWithBackupRamReplaysFromItsSnapshot) {
    // The game keeps records in its backup RAM, which the window loads and
    // a headless run would not have: the machine is saved beside the log
    // and the replay starts from it.
    const fs::path dir = scratch("backup");
    std::string sram(65536, '\0');
    for (int i = 0; i < 64; ++i) sram[i] = static_cast<char>(0x30 + i);
    std::ofstream(dir / "prefs" / "sram.bin", std::ios::binary) << sram;
    const RunResult again = run_window(dir, 8, "6:79", {"--record", (dir / "again.txt").string(), "--fingerprints",
                                                        (dir / "again_window.txt").string()});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(slurp(dir / "again.txt").find("# snapshot " + (dir / "again.txt.state").string()), std::string::npos);
    ASSERT_EQ(replay(dir, dir / "again.txt", dir / "again_headless.txt").code, 0);
    EXPECT_TRUE(slurp(dir / "again_window.txt") == slurp(dir / "again_headless.txt"));
}

TEST(Record, ShortcutRecordsFromASnapshot) {
    const fs::path dir = scratch("shortcut");
    // F6 at iteration 10 starts, at 30 stops; presses before and after.
    const std::string keys = "5:79,10:63,12:79,15:29,18:80,22:27,30:63,32:79,34:80";
    const RunResult w = run_window(dir, 38, keys, {"--fingerprints", (dir / "window.txt").string()});
    ASSERT_EQ(w.code, 0) << w.err;
    fs::path log_path, state_path;
    for (const auto& e : fs::directory_iterator(dir / "prefs" / "recordings")) {
        if (e.path().extension() == ".txt") log_path = e.path();
        if (e.path().extension() == ".state") state_path = e.path();
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "written whole";
    }
    ASSERT_FALSE(log_path.empty());
    ASSERT_FALSE(state_path.empty());
    const std::string log = slurp(log_path);
    EXPECT_NE(log.find("# snapshot " + state_path.string()), std::string::npos) << log;
    const uint64_t frames = log_frames(log);
    ASSERT_EQ(frames, 20u) << "one frame an iteration from the press to the press";
    const size_t first_e = log.find("\nE ");
    ASSERT_NE(first_e, std::string::npos);
    const uint64_t first = std::stoull(log.substr(first_e + 3));

    const RunResult h = replay(dir, log_path, dir / "headless.txt");
    ASSERT_EQ(h.code, 0) << h.err;
    std::vector<std::string> window = frame_lines(slurp(dir / "window.txt"), first);
    window.resize(2 * frames);  // the window went on after the recording
    EXPECT_EQ(window, frame_lines(slurp(dir / "headless.txt"), 0));
}

// A recording that cannot be written is told once, the session plays to its
// end, and the exit code says that the recording was not kept.
TEST(Record, UnwritableRecordingIsToldOnceAndTheGameGoesOn) {
    const fs::path dir = scratch("unwritable");
    const RunResult w = run_window(dir, 30, KEYS, {"--record", (dir / "missing" / "log.txt").string()});
    EXPECT_EQ(w.code, 1) << w.err;
    size_t told = 0;
    for (size_t at = 0; (at = w.err.find("Could not write the input recording", at)) != std::string::npos; ++at)
        ++told;
    EXPECT_EQ(told, 1u) << w.err;
    EXPECT_TRUE(fs::exists(dir / "w.png")) << "the session ran to its end";
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace

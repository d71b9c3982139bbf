// Run-ahead and screenshots on the demo cartridge: in-process against a
// plain run of the same machine, and through the real program, headless and
// in SDL's offscreen window.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/machine.h"
#include "features/runahead.h"
#include "files/romset.h"
#include "frontend/screenshot.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "picture_files.h"
#include "run_program.h"
#include "shown_notice.h"

namespace {

namespace fs = std::filesystem;

const std::string DATE = "2026-12-15-12-00-00-2";

using run_program::quote;
using run_program::slurp;

using run_program::scratch;

int run_tarn(const fs::path& dir, const std::string& env, const std::vector<std::string>& args) {
    return run_program::run_tarn(dir, env, args).code;
}

using picture_files::below_notice;
using picture_files::Picture;
using picture_files::read_bmp;
using picture_files::read_png;

std::vector<uint32_t> frame_rgb() {
    std::vector<uint32_t> out(std::begin(vx.frame), std::end(vx.frame));
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

// The demo cartridge loaded in this process and powered on.
class Machine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char error[1200] = {};
        loaded = vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error) == 0;
        if (!loaded) std::fprintf(stderr, "%s\n", error);
    }
    static void TearDownTestSuite() { vx_roms_free(vx_roms); }
    void SetUp() override {
        ASSERT_TRUE(loaded);
        LaunchOptions options;
        machine_start(options);
    }
    static bool loaded;
};
bool Machine::loaded = false;

int sound_commands = 0, vblanks = 0, input_reads = 0;
void count_command(uint8_t) { ++sound_commands; }
void count_vblank() { ++vblanks; }
void count_read(uint32_t) { ++input_reads; }

// Inputs for a frame: button A pressed now and then, start at times, so
// the game reacts and its picture changes.
void set_inputs(uint64_t frame) {
    vx.inputs.player[0] = (frame / 7) % 3 == 0 ? 0x10 : 0x08;
    vx.inputs.control[0] = frame % 50 < 4 ? 0x01 : 0;
    vx.inputs.test_port = 0x80;
}

// The machine after run-ahead is exactly the machine without it, the
// picture is the one two frames later, and none of the host's hooks sees
// the extra frames, which make no sound.
TEST_F(Machine, RunAheadShowsTheFutureAndKeepsThePresent) {
    vx_audio_enabled = 1;
    for (int i = 0; i < 330; ++i) {
        set_inputs(vx.frame_counter);
        vx_run_frame();
    }
    size_t size = 0;
    uint8_t* start = vx_state_save(&size);
    ASSERT_NE(start, nullptr);

    // The reference: frames n, n+1, n+2 without run-ahead, all with the
    // inputs of frame n (run-ahead repeats the present controls).
    std::vector<std::vector<uint32_t>> plain;
    std::vector<uint8_t> after_n;
    ASSERT_EQ(vx_state_load(start, size), 0);
    for (int k = 0; k < 3; ++k) {
        if (k == 0) set_inputs(vx.frame_counter);
        vx_run_frame();
        plain.push_back(frame_rgb());
        if (k == 0) {
            int16_t drain[4096 * 2];
            while (vx_audio_read(drain, 4096) != 0) {
            }
            uint8_t* s = vx_state_save(&size);
            after_n.assign(s, s + size);
            std::free(s);
        }
    }
    ASSERT_NE(plain[0], plain[2]) << "the picture moves over two frames";

    for (int count : {1, 2, 5}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(vx_state_load(start, size), 0);
        set_inputs(vx.frame_counter);
        vx_run_frame();
        int16_t drain[4096 * 2];
        while (vx_audio_read(drain, 4096) != 0) {
        }
        sound_commands = vblanks = input_reads = 0;
        ASSERT_EQ(vx_sound_listen(count_command), 0);
        vx_on_vblank_ack = count_vblank;
        vx_before_input_read = count_read;
        vx_hook_word = 0x10FD00;
        vx_audio_enabled = 1;

        ASSERT_EQ(runahead_frames(count), 1);
        EXPECT_EQ(frame_rgb(), plain[std::min(count, 2)]) << "the picture of the future frame";
        EXPECT_EQ(sound_commands + vblanks + input_reads, 0) << "no hook saw a speculative frame";
        EXPECT_EQ(vx_audio_read(drain, 4096), 0u) << "no sound from the speculative frames";
        EXPECT_TRUE(vx_sound_listening(count_command));
        EXPECT_EQ(vx_on_vblank_ack, count_vblank);
        EXPECT_EQ(vx_before_input_read, count_read);
        EXPECT_EQ(vx_hook_word, 0x10FD00u);
        EXPECT_EQ(vx_audio_enabled, 1);
        vx_on_vblank_ack = nullptr;
        vx_before_input_read = nullptr;
        vx_hook_word = 0;

        // The machine is back at the present: only the picture differs.
        uint8_t* now = vx_state_save(&size);
        std::vector<uint8_t> now_bytes(now, now + size);
        std::free(now);
        const size_t frame_at = 12 + offsetof(BoardState, frame);
        std::memset(now_bytes.data() + frame_at, 0, sizeof vx.frame);
        std::vector<uint8_t> want = after_n;
        std::memset(want.data() + frame_at, 0, sizeof vx.frame);
        // The checksum at the end covers the picture too.
        std::memset(now_bytes.data() + now_bytes.size() - 4, 0, 4);
        std::memset(want.data() + want.size() - 4, 0, 4);
        size_t first = 0;
        while (first < want.size() && first < now_bytes.size() && want[first] == now_bytes[first]) ++first;

        EXPECT_TRUE(now_bytes == want) << "the whole machine is the present one; first difference at byte "
                                       << first << " of " << want.size();

        // The listeners hear the real frames again.
        vx_sound_command(0x00, vx_cpu.cycles);
        EXPECT_EQ(sound_commands, 1);
        vx_sound_unlisten(count_command);
    }
    EXPECT_EQ(runahead_frames(0), 0);
    std::free(start);
}

TEST(Screenshot, NamesFromTheDateNeverOverwriting) {
    const fs::path dir = scratch("names");
    SDL_DateTime when{};
    when.year = 2026, when.month = 3, when.day = 7, when.hour = 9, when.minute = 5, when.second = 4;
    const std::string plain = (dir / "tarn_20260307_090504.png").string();
    EXPECT_EQ(screenshot_path(dir.string(), when), plain);
    std::ofstream(plain) << "x";
    EXPECT_EQ(screenshot_path(dir.string(), when), (dir / "tarn_20260307_090504_2.png").string())
        << "a second picture in the same second";
    for (int n = 2; n <= 99; ++n) std::ofstream(dir / ("tarn_20260307_090504_" + std::to_string(n) + ".png")) << "x";
    EXPECT_EQ(screenshot_path(dir.string(), when), (dir / "tarn_20260307_090504_99.png").string())
        << "the last name is reused";
}

// The saved picture is the board's frame at 320 x 224, whatever the
// window shows; a folder that cannot be written is told to the player.
TEST(Screenshot, SavesTheNativePictureOrSaysItCouldNot) {
    const fs::path dir = scratch("save");
    for (size_t i = 0; i < std::size(vx.frame); ++i) vx.frame[i] = 0x5A000000u | uint32_t(i * 2654435761u >> 8);
    pref_dir = dir.string() + "/";
    screenshot();
    EXPECT_STREQ(shown_notice(), "Screenshot saved");
    ASSERT_TRUE(fs::is_directory(dir / "screenshots"));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir / "screenshots")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    const Picture im = read_png(files[0]);
    EXPECT_EQ(im.w, 320);
    EXPECT_EQ(im.h, 224);
    EXPECT_EQ(im.px, frame_rgb());

    pref_dir = "/proc/no-such-folder/";
    screenshot();
    EXPECT_STREQ(shown_notice(), "Could not save the screenshot");
    pref_dir.clear();
}

// Through the real program: run-ahead 2 in the headless runner changes
// neither the fingerprints nor the sound, and the window with run-ahead 2
// shows the frame two frames ahead; its screenshot is that picture.
TEST(RunAheadProgram, HeadlessUnchangedWindowTwoFramesAhead) {
    const fs::path dir = scratch("program");
    // Idle controls, as the window below has.
    const std::vector<std::string> run = {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "312", "--date", DATE};
    auto with = [&](std::vector<std::string> a, const std::string& tag) {
        a.insert(a.end(), {"--fingerprints", (dir / (tag + ".fp")).string(), "--wav", (dir / (tag + ".wav")).string(),
                           "--screenshots", "306,308", "--output", dir.string()});
        return a;
    };
    ASSERT_EQ(run_tarn(dir, "", with(run, "plain")), 0) << slurp(dir / "err.txt");
    ASSERT_EQ(run_tarn(dir, "QW_RUNAHEAD=2", with(run, "ahead")), 0) << slurp(dir / "err.txt");
    EXPECT_TRUE(slurp(dir / "plain.fp") == slurp(dir / "ahead.fp")) << "fingerprints";
    EXPECT_TRUE(slurp(dir / "plain.wav") == slurp(dir / "ahead.wav")) << "sound";
    EXPECT_GT(slurp(dir / "plain.fp").size(), 1000u);

    const fs::path prefs = dir / "prefs";
    fs::create_directories(prefs);
    std::ofstream(prefs / "tarn.ini") << "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\n"
                                         "runahead=2\n";
    // Iterations 1-3 boot unseen, 4-6 play frames 304-306 and show 308.
    ASSERT_EQ(run_tarn(dir, "QW_PREF=" + quote(prefs.string() + "/") + " QW_WINDOW_TEST=" +
                                quote("6," + (dir / "w.png").string() + ",screenshot"),
                       {TARN_DEMO_DIR, "--date", DATE}),
              0)
        << slurp(dir / "err.txt");
    const Picture window = read_png(dir / "w.png"), ahead = read_bmp(dir / "port_000308.bmp");
    ASSERT_EQ(window.w, 320);
    EXPECT_EQ(below_notice(window), below_notice(ahead)) << "the picture two frames ahead";
    EXPECT_NE(below_notice(window), below_notice(read_bmp(dir / "port_000306.bmp")));

    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(prefs / "screenshots")) shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(read_png(shots[0]).px, ahead.px) << "the screenshot is the picture shown, whole";
}

}  // namespace

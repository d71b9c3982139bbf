// The boss health bar in the real window, on the stand-in game: a snapshot
// taken by the headless runner with a boss in sight, loaded by the window
// with the "bossbar" test page, shows the gauge at the picture's right edge,
// and not with the boss_bar setting off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "picture_files.h"
#include "run_program.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

using run_program::quote;
using run_program::run_tarn;

// Gauge-red pixels in the strip where the bar stands (a 320 x 224 window).
int red_in_bar_strip(const fs::path& png) {
    int w = 0, h = 0, n = 0;
    uint8_t* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    if (!data) return -1;
    int red = 0;
    for (int y = 50; y < 182 && y < h; ++y)
        for (int x = w - 20; x < w - 10; ++x) {
            const uint8_t* p = data + (size_t(y) * w + x) * 3;
            red += p[0] > 200 && p[1] < 40 && p[2] < 40;
        }
    stbi_image_free(data);
    return red;
}

TEST(BossBarWindow, TheGaugeShowsAtThePicturesRightEdge) {
    const fs::path dir = test_scratch::test_dir();
    fs::create_directories(dir / "prefs");
    // Mission 3 from its last section: its boss is in sight by frame 470.
    ASSERT_EQ(run_tarn(dir, "QW_MISSION_ONCE=3 QW_SECTION_ONCE=15 QW_SAVE_STATE=" + quote("470," + (dir / "s.bin").string()),
                       {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "471", "--script",
                        std::string(TARN_SOURCE_DIR) + "/demo/standin/full_game.txt"})
                  .code,
              0);
    ASSERT_TRUE(fs::exists(dir / "s.bin"));
    for (int on = 1; on >= 0; --on) {
        std::ofstream(dir / "prefs" / "tarn.ini")
            << "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\nboss_bar=" << on << "\n";
        const fs::path png = dir / ("bar" + std::to_string(on) + ".png");
        const std::string env = "QW_PREF=" + quote((dir / "prefs").string() + "/") + " QW_WINDOW_TEST=" +
                                quote("45," + png.string() + ",bossbar") + " QW_LOAD_STATE=" +
                                quote((dir / "s.bin").string());
        ASSERT_EQ(run_tarn(dir, env, {TARN_STANDIN_DIR}).code, 0);
        const int red = red_in_bar_strip(png);
        if (on)
            EXPECT_GT(red, 300) << "the filled gauge";
        else
            EXPECT_LT(red, 50) << "no gauge with the setting off";
    }
}

}  // namespace

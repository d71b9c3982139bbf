// The game-location prompt in SDL's offscreen window: dropped folders and
// zips, Escape, the picture it draws, and the program's exit when the
// player gives up.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "picture_files.h"
#include "run_program.h"

#include "files/data_dir.h"
#include "files/romset.h"
#include "frontend/prompt.h"
#include "settings/settings.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

using test_scratch::scratch;

struct Picture {
    int w = 0, h = 0;
    std::string rgb;
    bool has(int y0, int y1, uint8_t r, uint8_t g, uint8_t b) const {
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t at = (static_cast<size_t>(y) * w + x) * 3;
                if (static_cast<uint8_t>(rgb[at]) == r && static_cast<uint8_t>(rgb[at + 1]) == g &&
                    static_cast<uint8_t>(rgb[at + 2]) == b)
                    return true;
            }
        return false;
    }
};

Picture load_png(const fs::path& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (data) {
        p.rgb.assign(reinterpret_cast<char*>(data), static_cast<size_t>(p.w) * p.h * 3);
        stbi_image_free(data);
    }
    return p;
}

class Prompt : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        ::unsetenv("QW_FIND_TEST");
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        cfg.roms[0] = 0;
    }
    void TearDown() override { vx_roms_free(vx_roms); }

    static void push_drop(const char* path) {
        SDL_Event e{};
        e.type = SDL_EVENT_DROP_FILE;
        e.drop.data = path;
        SDL_PushEvent(&e);
    }
    static void push_escape() {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = SDLK_ESCAPE;
        e.key.scancode = SDL_SCANCODE_ESCAPE;
        e.key.down = true;
        SDL_PushEvent(&e);
    }
    static void push_key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = key;
        e.key.down = true;
        SDL_PushEvent(&e);
    }
    static Uint32 escape_later(void*, SDL_TimerID, Uint32) {
        push_escape();
        return 0;
    }
};

TEST_F(Prompt, EscapeReturnsZeroAndLeavesTheMessage) {
    char error[1200] = "nothing found";
    push_escape();
    EXPECT_EQ(ask_for_game(error, sizeof error), 0);
    EXPECT_STREQ(error, "nothing found");
    EXPECT_EQ(cfg.roms[0], 0);
}

// A zip that is not the game: the loader's message replaces the old one and
// the window stays until the player leaves.
TEST_F(Prompt, ADroppedZipThatIsNotTheGameShowsTheLoadersMessage) {
    const fs::path dir = scratch("zip");
    const std::string zip = (dir / "holiday.zip").string();
    std::ofstream(zip, std::ios::binary) << "PK\x03\x04 not really a zip";
    char error[1200] = "nothing found";
    push_drop(zip.c_str());
    const uint64_t start = SDL_GetTicks();
    SDL_AddTimer(600, escape_later, nullptr);
    EXPECT_EQ(ask_for_game(error, sizeof error), 0);
    EXPECT_GE(SDL_GetTicks() - start, 550u) << "the prompt must stay open after a failed drop";
    EXPECT_STRNE(error, "nothing found");
    EXPECT_STRNE(error, "Loading...");
    EXPECT_NE(error[0], 0);
    EXPECT_EQ(cfg.roms[0], 0);
}

TEST_F(Prompt, ADroppedGameFolderLoadsAndIsRemembered) {
    char error[1200] = "nothing found";
    push_drop(TARN_DEMO_DIR);
    EXPECT_EQ(ask_for_game(error, sizeof error), 1) << error;
    EXPECT_STREQ(cfg.roms, TARN_DEMO_DIR);
    EXPECT_GT(vx_roms.program.size(), 0u);
}

// D plays the demo cartridge beside the program (the build folder's here):
// it loads, and is not remembered as the game's location.
TEST_F(Prompt, DPlaysTheDemoCartridgeWithoutRememberingIt) {
    ASSERT_FALSE(demo_folder(SDL_GetBasePath()).empty()) << "the build lays out the demo beside the tests";
    char error[1200] = "nothing found";
    push_key(SDLK_D);
    EXPECT_EQ(ask_for_game(error, sizeof error), 1) << error;
    EXPECT_GT(vx_roms.program.size(), 0u);
    EXPECT_EQ(cfg.roms[0], 0) << cfg.roms;
}

// Where the demo cartridge is found: beside the program (a build folder),
// else in the data folder of the install layout, else nowhere.
TEST(PromptDemo, FoundBesideTheProgramOrInTheInstalledDataFolder) {
    const fs::path dir = scratch("demo_places");
    struct Case {
        const char* label;
        bool beside, installed;
        std::string want;  // relative to dir
    } cases[] = {
        {"neither", false, false, ""},
        {"installed", false, true, "bin/../share/tarn/demo"},
        {"build folder", true, false, "bin/demo"},
        {"both", true, true, "bin/demo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir / "bin");
        fs::remove_all(dir / "share");
        fs::create_directories(dir / "bin");
        if (c.beside) fs::create_directories(dir / "bin" / "demo");
        if (c.installed) fs::create_directories(dir / "share" / "tarn" / "demo");
        const std::string base = (dir / "bin").string() + "/";
        EXPECT_EQ(demo_folder(base.c_str()), c.want.empty() ? "" : (dir / c.want).string());
    }
}

// The first frame: the header, the help lines and the message in their
// colours; a long message stops after its sixth line, above "ESC: quit".
TEST_F(Prompt, FindTestSavesTheFirstFrameWithTheMessageCutAtSixLines) {
    const fs::path png = scratch("picture") / "prompt.png";
    ::setenv("QW_FIND_TEST", png.c_str(), 1);
    char error[1200];
    std::string text(300, 'x');
    SDL_strlcpy(error, text.c_str(), sizeof error);
    EXPECT_EQ(ask_for_game(error, sizeof error), 0);
    const Picture p = load_png(png);
    ASSERT_EQ(p.w, 960);
    ASSERT_EQ(p.h, 672);
    const int s = 3;  // 320 x 224 logical units in 960 x 672
    EXPECT_TRUE(p.has(0, 2, 16, 16, 24));
    EXPECT_TRUE(p.has(8 * s, 16 * s, 255, 200, 64));     // header
    EXPECT_TRUE(p.has(28 * s, 36 * s, 230, 230, 230));   // first help line
    EXPECT_TRUE(p.has(196 * s, 204 * s, 255, 120, 100));  // sixth message line
    EXPECT_FALSE(p.has(204 * s, 224 * s, 255, 120, 100));  // no seventh
    EXPECT_TRUE(p.has(210 * s, 218 * s, 160, 160, 160));  // ESC: quit
    EXPECT_TRUE(p.has(210 * s, 218 * s, 120, 200, 255));  // D: play the demo
}

// A report of several lines (a location that did not load): the first help
// lines stay, the rest give way to the report from y = 64; one too long for
// the window stops above "ESC: quit".
TEST_F(Prompt, AReportTakesTheRoomBelowTheFirstHelpLines) {
    const fs::path dir = scratch("report");
    struct Case {
        const char* label;
        std::string report;
        bool reaches_bottom;
    };
    std::string long_report = "Cannot tell apart: a.dat, b.dat";
    for (int i = 0; i < 20; ++i) long_report += "\nline " + std::to_string(i) + " of a long report";
    const Case cases[] = {
        {"short", "Cannot tell apart: a.dat, b.dat\nFound 3 of 8 files in /x", false},
        {"longer than the window", long_report, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path png = dir / (std::to_string(n++) + ".png");
        ::setenv("QW_FIND_TEST", png.c_str(), 1);
        char error[1200];
        SDL_strlcpy(error, c.report.c_str(), sizeof error);
        EXPECT_EQ(ask_for_game(error, sizeof error), 0);
        const Picture p = load_png(png);
        ASSERT_EQ(p.w, 960);
        const int s = 3;
        EXPECT_TRUE(p.has(28 * s, 36 * s, 230, 230, 230));    // "Your copy of the game was not found."
        EXPECT_TRUE(p.has(48 * s, 56 * s, 230, 230, 230));    // "or press ENTER to choose a folder."
        EXPECT_FALSE(p.has(58 * s, 204 * s, 230, 230, 230));  // the other help lines give way
        EXPECT_TRUE(p.has(64 * s, 72 * s, 255, 120, 100));    // the headline
        EXPECT_TRUE(p.has(74 * s, 82 * s, 255, 120, 100));    // the next line
        EXPECT_EQ(p.has(194 * s, 202 * s, 255, 120, 100), c.reaches_bottom);
        EXPECT_FALSE(p.has(204 * s, 224 * s, 255, 120, 100));
        EXPECT_TRUE(p.has(210 * s, 218 * s, 160, 160, 160));  // ESC: quit
    }
}

// The whole program with no game anywhere: the prompt shows (its picture is
// saved) and, given up, the program ends with exit code 1.
TEST(PromptProgram, NoGameAnywhereShowsThePromptAndExitsWithOne) {
    const fs::path dir = scratch("program");
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "steam");
    fs::create_directories(dir / "pref");
    const fs::path png = dir / "prompt.png";
    const std::string env = "HOME=" + run_program::quote((dir / "home").string()) +
                            " QW_STEAM_ROOT=" + run_program::quote((dir / "steam").string()) +
                            " QW_PREF=" + run_program::quote((dir / "pref").string() + "/") +
                            " QW_FIND_TEST=" + run_program::quote(png.string()) + " env -u WINEPREFIX";
    const run_program::RunResult r = run_program::run(dir, env, TARN_BINARY, {});
    EXPECT_EQ(r.code, 1) << r.err;
    const Picture p = load_png(png);
    EXPECT_EQ(p.w, 960);
    EXPECT_TRUE(p.has(146 * 3, 154 * 3, 255, 120, 100)) << "the start-up message is shown";
}

// The program laid out as installed (bin/tarn, share/tarn/demo) offers the
// demo cartridge from its data folder; without the data folder it does not.
TEST(PromptProgram, AnInstalledProgramOffersItsDemo) {
    for (bool with_data : {true, false}) {
        SCOPED_TRACE(with_data ? "with its data folder" : "without");
        const fs::path dir = scratch(with_data ? "installed" : "installed_bare");
        for (const char* sub : {"home", "steam", "pref", "usr/bin"}) fs::create_directories(dir / sub);
        fs::copy_file(TARN_BINARY, dir / "usr/bin/tarn");
        if (with_data) {
            fs::create_directories(dir / "usr/share/tarn");
            fs::create_directory_symlink(TARN_DEMO_DIR, dir / "usr/share/tarn/demo");
        }
        const fs::path png = dir / "prompt.png";
        const std::string env = "HOME=" + run_program::quote((dir / "home").string()) +
                                " QW_STEAM_ROOT=" + run_program::quote((dir / "steam").string()) +
                                " QW_PREF=" + run_program::quote((dir / "pref").string() + "/") +
                                " QW_FIND_TEST=" + run_program::quote(png.string()) + " env -u WINEPREFIX";
        const run_program::RunResult r = run_program::run(dir, env, (dir / "usr/bin/tarn").string(), {});
        EXPECT_EQ(r.code, 1) << r.err;
        const Picture p = load_png(png);
        ASSERT_EQ(p.w, 960) << r.err;
        EXPECT_EQ(p.has(210 * 3, 218 * 3, 120, 200, 255), with_data);
    }
}

}  // namespace

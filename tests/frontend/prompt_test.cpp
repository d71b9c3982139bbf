// The game-location prompt in SDL's offscreen window: dropped folders and
// zips, Escape, the picture it draws, and the program's exit when the
// player gives up.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "picture_files.h"

#include "files/romset.h"
#include "frontend/prompt.h"
#include "settings/settings.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

using test_scratch::scratch;

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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
}

// The whole program with no game anywhere: the prompt shows (its picture is
// saved) and, given up, the program ends with exit code 1.
TEST(PromptProgram, NoGameAnywhereShowsThePromptAndExitsWithOne) {
    const fs::path dir = scratch("program");
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "steam");
    fs::create_directories(dir / "pref");
    const fs::path png = dir / "prompt.png";
    const std::string cmd = "cd '" + dir.string() +
                            "' && env -u WINEPREFIX SDL_VIDEO_DRIVER=offscreen SDL_RENDER_DRIVER=software "
                            "SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIO_DRIVER=dummy HOME='" +
                            (dir / "home").string() + "' QW_STEAM_ROOT='" + (dir / "steam").string() +
                            "' QW_PREF='" + (dir / "pref").string() + "/' QW_FIND_TEST='" + png.string() + "' '" +
                            TARN_BINARY + "' >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << slurp(dir / "err.txt");
    const Picture p = load_png(png);
    EXPECT_EQ(p.w, 960);
    EXPECT_TRUE(p.has(146 * 3, 154 * 3, 255, 120, 100)) << "the start-up message is shown";
}

}  // namespace

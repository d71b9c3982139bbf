// Rumble from the game's sound commands, felt by a real SDL gamepad (SDL's
// virtual joystick records what its motors are told).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/sound.h"
#include "features/rumble.h"
#include "frontend/virtual_pad.h"

namespace {

using Motors = std::pair<uint16_t, uint16_t>;

// The player's choices as the sound test would hand them over.
int chosen[256][256];
int choice_of(uint8_t mode, uint8_t command) { return chosen[mode][command]; }
void all_automatic() {
    for (auto& row : chosen)
        for (int& c : row) c = RUMBLE_AUTO;
}

class Rumble : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        ASSERT_TRUE(pad.attach(7));
        handles[0] = SDL_OpenGamepad(pad.id);
        ASSERT_NE(handles[0], nullptr);
        rumble_init(handles, 2);
        all_automatic();
        rumble_choices(choice_of);
        rumble_strength(100);
    }
    void TearDown() override {
        vx_sound_unlisten(rumble_on_command);
        rumble_choices(nullptr);
        SDL_CloseGamepad(handles[0]);
        pad.detach();
        SDL_Quit();
    }
    // One emulated frame in which the game sends these commands, as the
    // board hands them to its listeners.
    static void frame(std::initializer_list<uint8_t> commands) {
        for (uint8_t c : commands) send(c);
        rumble_frame();
    }
    static void send(uint8_t c) { vx_sound_command(c, vx_cpu.cycles); }

    VirtualPad pad;
    SDL_Gamepad* handles[2] = {};
};

TEST_F(Rumble, SoundCommandsToMotors) {
    struct Case {
        const char* name;
        std::vector<uint8_t> commands;
        int strength;
        int choice_mode, choice;  // a player's choice for command 0x22 in this mode byte, or -1
        std::vector<Motors> felt;
    };
    const Case cases[] = {
        {"an explosion at 70%", {0x10, 0x22}, 70, -1, 0, {{45874, 28672}}},
        {"music never rumbles", {0x00, 0x22}, 100, -1, 0, {}},
        {"the stronger low motor wins in a frame", {0x10, 0x8C, 0x22, 0x48}, 100, -1, 0, {{65535, 40960}}},
        {"the stop command forgets the mode", {0x10, 0x03, 0x22}, 100, -1, 0, {}},
        {"control codes are no sounds", {0x10, 0x1F}, 100, -1, 0, {}},
        {"voices only by choice", {0x11, 0x22}, 100, -1, 0, {}},
        {"a voice chosen medium", {0x11, 0x22}, 100, 0x11, 2, {{36864, 28672}}},
        {"an effect switched off", {0x10, 0x22}, 100, 0x10, 0, {}},
        {"an effect chosen light", {0x10, 0x22}, 100, 0x10, 1, {{8192, 16384}}},
        {"a choice for the voice leaves the effect alone", {0x10, 0x22}, 100, 0x11, 0, {{65535, 40960}}},
        {"music chosen strong still never rumbles", {0x00, 0x22}, 100, 0x00, 3, {}},
        {"an effect without a built-in entry", {0x10, 0x30}, 100, -1, 0, {}},
        {"strength 0", {0x10, 0x22}, 0, -1, 0, {}},
    };
    for (const Case& c : cases) {
        rumble_reset();
        rumble_strength(c.strength);
        all_automatic();
        if (c.choice_mode >= 0) chosen[c.choice_mode][0x22] = c.choice;
        pad.rumbles.clear();
        for (uint8_t cmd : c.commands) send(cmd);
        rumble_frame();
        EXPECT_EQ(pad.rumbles, c.felt) << c.name;
        SDL_RumbleGamepad(handles[0], 0, 0, 0);  // stop it before the next case
    }
}

TEST_F(Rumble, RunningRumbleResistsWeakerOnes) {
    frame({0x10, 0x27});  // strong: 57344 low for 320 ms
    ASSERT_EQ(pad.rumbles.size(), 1u);
    frame({0x48});  // light, while the strong one runs: dropped
    EXPECT_EQ(pad.rumbles.size(), 1u);
    frame({0xF2});  // as strong a low motor: replaces it
    ASSERT_EQ(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles.back(), Motors(57344, 36864));
    frame({});  // nothing pending: nothing felt
    EXPECT_EQ(pad.rumbles.size(), 2u);
}

TEST_F(Rumble, RecentSoundsMostRecentFirst) {
    rumble_strength(0);
    frame({0x00, 0x22});
    ASSERT_EQ(rumble_recent_count, 1) << "music enters the list without rumbling";
    EXPECT_EQ(rumble_recent[0].mode, 0x00);
    EXPECT_EQ(rumble_recent[0].command, 0x22);
    frame({0x10});
    for (int c = 0x40; c < 0x40 + RUMBLE_RECENT_MAX; ++c) frame({static_cast<uint8_t>(c)});
    ASSERT_EQ(rumble_recent_count, RUMBLE_RECENT_MAX);
    EXPECT_EQ(rumble_recent[0].command, 0x4F);
    EXPECT_EQ(rumble_recent[RUMBLE_RECENT_MAX - 1].command, 0x40) << "the music entry dropped out";
    frame({0x45});
    EXPECT_EQ(rumble_recent[0].command, 0x45) << "a repeated sound moves to the front";
    EXPECT_EQ(rumble_recent[1].command, 0x4F);
    EXPECT_EQ(rumble_recent[RUMBLE_RECENT_MAX - 1].command, 0x40) << "and is not listed twice";
    EXPECT_EQ(rumble_last_mode, 0x10);
}

}  // namespace

namespace {

// The sound test shows "auto" for the sounds the built-in table makes
// rumble when the player has not chosen: effects only.
TEST(RumbleTable, BuiltInEffectsOnly) {
    const struct {
        uint8_t mode, command;
        int builtin;
    } cases[] = {{0x10, 0x22, 1}, {0x10, 0x8C, 1}, {0x10, 0x30, 0}, {0x11, 0x22, 0}, {0x00, 0x22, 0}, {0x42, 0x22, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(rumble_builtin(c.mode, c.command), c.builtin) << std::hex << int(c.mode) << " " << int(c.command);
}

}  // namespace

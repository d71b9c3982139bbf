// The controls with real SDL devices: virtual gamepads and key events in
// SDL's queue, through the same event handling and per-frame sampling the
// window uses.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/input.h"
#include "frontend/platform.h"
#include "frontend/screens.h"
#include "frontend/virtual_pad.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "ui/menu_state.h"
#include "shown_notice.h"

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) << SDL_GetError();
        config_defaults(cfg);
        input_close();
        platform.paused = false;
        pump();
    }
    void TearDown() override {
        for (VirtualPad& p : vp) p.detach();
        pump();
        input_close();
        SDL_Quit();
    }

    // Lets SDL turn device changes into events and hands them to the
    // controls, as the main loop does.
    static void pump() {
        SDL_UpdateJoysticks();
        SDL_Event e;
        while (SDL_PollEvent(&e)) screens_event(e);
    }
    static uint8_t frame(int player = 0) {
        uint8_t bytes[2] = {}, control[2] = {};
        input_frame(bytes, control);
        return bytes[player];
    }
    static void key(int scancode, SDL_Keymod mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = static_cast<SDL_Scancode>(scancode);
        e.key.mod = mod;
        e.key.down = true;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
        pump();
    }
    static std::string guid_of(const VirtualPad& p) {
        char text[DEVICE_SIZE];
        SDL_GUIDToString(SDL_GetJoystickGUIDForID(p.id), text, DEVICE_SIZE);
        return text;
    }
    static int slot_of(const VirtualPad& p) {
        for (int s = 0; s < 2; ++s)
            if (platform.pads[s] && SDL_GetGamepadID(platform.pads[s]) == p.id) return s;
        return -1;
    }

    VirtualPad vp[3];
};

TEST_F(Input, AutofirePatterns) {
    struct Case {
        const char* name;
        int mode;       // off, button, fire
        int speed;      // 10, 7.5, 5 a second
        bool hold_auto;
        bool hold_a;
        const char* pattern;  // A over 12 frames
    };
    const Case cases[] = {
        {"button at 10/s", 1, 0, true, false, "111000111000"},
        {"button with A held fires throughout", 1, 0, true, true, "111111111111"},
        {"button at 7.5/s", 1, 1, true, false, "111100001111"},
        {"button at 5/s", 1, 2, true, false, "111111000000"},
        {"fire mode on A", 2, 0, false, true, "111000111000"},
        {"off: A is plain", 0, 0, true, true, "111111111111"},
        {"off: the auto button alone does nothing", 0, 0, true, false, "000000000000"},
    };
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    ASSERT_EQ(slot_of(vp[0]), 0);
    for (const Case& c : cases) {
        cfg.autofire[0] = c.mode;
        cfg.autofire_per_second = c.speed;
        vp[0].button(cfg.pad[0][ACT_AUTO], c.hold_auto);
        vp[0].button(cfg.pad[0][ACT_A], c.hold_a);
        pump();
        std::string seen;
        for (int f = 0; f < 12; ++f) seen += (frame() & 0x10) ? '1' : '0';
        EXPECT_EQ(seen, c.pattern) << c.name;
        vp[0].button(cfg.pad[0][ACT_AUTO], false);
        vp[0].button(cfg.pad[0][ACT_A], false);
        pump();
        frame();  // autofire disengages, its phase starts again
    }
}

TEST_F(Input, OppositeDirectionsCancel) {
    // Keyboard taps within one frame.
    key(SDL_SCANCODE_LEFT);
    key(SDL_SCANCODE_RIGHT);
    key(SDL_SCANCODE_UP);
    EXPECT_EQ(frame(), 0x01) << "left and right cancel, up stays";
    EXPECT_EQ(frame(), 0x00) << "a tap is delivered once";
    // The stick together with the d-pad.
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    vp[0].axis(SDL_GAMEPAD_AXIS_LEFTX, 20000);
    vp[0].button(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
    pump();
    EXPECT_EQ(frame() & 0x0C, 0x00);
    vp[0].button(SDL_GAMEPAD_BUTTON_DPAD_LEFT, false);
    pump();
    EXPECT_EQ(frame() & 0x0C, 0x08) << "the left stick steers without a binding";
}

TEST_F(Input, StickPressesOnceUntilBackNearTheCentre) {
    // Each press of the right stick to the right moves the save slot on.
    cfg.hotkey_pads[HK_SLOT_NEXT] = PAD_STICK_FIRST + 7;
    cfg.slot = 1;
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    const int16_t path[] = {20000, 16000, 12000, 18000, 8000, 20000, 7999, 16001, -20000, 0};
    const int slots[] = {2, 2, 2, 2, 2, 2, 2, 3, 3, 3};
    for (size_t i = 0; i < std::size(path); ++i) {
        vp[0].axis(SDL_GAMEPAD_AXIS_RIGHTX, path[i]);
        pump();
        EXPECT_EQ(cfg.slot, slots[i]) << "after the stick at " << path[i];
    }
}

// In a menu the gamepad goes the same way as in the game: the shortcuts
// that work everywhere still work, a press hides the cursor, and each
// player's stick has its own press-and-return state.
TEST_F(Input, MenusTakeTheGamepadsThroughTheSameRoute) {
    cfg.hotkey_pads[HK_FULLSCREEN] = SDL_GAMEPAD_BUTTON_LEFT_STICK;
    cfg.gamepad_hides_cursor = 1;
    ASSERT_TRUE(vp[0].attach(1));
    ASSERT_TRUE(vp[1].attach(2));
    pump();
    menu_pause();
    platform.pad_mode = false;
    const int full = cfg.fullscreen;
    vp[0].button(SDL_GAMEPAD_BUTTON_LEFT_STICK, true);
    pump();
    EXPECT_NE(cfg.fullscreen, full) << "the fullscreen button works over a menu";
    EXPECT_TRUE(menu_open());
    EXPECT_EQ(menu_state.selection[0], 0);
    EXPECT_TRUE(platform.pad_mode) << "a press in a menu hides the cursor";

    struct Step {
        int pad;
        int16_t y;
        int selection;
    };
    const Step steps[] = {
        {0, 30000, 1},  // pad 1 down: one item
        {1, 30000, 2},  // pad 2 down while pad 1 is held: its own press
        {0, 12000, 2},  // pad 1 eases off, short of the centre
        {0, 30000, 2},  // and back to the edge: the same press
        {0, 0, 2},      // home
        {0, 30000, 3},  // a new press
    };
    for (const Step& s : steps) {
        vp[s.pad].axis(SDL_GAMEPAD_AXIS_LEFTY, s.y);
        pump();
        EXPECT_EQ(menu_state.selection[0], s.selection) << "pad " << s.pad + 1 << " at " << s.y;
    }
    menu_reset_all();
}

TEST_F(Input, RememberedGamepadsTakeTheirPlayersSlot) {
    ASSERT_TRUE(vp[0].attach(1, "First"));
    ASSERT_TRUE(vp[1].attach(2, "Second"));
    pump();
    EXPECT_EQ(slot_of(vp[0]), 0);
    EXPECT_EQ(slot_of(vp[1]), 1);

    // Player 2's own gamepad arrives while both slots are taken: the one in
    // slot 1 is closed.
    ASSERT_TRUE(vp[2].attach(3, "Remembered"));
    SDL_strlcpy(cfg.device[1], guid_of(vp[2]).c_str(), DEVICE_SIZE);
    // Its profile comes with it.
    SDL_strlcpy(cfg.profiles[2].device, guid_of(vp[2]).c_str(), DEVICE_SIZE);
    cfg.profiles[2].bindings[ACT_A] = SDL_GAMEPAD_BUTTON_NORTH;
    input_close();  // start over: the devices are announced again
    SDL_Event e{};
    for (VirtualPad* p : {&vp[0], &vp[1], &vp[2]}) {
        e.type = SDL_EVENT_GAMEPAD_ADDED;
        e.gdevice.which = p->id;
        screens_event(e);
    }
    EXPECT_EQ(slot_of(vp[0]), 0);
    EXPECT_EQ(slot_of(vp[1]), -1) << "displaced with no free slot: closed";
    EXPECT_EQ(slot_of(vp[2]), 1);
    EXPECT_EQ(cfg.profile[1], 2);
    EXPECT_EQ(cfg.pad[1][ACT_A], SDL_GAMEPAD_BUTTON_NORTH);

    // Player 1's remembered gamepad moves the one in slot 0 to a free slot 1.
    input_close();
    std::memset(cfg.device, 0, sizeof cfg.device);
    SDL_strlcpy(cfg.device[0], guid_of(vp[2]).c_str(), DEVICE_SIZE);
    for (VirtualPad* p : {&vp[0], &vp[2]}) {
        e.gdevice.which = p->id;
        screens_event(e);
    }
    EXPECT_EQ(slot_of(vp[2]), 0);
    EXPECT_EQ(slot_of(vp[0]), 1);
    // Announced again while already in its slot: nothing changes.
    screens_event(e);
    EXPECT_EQ(slot_of(vp[2]), 0);
    EXPECT_EQ(slot_of(vp[0]), 1);
}

TEST_F(Input, UnpluggedGamepadReleasesItsPlayerAtOnce) {
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    vp[0].button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true);
    vp[0].axis(SDL_GAMEPAD_AXIS_LEFTY, -30000);
    pump();
    EXPECT_EQ(frame(), 0x09);
    vp[0].detach();
    pump();
    EXPECT_EQ(platform.pads[0], nullptr);
    EXPECT_EQ(frame(), 0x00) << "no stuck direction";
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    EXPECT_EQ(slot_of(vp[0]), 0) << "taken again when it comes back";
    EXPECT_STREQ(shown_notice(), "Gamepad 1: Test Pad");
}

TEST_F(Input, Shortcuts) {
    struct SlotCase {
        int from, step, to;
    };
    for (const SlotCase c : {SlotCase{1, -1, 9}, SlotCase{9, +1, 1}, SlotCase{5, +1, 6}, SlotCase{5, -1, 4}}) {
        cfg.slot = c.from;
        input_change_slot(c.step);
        EXPECT_EQ(cfg.slot, c.to) << c.from << " by " << c.step;
    }
    EXPECT_STREQ(shown_notice(), "Slot 4");

    key(cfg.hotkey_keys[HK_PAUSE]);
    EXPECT_TRUE(platform.paused);
    EXPECT_STREQ(shown_notice(), "Paused");
    key(cfg.hotkey_keys[HK_PAUSE], 0, true);
    EXPECT_TRUE(platform.paused) << "a held key does not repeat the shortcut";
    key(cfg.hotkey_keys[HK_PAUSE]);
    EXPECT_FALSE(platform.paused);
    EXPECT_STREQ(shown_notice(), "Resume");

    const int full = cfg.fullscreen;
    key(SDL_SCANCODE_RETURN, SDL_KMOD_LALT);
    EXPECT_NE(cfg.fullscreen, full);
    key(SDL_SCANCODE_RETURN, SDL_KMOD_LALT, true);
    EXPECT_NE(cfg.fullscreen, full) << "held Alt+Return does not repeat";
    key(SDL_SCANCODE_RETURN, SDL_KMOD_RALT);
    EXPECT_EQ(cfg.fullscreen, full);

    // Unbound inputs never match: the record shortcut is unbound by default.
    EXPECT_EQ(cfg.hotkey_keys[HK_RECORD], 0);
    EXPECT_EQ(input_hotkey_held(HK_RECORD), 0);
    ASSERT_TRUE(vp[0].attach(1));
    pump();
    EXPECT_EQ(input_hotkey_held(HK_FAST_FORWARD), 0);
    vp[0].axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000);
    pump();
    EXPECT_EQ(input_hotkey_held(HK_FAST_FORWARD), 1) << "the right trigger held";
}

}  // namespace

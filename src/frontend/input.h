// Controls: keyboard and gamepads into the board's input bytes, the port's
// shortcuts, and the navigation commands for the menus and the sound test.
#pragma once

#include <cstdint>

union SDL_Event;

// Navigation commands handed to the menus and the sound test.
enum : int {
    CMD_NONE = -1,
    CMD_UP = 0,
    CMD_DOWN,
    CMD_LEFT,
    CMD_RIGHT,
    CMD_ACCEPT,
    CMD_BACK,
    CMD_CLEAR,
    CMD_SOUND_7,
    CMD_SOUND_8,
    CMD_PREVIOUS_TAB,
    CMD_NEXT_TAB,
};

// Autofire period in frames by `autofire_per_second` (about 10, 7.5 and 5
// shots a second).
inline constexpr int AUTO_PERIOD[3] = {6, 8, 12};

// Handles one control event (keys, gamepads, mouse, text); returns true
// when it was one.
bool input_event(const SDL_Event& event);

// Samples both players' controls for one player-controlled frame.
void input_frame(uint8_t player[2], uint8_t control[2]);

// One gamepad press (a button 0-25 or an analogue input 26-35) of the
// gamepad with this instance id: shortcuts, menu and sound-test commands.
void on_pad(uint32_t id, int input);
// Performs a pressed shortcut.
void hotkey(int shortcut);
// Moves the current save slot by -1 or +1, cycling through 1..9.
void change_slot(int step);

// 1 while the shortcut's key or either player's gamepad input is held.
int hk_held(int shortcut);
bool input_service_held();
bool input_fast_forward_held();

// Forgets presses not yet delivered, axis states and autofire phases.
void input_reset();
// Closes both players' gamepads.
void input_close();

// Controls: keyboard and gamepads into the board's input bytes, the port's
// shortcuts, and the navigation commands for the menus and the sound test.
#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_KeyboardEvent;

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

// Gamepads plugged in or out; true when the event was one.
bool input_device_event(const SDL_Event& event);

// One press of a gamepad input: a button 0-25 or an analogue input 26-35.
struct PadPress {
    uint32_t pad;  // SDL's instance id
    int input;
};
// The presses a gamepad event makes (0-2): a button as it goes down; a
// trigger or stick direction of a player's gamepad as it passes the press
// threshold, then again only after it has come back near the centre.
int input_pad_presses(const SDL_Event& event, PadPress out[2]);

// Navigation command of a key or a gamepad press (CMD_NONE: none). Back
// with Start, in either order, is CMD_BACK.
int input_key_command(int scancode);
int input_pad_command(uint32_t pad, int input);

// The shortcuts that work on every screen (screenshot, fullscreen, also
// Alt+Return): the shortcut, or -1.
int input_global_key(const SDL_KeyboardEvent& event);
int input_global_pad(int input);

// The game screen: the press reaches the game's controls (a tap shorter
// than a frame still counts once), then the debug keys, the shortcuts and
// the ways into the pause menu.
void input_game_key(const SDL_KeyboardEvent& event);
void input_game_pad(uint32_t pad, int input);

// The player (0 or 1) whose gamepad this is, or -1.
int input_pad_player(uint32_t pad);

// Samples both players' controls for one player-controlled frame.
void input_frame(uint8_t player[2], uint8_t control[2]);

// Performs a pressed shortcut.
void input_hotkey(int shortcut);
// Moves the current save slot by -1 or +1, cycling through 1..9.
void input_change_slot(int step);

// 1 while the shortcut's key or either player's gamepad input is held.
int input_hotkey_held(int shortcut);
bool input_service_held();
bool input_fast_forward_held();

// Forgets presses not yet delivered, axis states and autofire phases.
void input_reset();
// Closes both players' gamepads.
void input_close();

// Gamepad rumble from the game's sound commands: the game has none of its
// own, so explosions and shots are recognised by the commands the 68000
// sends to the sound board. Also keeps the recently played sounds that the
// sound test lists.
#pragma once

#include <cstdint>

#include "features/profile.h"

struct SDL_Gamepad;

inline constexpr int RUMBLE_RECENT_MAX = 16;
inline constexpr int RUMBLE_MODE_MAX = 4;
inline constexpr uint8_t RUMBLE_AUTO = 255;  // per-sound choice: the built-in table decides
inline constexpr uint8_t RUMBLE_NO_MODE = 0xFF;

// Strengths a player may choose per sound: off, light, medium, strong.
inline constexpr RumbleEffect RUMBLE_LEVEL[4] = {
    {0, 0, 0}, {8192, 16384, 45}, {36864, 28672, 150}, {57344, 38912, 320}};

struct RumbleSound {
    uint8_t mode;
    uint8_t command;
};

// The recent sounds, most recent first, and the player's choice per mode
// (index into the mode table) and command; the sound test reads and edits
// them.
extern RumbleSound rumble_recent[RUMBLE_RECENT_MAX];
extern int rumble_recent_count;
extern uint8_t rumble_choice[RUMBLE_MODE_MAX][256];
// The sound mode the game selected last (RUMBLE_NO_MODE: none).
extern uint8_t rumble_last_mode;

// Keeps the pad array (one handle per player, may hold nulls) and installs
// the sound-command observer on the board.
void rumble_init(SDL_Gamepad* const* pads, int count);
// Global strength 0..100 (0: no rumble).
void rumble_strength(int percent);
// The board's sound-command observer.
void rumble_on_command(uint8_t command);
// After each player-controlled frame: plays the frame's strongest effect.
void rumble_frame();
// Forgets the pending effect, the running one, the mode, the recent list
// and the choices.
void rumble_reset();

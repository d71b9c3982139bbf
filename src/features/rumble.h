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

// The recent sounds, most recent first.
extern RumbleSound rumble_recent[RUMBLE_RECENT_MAX];
extern int rumble_recent_count;
// The sound mode the game selected last (RUMBLE_NO_MODE: none).
extern uint8_t rumble_last_mode;

// The player's choice for a sound, by the sound driver's mode byte and the
// command: RUMBLE_AUTO, or 0-3 (off, light, medium, strong). The module
// that keeps the choices (the sound test) hands this lookup over.
using RumbleChoices = int (*)(uint8_t mode, uint8_t command);

// Keeps the pad array (one handle per player, may hold nulls) and listens
// to the board's sound commands.
void rumble_init(SDL_Gamepad* const* pads, int count);
// Where the player's choices are read; without a lookup every sound is
// automatic.
void rumble_choices(RumbleChoices lookup);
// Global strength 0..100 (0: no rumble).
void rumble_strength(int percent);
// The board's sound-command listener.
void rumble_on_command(uint8_t command);
// Whether the sound rumbles by itself when the player has made no choice
// (an effect of the built-in table).
int rumble_builtin(uint8_t mode, uint8_t command);
// After each player-controlled frame: plays the frame's strongest effect.
void rumble_frame();
// Forgets the pending effect, the running one, the mode and the recent list.
void rumble_reset();

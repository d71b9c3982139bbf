// The sound test: every music, effect and voice of the game's sound driver
// played on the sound board alone while the game is frozen, with the
// player's names and rumble choices kept in "sounds.ini", and the machine
// restored exactly when it closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;

struct SoundPair {
    uint8_t mode;
    uint8_t command;
};

struct TarnSound {
    uint8_t mode;
    uint8_t command;
    uint16_t duration;  // tenths of a second; 0xFFFF loops
    const char* name;
};

inline constexpr int TARN_SOUND_COUNT = 264;
extern const TarnSound TARN_SOUNDS[TARN_SOUND_COUNT];

// Navigation codes, in the menus' order.
enum SoundsCommand {
    SND_UP, SND_DOWN, SND_LEFT, SND_RIGHT, SND_ACCEPT, SND_BACK, SND_CLEAR, SND_RENAME, SND_RUMBLE,
    SND_PREVIOUS_TAB, SND_NEXT_TAB,
};

// Reads the player's names and rumble choices from `path` ("sounds.ini"),
// where they are also saved. A file that is not a regular one, or far too
// large to be ours, is not read and not written in this run.
void sounds_init(SDL_Window* window, const char* path);
// Reads the text of such a file over the names and choices held.
void sounds_parse(std::string_view text);
void sounds_show();
void sounds_close();
int sounds_open();
void sounds_frame();
void sounds_navigate(int command);
int sounds_editing();
void sounds_edit_key(int scancode);
void sounds_text(const char* text);
void sounds_draw(SDL_Renderer* r, int w, int h);
const char* sound_name(uint8_t mode, uint8_t command);
const char* builtin_name(const char* name);
int selected(SoundPair& out);
void user_save();

// Rumble choice of a sound: 255 automatic, 0 off, 1 light, 2 medium, 3 strong.
int sounds_rumble(uint8_t mode, uint8_t command);
// The game's sound commands as the board receives them, for the recent list.
void sounds_observe(uint8_t byte);
int sounds_recent_count();
int sounds_tab();
// Mean absolute deviation of the samples of n sound-test frames.
double sounds_energy(int n);

// The sound test: every music, effect and voice of the game's sound driver
// played on the sound board alone while the game is frozen, with the
// player's names and rumble choices kept in "sounds.ini", and the machine
// restored exactly when it closes. Its screen is drawn by ui/sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct SDL_Window;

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

inline constexpr int SOUNDS_RECENT = 16;
inline constexpr int SOUNDS_NAME_MAX = 31;

struct SoundTestState {
    int open = 0;
    int tab = 0;
    int selection[4] = {};
    int playing = 0;
    SoundPair playing_sound = {};
    uint64_t playing_since = 0;
    uint8_t pending[16] = {};
    int pending_count = 0;
    uint8_t* snapshot = nullptr;
    size_t snapshot_size = 0;
    SoundPair recent[SOUNDS_RECENT] = {};
    int recent_count = 0;
    int editing = 0;
    char edit[SOUNDS_NAME_MAX + 1] = {};
    uint64_t type_after = 0;
    int last_mode = -1;  // the mode byte the game sent last
    int saved_mode = -1;
};
// The sound test as it stands, for its screen.
const SoundTestState& sounds_state();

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
// The name shown for a sound: the player's, else the catalogue's (in the
// player's language), else its numbers.
const char* sounds_name(uint8_t mode, uint8_t command);
// The catalogue's name in the player's language.
const char* sounds_builtin_name(const char* name);
// The selected sound of the open tab: 1 and `out`, or 0 when the tab is empty.
int sounds_selected(SoundPair& out);
// Writes the player's names and rumble choices.
void sounds_save();
// The sounds of a tab (music, effects, voices, recent); returns how many.
int sounds_list(int tab, SoundPair* out, int capacity);
// The catalogue's entry of a sound, or nullptr.
const TarnSound* sounds_find(uint8_t mode, uint8_t command);
// The name of a rumble choice 0-3 ("off" ... "strong"), in English.
const char* sounds_rumble_name(int choice);

// Rumble choice of a sound: 255 automatic, 0 off, 1 light, 2 medium, 3 strong.
int sounds_rumble(uint8_t mode, uint8_t command);
// The game's sound commands as the board receives them, for the recent list.
void sounds_observe(uint8_t byte);
int sounds_recent_count();
int sounds_tab();
// Mean absolute deviation of the samples of n sound-test frames.
double sounds_energy(int n);

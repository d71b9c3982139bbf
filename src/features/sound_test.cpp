/*
 * Runs a sound test menu. It lists the game's sounds by the driver's mode in three tabs plus a
 * Recent tab, plays the chosen one by feeding bytes to the sound driver, and keeps the player's
 * own names and rumble choices in a text file. Opening the menu takes a machine snapshot and holds
 * the sound listeners. While it is open, each frame sends at most one queued byte and then
 * advances the sound by a fixed number of cycles. Closing loads the snapshot back and releases the
 * listeners. sounds_observe watches the bytes the game sends while the menu is closed and fills
 * the Recent list. sounds_init must run first: it resets the choices and reads the file that
 * sounds_save later rewrites whole.
 */
#include "features/sound_test.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/sound.h"
#include "board/state.h"
#include "features/events.h"
#include "features/profile.h"
#include "features/rumble.h"
#include "files/fileio.h"
#include "files/textfile.h"
#include "text/tr.h"

// The game's sounds in the order the test lists them: the sound driver's
// mode byte (music, effect, voice), the command, and how long it plays.
const TarnSound TARN_SOUNDS[TARN_SOUND_COUNT] = {
    {0x00, 0x20, 0xFFFF, "Mission theme"},
    {0x00, 0x21, 0xFFFF, "Ending"},
    {0x00, 0x22, 0xFFFF, "Title theme"},
    {0x00, 0x23, 0xFFFF, "Boss theme"},
    {0x00, 0x24, 0x003C, "Mission complete fanfare"},
    {0x00, 0x25, 0x003C, "Game over"},
    {0x00, 0x26, 0xFFFF, "Continue countdown"},
    {0x00, 0x27, 0xFFFF, "Name entry"},
    {0x00, 0x28, 0xFFFF, "Track 28"},
    {0x00, 0x29, 0xFFFF, "Track 29"},
    {0x00, 0x2A, 0xFFFF, "Track 2A"},
    {0x00, 0x2B, 0xFFFF, "Track 2B"},
    {0x00, 0x2C, 0xFFFF, "Track 2C"},
    {0x00, 0x2D, 0xFFFF, "Track 2D"},
    {0x00, 0x2E, 0xFFFF, "Track 2E"},
    {0x00, 0x2F, 0xFFFF, "Track 2F"},
    {0x00, 0x30, 0xFFFF, "Track 30"},
    {0x00, 0x31, 0xFFFF, "Track 31"},
    {0x10, 0x20, 0x0008, "Menu chime"},
    {0x10, 0x21, 0x0008, "Explosion"},
    {0x10, 0x22, 0x0008, "Boss destroyed"},
    {0x10, 0x23, 0x0008, "Kick drum"},
    {0x10, 0x24, 0x0008, "Laser"},
    {0x10, 0x25, 0x0008, "Player hit"},
    {0x10, 0x26, 0x0008, "Static"},
    {0x10, 0x27, 0x0008, "Chime"},
    {0x10, 0x28, 0x0008, "Arpeggio"},
    {0x10, 0x29, 0x0008, "Small explosion"},
    {0x10, 0x2A, 0x0008, "Effect 2A"},
    {0x10, 0x2B, 0x0008, "Effect 2B"},
    {0x10, 0x2C, 0x0008, "Pickup"},
    {0x10, 0x2D, 0x0008, "Weapon up"},
    {0x10, 0x2E, 0x0008, "Effect 2E"},
    {0x10, 0x2F, 0x0008, "Effect 2F"},
    {0x10, 0x30, 0x0008, "New game"},
    {0x10, 0x31, 0x0008, "Extra life"},
    {0x10, 0x32, 0x0008, "Effect 32"},
    {0x10, 0x33, 0x0008, "Shield"},
    {0x10, 0x34, 0x0008, "Effect 34"},
    {0x10, 0x35, 0x0008, "Effect 35"},
    {0x10, 0x36, 0x0008, "Effect 36"},
    {0x10, 0x37, 0x0008, "Coin"},
    {0x10, 0x38, 0x0008, "Effect 38"},
    {0x10, 0x39, 0x0008, "Effect 39"},
    {0x10, 0x3A, 0x0008, "Effect 3A"},
    {0x10, 0x3B, 0x0008, "Effect 3B"},
    {0x10, 0x3C, 0x0008, "Effect 3C"},
    {0x10, 0x3D, 0x0008, "Effect 3D"},
    {0x10, 0x3E, 0x0008, "Effect 3E"},
    {0x10, 0x3F, 0x0008, "Effect 3F"},
    {0x10, 0x40, 0x0008, "Splash"},
    {0x10, 0x41, 0x0008, "Ricochet"},
    {0x10, 0x42, 0x0008, "Jump"},
    {0x10, 0x43, 0x0008, "Landing"},
    {0x10, 0x44, 0x0008, "Crash"},
    {0x10, 0x45, 0x0008, "Siren"},
    {0x10, 0x46, 0x0008, "Thunder"},
    {0x10, 0x47, 0x0008, "Clap"},
    {0x10, 0x48, 0x0008, "Noise burst"},
    {0x10, 0x49, 0x0008, "Effect 49"},
    {0x10, 0x4A, 0x0008, "Effect 4A"},
    {0x10, 0x4B, 0x0008, "Effect 4B"},
    {0x10, 0x4C, 0x0008, "Effect 4C"},
    {0x10, 0x4D, 0x0008, "Effect 4D"},
    {0x10, 0x4E, 0x0008, "Effect 4E"},
    {0x10, 0x4F, 0x0008, "Effect 4F"},
    {0x10, 0x50, 0x0008, "Effect 50"},
    {0x10, 0x51, 0x0008, "Effect 51"},
    {0x10, 0x52, 0x0008, "Effect 52"},
    {0x10, 0x53, 0x0008, "Effect 53"},
    {0x10, 0x54, 0x0008, "Effect 54"},
    {0x10, 0x55, 0x0008, "Effect 55"},
    {0x10, 0x56, 0x0008, "Effect 56"},
    {0x10, 0x57, 0x0008, "Effect 57"},
    {0x10, 0x58, 0x0008, "Effect 58"},
    {0x10, 0x59, 0x0008, "Effect 59"},
    {0x10, 0x5A, 0x0008, "Effect 5A"},
    {0x10, 0x5B, 0x0008, "Effect 5B"},
    {0x10, 0x5C, 0x0008, "Effect 5C"},
    {0x10, 0x5D, 0x0008, "Effect 5D"},
    {0x10, 0x5E, 0x0008, "Effect 5E"},
    {0x10, 0x5F, 0x0008, "Effect 5F"},
    {0x10, 0x60, 0x0008, "Effect 60"},
    {0x10, 0x61, 0x0008, "Effect 61"},
    {0x10, 0x62, 0x0008, "Effect 62"},
    {0x10, 0x63, 0x0008, "Effect 63"},
    {0x10, 0x64, 0x0008, "Effect 64"},
    {0x10, 0x65, 0x0008, "Effect 65"},
    {0x10, 0x66, 0x0008, "Effect 66"},
    {0x10, 0x67, 0x0008, "Effect 67"},
    {0x10, 0x68, 0x0008, "Effect 68"},
    {0x10, 0x69, 0x0008, "Effect 69"},
    {0x10, 0x6A, 0x0008, "Effect 6A"},
    {0x10, 0x6B, 0x0008, "Effect 6B"},
    {0x10, 0x6C, 0x0008, "Effect 6C"},
    {0x10, 0x6D, 0x0008, "Effect 6D"},
    {0x10, 0x6E, 0x0008, "Effect 6E"},
    {0x10, 0x6F, 0x0008, "Effect 6F"},
    {0x10, 0x70, 0x0008, "Effect 70"},
    {0x10, 0x71, 0x0008, "Effect 71"},
    {0x10, 0x72, 0x0008, "Effect 72"},
    {0x10, 0x73, 0x0008, "Effect 73"},
    {0x10, 0x74, 0x0008, "Effect 74"},
    {0x10, 0x75, 0x0008, "Effect 75"},
    {0x10, 0x76, 0x0008, "Effect 76"},
    {0x10, 0x77, 0x0008, "Effect 77"},
    {0x10, 0x78, 0x0008, "Effect 78"},
    {0x10, 0x79, 0x0008, "Effect 79"},
    {0x10, 0x7A, 0x0008, "Effect 7A"},
    {0x10, 0x7B, 0x0008, "Effect 7B"},
    {0x10, 0x7C, 0x0008, "Effect 7C"},
    {0x10, 0x7D, 0x0008, "Effect 7D"},
    {0x10, 0x7E, 0x0008, "Effect 7E"},
    {0x10, 0x7F, 0x0008, "Effect 7F"},
    {0x10, 0x80, 0x0008, "Effect 80"},
    {0x10, 0x81, 0x0008, "Effect 81"},
    {0x10, 0x82, 0x0008, "Effect 82"},
    {0x10, 0x83, 0x0008, "Effect 83"},
    {0x10, 0x84, 0x0008, "Effect 84"},
    {0x10, 0x85, 0x0008, "Effect 85"},
    {0x10, 0x86, 0x0008, "Effect 86"},
    {0x10, 0x87, 0x0008, "Effect 87"},
    {0x10, 0x88, 0x0008, "Effect 88"},
    {0x10, 0x89, 0x0008, "Effect 89"},
    {0x10, 0x8A, 0x0008, "Effect 8A"},
    {0x10, 0x8B, 0x0008, "Effect 8B"},
    {0x10, 0x8C, 0x0008, "Shot"},
    {0x10, 0x8D, 0x0008, "Double shot"},
    {0x10, 0x8E, 0x0008, "Heavy shot"},
    {0x10, 0x8F, 0x0008, "Effect 8F"},
    {0x10, 0x90, 0x0008, "Effect 90"},
    {0x10, 0x91, 0x0008, "Effect 91"},
    {0x10, 0x92, 0x0008, "Effect 92"},
    {0x10, 0x93, 0x0008, "Effect 93"},
    {0x10, 0x94, 0x0008, "Effect 94"},
    {0x10, 0x95, 0x0008, "Effect 95"},
    {0x10, 0x96, 0x0008, "Effect 96"},
    {0x10, 0x97, 0x0008, "Effect 97"},
    {0x10, 0x98, 0x0008, "Effect 98"},
    {0x10, 0x99, 0x0008, "Effect 99"},
    {0x10, 0x9A, 0x0008, "Effect 9A"},
    {0x10, 0x9B, 0x0008, "Effect 9B"},
    {0x10, 0x9C, 0x0008, "Effect 9C"},
    {0x10, 0x9D, 0x0008, "Effect 9D"},
    {0x10, 0x9E, 0x0008, "Effect 9E"},
    {0x10, 0x9F, 0x0008, "Effect 9F"},
    {0x10, 0xA0, 0x0008, "Effect A0"},
    {0x10, 0xA1, 0x0008, "Effect A1"},
    {0x10, 0xA2, 0x0008, "Effect A2"},
    {0x10, 0xA3, 0x0008, "Effect A3"},
    {0x10, 0xA4, 0x0008, "Effect A4"},
    {0x10, 0xA5, 0x0008, "Effect A5"},
    {0x10, 0xA6, 0x0008, "Effect A6"},
    {0x10, 0xA7, 0x0008, "Effect A7"},
    {0x10, 0xA8, 0x0008, "Effect A8"},
    {0x10, 0xA9, 0x0008, "Effect A9"},
    {0x10, 0xAA, 0x0008, "Effect AA"},
    {0x10, 0xAB, 0x0008, "Effect AB"},
    {0x10, 0xAC, 0x0008, "Effect AC"},
    {0x10, 0xAD, 0x0008, "Effect AD"},
    {0x10, 0xAE, 0x0008, "Effect AE"},
    {0x10, 0xAF, 0x0008, "Effect AF"},
    {0x10, 0xB0, 0x0008, "Effect B0"},
    {0x10, 0xB1, 0x0008, "Effect B1"},
    {0x10, 0xB2, 0x0008, "Effect B2"},
    {0x10, 0xB3, 0x0008, "Effect B3"},
    {0x10, 0xB4, 0x0008, "Effect B4"},
    {0x10, 0xB5, 0x0008, "Effect B5"},
    {0x10, 0xB6, 0x0008, "Effect B6"},
    {0x10, 0xB7, 0x0008, "Effect B7"},
    {0x10, 0xB8, 0x0008, "Effect B8"},
    {0x10, 0xB9, 0x0008, "Effect B9"},
    {0x10, 0xBA, 0x0008, "Effect BA"},
    {0x10, 0xBB, 0x0008, "Effect BB"},
    {0x10, 0xBC, 0x0008, "Effect BC"},
    {0x10, 0xBD, 0x0008, "Effect BD"},
    {0x10, 0xBE, 0x0008, "Effect BE"},
    {0x10, 0xBF, 0x0008, "Effect BF"},
    {0x10, 0xC0, 0x0008, "Effect C0"},
    {0x10, 0xC1, 0x0008, "Effect C1"},
    {0x10, 0xC2, 0x0008, "Effect C2"},
    {0x10, 0xC3, 0x0008, "Effect C3"},
    {0x10, 0xC4, 0x0008, "Effect C4"},
    {0x10, 0xC5, 0x0008, "Effect C5"},
    {0x10, 0xC6, 0x0008, "Effect C6"},
    {0x10, 0xC7, 0x0008, "Effect C7"},
    {0x10, 0xC8, 0x0008, "Effect C8"},
    {0x10, 0xC9, 0x0008, "Effect C9"},
    {0x10, 0xCA, 0x0008, "Effect CA"},
    {0x10, 0xCB, 0x0008, "Effect CB"},
    {0x10, 0xCC, 0x0008, "Effect CC"},
    {0x10, 0xCD, 0x0008, "Effect CD"},
    {0x10, 0xCE, 0x0008, "Effect CE"},
    {0x10, 0xCF, 0x0008, "Effect CF"},
    {0x10, 0xD0, 0x0008, "Effect D0"},
    {0x10, 0xD1, 0x0008, "Effect D1"},
    {0x10, 0xD2, 0x0008, "Effect D2"},
    {0x10, 0xD3, 0x0008, "Effect D3"},
    {0x10, 0xD4, 0x0008, "Effect D4"},
    {0x10, 0xD5, 0x0008, "Effect D5"},
    {0x10, 0xD6, 0x0008, "Effect D6"},
    {0x10, 0xD7, 0x0008, "Effect D7"},
    {0x10, 0xD8, 0x0008, "Effect D8"},
    {0x11, 0x40, 0x000E, "Mission complete"},
    {0x11, 0x41, 0x000E, "Get ready"},
    {0x11, 0x42, 0x000E, "Warning voice"},
    {0x11, 0x43, 0x000E, "Bomb voice"},
    {0x11, 0x44, 0x000E, "Weapon voice"},
    {0x11, 0x45, 0x000E, "Well done"},
    {0x11, 0x46, 0x000E, "Game over voice"},
    {0x11, 0x47, 0x000E, "Continue voice"},
    {0x11, 0x48, 0x000E, "Boss approaching"},
    {0x11, 0x49, 0x000E, "Extra life voice"},
    {0x11, 0x4A, 0x000E, "Scream"},
    {0x11, 0x4B, 0x000E, "Go"},
    {0x11, 0x4C, 0x000E, "Help"},
    {0x11, 0x4D, 0x000E, "Mission start voice"},
    {0x11, 0x4E, 0x000E, "Reload"},
    {0x11, 0x4F, 0x000E, "Thank you"},
    {0x11, 0x50, 0x000E, "Take cover"},
    {0x11, 0x51, 0x000E, "Move out"},
    {0x11, 0x52, 0x000E, "Voice 52"},
    {0x11, 0x53, 0x000E, "Voice 53"},
    {0x11, 0x54, 0x000E, "Voice 54"},
    {0x11, 0x55, 0x000E, "Voice 55"},
    {0x11, 0x56, 0x000E, "Voice 56"},
    {0x11, 0x57, 0x000E, "Voice 57"},
    {0x11, 0x58, 0x000E, "Voice 58"},
    {0x11, 0x59, 0x000E, "Voice 59"},
    {0x11, 0x5A, 0x000E, "Voice 5A"},
    {0x11, 0x5B, 0x000E, "Voice 5B"},
    {0x11, 0x5C, 0x000E, "Voice 5C"},
    {0x11, 0x5D, 0x000E, "Voice 5D"},
    {0x11, 0x5E, 0x000E, "Voice 5E"},
    {0x11, 0x5F, 0x000E, "Voice 5F"},
    {0x11, 0x60, 0x000E, "Voice 60"},
    {0x11, 0x61, 0x000E, "Voice 61"},
    {0x11, 0x62, 0x000E, "Voice 62"},
    {0x11, 0x63, 0x000E, "Voice 63"},
    {0x11, 0x64, 0x000E, "Voice 64"},
    {0x11, 0x65, 0x000E, "Voice 65"},
    {0x11, 0x66, 0x000E, "Voice 66"},
    {0x11, 0x67, 0x000E, "Voice 67"},
    {0x11, 0x68, 0x000E, "Voice 68"},
    {0x11, 0x69, 0x000E, "Voice 69"},
    {0x11, 0x6A, 0x000E, "Voice 6A"},
    {0x11, 0x6B, 0x000E, "Voice 6B"},
    {0x11, 0x6C, 0x000E, "Voice 6C"},
    {0x11, 0x6D, 0x000E, "Voice 6D"},
    {0x11, 0x6E, 0x000E, "Voice 6E"},
    {0x11, 0x6F, 0x000E, "Voice 6F"},
    {0x11, 0x70, 0x000E, "Voice 70"},
    {0x11, 0x71, 0x000E, "Voice 71"},
    {0x11, 0x72, 0x000E, "Voice 72"},
    {0x11, 0x73, 0x000E, "Voice 73"},
    {0x11, 0x74, 0x000E, "Voice 74"},
    {0x11, 0x75, 0x000E, "Voice 75"},
    {0x11, 0x76, 0x000E, "Voice 76"},
    {0x11, 0x77, 0x000E, "Voice 77"},
    {0x11, 0x78, 0x000E, "Voice 78"},
    {0x11, 0x79, 0x000E, "Voice 79"},
    {0x11, 0x7A, 0x000E, "Voice 7A"},
    {0x11, 0x7B, 0x000E, "Voice 7B"},
    {0x11, 0x7C, 0x000E, "Voice 7C"},
};

namespace {

// The three mode bytes, in tab order. A mode's index here is its tab number (0, 1, 2) and the
// first index of the UserSounds arrays.
constexpr uint8_t CLASSIC_MODES[3] = {0x00, 0x10, 0x11};
// The bytes queued to stop the sound when the game profile gives no stop sequence. They are also
// sent ahead of every sound played with SND_ACCEPT.
constexpr uint8_t CLASSIC_STOP[3] = {0x03, 0x03, 0x06};
// Indexed by a rumble choice from 0 to 3. The value 255 stands for no choice; it is never written
// to the file and shows as "-".
constexpr const char* VIB_NAME[4] = {"off", "light", "medium", "strong"};
// The names and choices of 800 sounds fit in far less.
constexpr size_t MAX_FILE = 1u << 20;
// How far sounds_frame advances the sound on each call.
constexpr int64_t FRAME_CYCLES = 202752;
// 50 ms. sounds_text drops any text that arrives this soon after a rename starts; it does not hold
// it for later.
constexpr uint64_t TYPE_DELAY_NS = 50000000ull;

// The player's names and rumble choices per (mode, command).
struct UserSounds {
    // An empty string means the player gave no name, and the built-in or generic name is shown.
    std::string name[3][256];
    // Holds 0-3, or 255 for no choice; sounds_init sets every entry to 255.
    uint8_t rumble[3][256];
};

// The menu state, shared by every function below: open flag, tab, selections, pending bytes,
// snapshot and the Recent list.
SoundTestState st;
UserSounds u;
// When null, SND_RENAME does nothing and no text input is started or stopped.
SDL_Window* text_window = nullptr;
// When empty, nothing is read or saved. It is cleared when the file exists but cannot be read, so
// the unread file is never overwritten.
std::string file_path;

// Returns 0-2 for a known mode byte, else -1. Callers that index arrays with the result must check
// it, or already know the mode is one of the three.
int mode_index(uint8_t mode) {
    for (int i = 0; i < 3; ++i)
        if (CLASSIC_MODES[i] == mode) return i;
    return -1;
}

// Accepts both cases, so "1a24" and "1A24" name the same sound.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}


// The entries of a tab; for the Recent tab, the pairs.

void queue(const uint8_t* bytes, int n) {
    // Replaces anything still pending, not appending to it, and keeps at most the first 16 bytes.
    st.pending_count = 0;
    for (int i = 0; i < n && i < 16; ++i) st.pending[st.pending_count++] = bytes[i];
}

// Uses the profile's sequence only when it is non-null and its length is positive, capped at 16
// bytes; otherwise it uses the three fallback bytes.
void queue_stop() {
    if (game_profile.stop_sequence && game_profile.stop_sequence_length > 0)
        queue(game_profile.stop_sequence, std::min(game_profile.stop_sequence_length, 16));
    else
        queue(CLASSIC_STOP, 3);
}

// Text input is stopped only if a rename was active. The flag is cleared either way.
void stop_editing() {
    if (st.editing && text_window) SDL_StopTextInput(text_window);
    st.editing = 0;
}

// A missing file leaves the defaults and keeps the path, so the first save creates the file.
void read_file() {
    std::string text, error;
    const int read = text_read_file(file_path.c_str(), MAX_FILE, text, error);
    if (read == TEXT_MISSING) return;
    if (read != TEXT_READ) {
        // Never replaced by a file of this run's choices alone.
        std::fprintf(stderr, "%s: %s; the sound names are not read and not kept\n", file_path.c_str(),
                     error.c_str());
        file_path.clear();
        return;
    }
    // Merges onto the state sounds_init has just reset.
    sounds_parse(text);
}

}  // namespace

// A linear search of the table; the first matching entry wins. It returns null for a pair that is
// not listed.
const TarnSound* sounds_find(uint8_t mode, uint8_t command) {
    for (const TarnSound& s : TARN_SOUNDS)
        if (s.mode == mode && s.command == command) return &s;
    return nullptr;
}

// Tab 3 copies the Recent list, newest first. Tabs 0-2 keep the table entries whose mode has that
// index, in table order. Any other tab, or a capacity of 0, yields 0 entries.
int sounds_list(int tab, SoundPair* out, int capacity) {
    int n = 0;
    if (tab == 3) {
        for (int i = 0; i < st.recent_count && n < capacity; ++i) out[n++] = st.recent[i];
        return n;
    }
    for (const TarnSound& s : TARN_SOUNDS)
        if (mode_index(s.mode) == tab && n < capacity) out[n++] = {s.mode, s.command};
    return n;
}

const SoundTestState& sounds_state() { return st; }

// Any value outside 0-3, including 255, gives "-".
const char* sounds_rumble_name(int choice) { return choice >= 0 && choice <= 3 ? VIB_NAME[choice] : "-"; }

// Reads an INI text with [names]/[nombres] and [rumble]/[vibracion] sections. Entries before any
// section, or under another one, are ignored. Each key is four hex digits: a mode byte, then a
// command. For example, "1024=Laser" gives mode 0x10 (index 1) and command 0x24 (36). Later lines
// override earlier ones, and nothing is cleared first.
void sounds_parse(std::string_view text) {
    int section = 0;  // 1 names, 2 rumble
    TextLines lines{text};
    std::string_view line, key, value;
    while (text_next_line(lines, line)) {
        // Damaged lines are skipped without ending the section.
        if (text_line_damaged(line)) continue;
        const IniLine kind = text_ini_line(line, key, value);
        if (kind == IniLine::section) {
            section = key == "names" || key == "nombres" ? 1 : key == "rumble" || key == "vibracion" ? 2 : 0;
            continue;
        }
        // Any key that is not exactly four characters is skipped, so "124" or "01024" is ignored.
        if (kind != IniLine::entry || key.size() != 4) continue;
        int d[4];
        for (int i = 0; i < 4; ++i) d[i] = hex_digit(key[i]);
        if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) continue;
        const int m = mode_index(static_cast<uint8_t>(d[0] * 16 + d[1]));
        // A mode byte that is not one of the three, such as "2024", is dropped.
        if (m < 0) continue;
        const int command = d[2] * 16 + d[3];
        if (section == 1) {
            // Cut to the editor's length, never inside a character.
            const std::string_view name = text_cut_utf8(text_unquote(value), SOUNDS_NAME_MAX);
            // An empty name leaves any name already set; it does not erase it.
            if (!name.empty()) u.name[m][command] = std::string(name);
        } else if (section == 2) {
            // English and Spanish words, matched exactly and with case. An unknown word leaves the
            // choice unchanged.
            const struct {
                const char* word;
                uint8_t v;
            } words[] = {{"off", 0},    {"no", 0},    {"light", 1},  {"leve", 1},
                         {"medium", 2}, {"media", 2}, {"strong", 3}, {"fuerte", 3}};
            for (const auto& w : words)
                if (value == w.word) u.rumble[m][command] = w.v;
        }
    }
}

// Rebuilds the whole file from the state in memory. Only non-empty names and rumble choices 0-3
// get a line, so resetting a sound removes its line. Keys are written in upper-case hex. An empty
// path returns without writing.
void sounds_save() {
    if (file_path.empty()) return;
    std::string text = "; Tarnhelm sound names and rumble (written by the sound menu).\n"
                       "; Key: the sound driver's mode and command, in hexadecimal.\n\n[names]\n";
    char line[64];
    for (int m = 0; m < 3; ++m)
        for (int c = 0; c < 256; ++c)
            if (!u.name[m][c].empty()) {
                // Four hex digits and "=" fit well within the buffer.
                std::snprintf(line, sizeof line, "%02X%02X=", CLASSIC_MODES[m], c);
                text += line + text_quote(u.name[m][c]) + "\n";
            }
    text += "\n; rumble: off, light, medium or strong\n[rumble]\n";
    for (int m = 0; m < 3; ++m)
        for (int c = 0; c < 256; ++c)
            if (u.rumble[m][c] <= 3) {
                // The longest line, with "medium" or "strong", still fits in 64 bytes.
                std::snprintf(line, sizeof line, "%02X%02X=%s\n", CLASSIC_MODES[m], c, VIB_NAME[u.rumble[m][c]]);
                text += line;
            }
    // A file that cannot be written loses the change on disk only; the
    // player is told.
    if (write_file_atomic(file_path.c_str(), text) != 0) {
        std::fprintf(stderr, "Could not save the sound names: %s\n", file_path.c_str());
        fe_notify("%s", tr("Could not save the sound names"));
    }
}

// The window is kept for text input. A null path means no file is read or saved for the whole run.
void sounds_init(SDL_Window* window, const char* path) {
    text_window = window;
    file_path = path ? path : "";
    for (auto& m : u.name)
        for (auto& n : m) n.clear();
    // 255 in every byte marks every sound as having no rumble choice.
    std::memset(u.rumble, 255, sizeof u.rumble);
    if (!file_path.empty()) read_file();
}

// If the snapshot cannot be taken, the menu stays closed and nothing else changes. Otherwise the
// pending mode byte is set aside for sounds_close, and the stop sequence is queued so the game's
// sound ends.
void sounds_show() {
    if (st.open) return;
    st.snapshot = vx_state_save(&st.snapshot_size);
    if (!st.snapshot) return;
    st.open = 1;
    // The sounds played here are not the game's: nothing that listens to
    // the game (the rumble, the recent list) hears them.
    vx_sound_listeners_hold();
    st.playing = 0;
    st.saved_mode = st.last_mode;
    queue_stop();
}

// Ends any rename, then loads the snapshot before releasing the listeners, so the restored machine
// is what they hear next. The pending mode byte set aside at opening is put back. The snapshot
// buffer is released with free.
void sounds_close() {
    if (!st.open) return;
    stop_editing();
    st.open = 0;
    st.playing = 0;
    st.pending_count = 0;
    vx_state_load(st.snapshot, st.snapshot_size);
    vx_sound_listeners_release();
    st.last_mode = st.saved_mode;
    std::free(st.snapshot);
    st.snapshot = nullptr;
    st.snapshot_size = 0;
}

int sounds_open() { return st.open; }
int sounds_editing() { return st.editing; }
int sounds_tab() { return st.tab; }
int sounds_recent_count() { return st.recent_count; }

// Sends one byte per frame. A play from SND_ACCEPT queues five bytes, so the sound's command
// reaches the driver on the fifth frame.
void sounds_frame() {
    if (!st.open) return;
    if (st.pending_count > 0) {
        vx_sound_only_command(st.pending[0]);
        std::memmove(st.pending, st.pending + 1, static_cast<size_t>(--st.pending_count));
    }
    vx_sound_only_advance(FRAME_CYCLES);
}

// Runs n frames and gathers every audio sample they produce, reading blocks of up to 2048 stereo
// frames, two samples each. It returns the mean absolute deviation from the samples' mean. For
// example, the samples 10 and -10 have mean 0 and give (10 + 10) / 2 = 10. No samples give 0.
double sounds_energy(int n) {
    std::string samples;
    std::vector<int16_t> all;
    int16_t block[2 * 2048];
    for (int i = 0; i < n; ++i) {
        sounds_frame();
        size_t got;
        while ((got = vx_audio_read(block, 2048)) > 0) all.insert(all.end(), block, block + got * 2);
    }
    if (all.empty()) return 0;
    double mean = 0;
    for (int16_t v : all) mean += v;
    mean /= double(all.size());
    double dev = 0;
    for (int16_t v : all) dev += v > mean ? v - mean : mean - v;
    return dev / double(all.size());
}

// last_mode holds a mode byte that is waiting for its command, or -1. A byte of 0x20 or above
// after a mode byte is taken as the command. It is recorded only while the menu is closed. A
// command byte is consumed whether or not it is recorded.
void sounds_observe(uint8_t byte) {
    // The driver takes a mode byte, then the command.
    if (st.last_mode >= 0 && byte >= 0x20) {
        if (!st.open) {
            const SoundPair pair{static_cast<uint8_t>(st.last_mode), byte};
            // Moves the pair to the front. A pair already in the list keeps its one entry: [A,B,C]
            // seen B gives [B,A,C]. A new pair grows the list. When the list is full, a new pair
            // overwrites the last entry.
            int at = st.recent_count < SOUNDS_RECENT ? st.recent_count : SOUNDS_RECENT - 1;
            for (int i = 0; i < st.recent_count; ++i)
                if (st.recent[i].mode == pair.mode && st.recent[i].command == pair.command) at = i;
            if (at == st.recent_count) ++st.recent_count;
            std::memmove(st.recent + 1, st.recent, sizeof(SoundPair) * static_cast<size_t>(at));
            st.recent[0] = pair;
        }
        st.last_mode = -1;
        return;
    }
    // Any other byte starts a new pair only if it is one of the three mode bytes; otherwise it
    // clears the pending mode.
    st.last_mode = mode_index(byte) >= 0 ? byte : -1;
}

// Clamps the stored selection when the tab's list has shrunk, for example the Recent list, and
// writes the clamped index back. An empty tab returns 0 and leaves out unchanged.
int sounds_selected(SoundPair& out) {
    SoundPair items[256];
    const int n = sounds_list(st.tab, items, 256);
    if (n == 0) return 0;
    if (st.selection[st.tab] >= n) st.selection[st.tab] = n - 1;
    out = items[st.selection[st.tab]];
    return 1;
}

// An unknown mode gives 255 (no choice), the same as an unset entry.
int sounds_rumble(uint8_t mode, uint8_t command) {
    const int m = mode_index(mode);
    return m < 0 ? 255 : u.rumble[m][command];
}

// For a table name made of a word and two hex digits, only the word is translated. For example,
// "Track 2A" is 8 characters, the 6 of "Track " plus 2, so it becomes tr("Track") + " 2A". The
// result may sit in a static buffer that the next call overwrites.
const char* sounds_builtin_name(const char* name) {
    static char buffer[40];
    for (const char* word : {"Track ", "Effect ", "Voice "}) {
        const size_t n = std::strlen(word);
        if (std::strncmp(name, word, n) == 0 && std::strlen(name) == n + 2) {
            std::string w(word, n - 1);
            std::snprintf(buffer, sizeof buffer, "%s %s", tr(w.c_str()), name + n);
            return buffer;
        }
    }
    return tr(name);
}

// The player's name comes first, then the table name, then a generic word with the command in hex.
// An unknown mode falls back to the "Effect" word. The pointer is valid only until the name or the
// buffer changes.
const char* sounds_name(uint8_t mode, uint8_t command) {
    const int m = mode_index(mode);
    if (m >= 0 && !u.name[m][command].empty()) return u.name[m][command].c_str();
    if (const TarnSound* s = sounds_find(mode, command)) return sounds_builtin_name(s->name);
    static char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s %02X", tr(m == 0 ? "Track" : m == 2 ? "Voice" : "Effect"), command);
    return buffer;
}

// Any command that is not handled below closes the menu.
void sounds_navigate(int command) {
    if (!st.open) return;
    SoundPair items[256];
    const int n = sounds_list(st.tab, items, 256);
    SoundPair pair{};
    switch (command) {
    case SND_UP:
        // The selection is clamped before wrapping. For example, with n = 5 and selection 0,
        // SND_UP gives (0 + 4) % 5 = 4.
        if (n) st.selection[st.tab] = (std::min(st.selection[st.tab], n - 1) + n - 1) % n;
        break;
    case SND_DOWN:
        if (n) st.selection[st.tab] = (std::min(st.selection[st.tab], n - 1) + 1) % n;
        break;
    case SND_LEFT:
    // Four tabs, so adding 3 steps back one: tab 0 becomes tab 3, the Recent tab.
    case SND_PREVIOUS_TAB: st.tab = (st.tab + 3) % 4; break;
    case SND_RIGHT:
    case SND_NEXT_TAB: st.tab = (st.tab + 1) % 4; break;
    case SND_ACCEPT:
        if (sounds_selected(pair)) {
            // Stops whatever plays first, then sends the mode byte and command.
            const uint8_t bytes[5] = {CLASSIC_STOP[0], CLASSIC_STOP[1], CLASSIC_STOP[2], pair.mode, pair.command};
            queue(bytes, 5);
            st.playing = 1;
            st.playing_sound = pair;
            st.playing_since = SDL_GetTicksNS();
        }
        break;
    case SND_CLEAR:
        queue(CLASSIC_STOP, 3);
        st.playing = 0;
        break;
    case SND_RENAME:
        // Starts the edit with the name now shown, which may be the player's, the translated
        // built-in or the generic one.
        if (sounds_selected(pair) && text_window) {
            std::snprintf(st.edit, sizeof st.edit, "%s", sounds_name(pair.mode, pair.command));
            st.editing = 1;
            st.type_after = SDL_GetTicksNS() + TYPE_DELAY_NS;
            SDL_StartTextInput(text_window);
        }
        break;
    case SND_RUMBLE:
        // Music sounds (mode 0x00) get no rumble choice.
        if (sounds_selected(pair) && pair.mode != 0x00) {
            uint8_t& r = u.rumble[mode_index(pair.mode)][pair.command];
            // Cycles 255 → 0 → 1 → 2 → 3 → 255, and each change is saved at once.
            r = r == 255 ? 0 : r >= 3 ? 255 : static_cast<uint8_t>(r + 1);
            sounds_save();
        }
        break;
    default: sounds_close(); break;
    }
}

// Only printable ASCII is kept, so bytes of other UTF-8 characters are dropped. Input stops at
// SOUNDS_NAME_MAX bytes.
void sounds_text(const char* text) {
    if (!st.editing || SDL_GetTicksNS() < st.type_after) return;
    size_t len = std::strlen(st.edit);
    for (const char* p = text; *p; ++p)
        if (*p >= 32 && *p <= 126 && len < SOUNDS_NAME_MAX) {
            st.edit[len++] = *p;
            st.edit[len] = 0;
        }
}

// Escape leaves the name unchanged. Enter stores the edit and saves, and either ends the rename.
void sounds_edit_key(int scancode) {
    if (!st.editing) return;
    if (scancode == SDL_SCANCODE_BACKSPACE) {
        const size_t len = std::strlen(st.edit);
        if (len) st.edit[len - 1] = 0;
    } else if (scancode == SDL_SCANCODE_ESCAPE) {
        stop_editing();
    } else if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) {
        SoundPair pair{};
        if (sounds_selected(pair)) {
            std::string& name = u.name[mode_index(pair.mode)][pair.command];
            name.clear();
            const TarnSound* s = sounds_find(pair.mode, pair.command);
            // Text equal to the table name, in raw or translated form, counts as no name. So
            // retyping the default, or clearing the field, removes the player's name and its line
            // in the file.
            const bool builtin = s && (!std::strcmp(st.edit, s->name) || !std::strcmp(st.edit, sounds_builtin_name(s->name)));
            if (st.edit[0] && !builtin) name = st.edit;
            sounds_save();
        }
        stop_editing();
    }
}

#include "features/rumble.h"

#include <SDL3/SDL.h>

#include <algorithm>

#include "board/sound.h"

RumbleSound rumble_recent[RUMBLE_RECENT_MAX];
int rumble_recent_count = 0;
uint8_t rumble_last_mode = RUMBLE_NO_MODE;

namespace {

// The sound board's modes: the command that selects a mode comes first, the
// sounds of that mode follow. Music never rumbles, effects follow the
// built-in table unless the player chose, voices only by the player's choice.
enum Kind { KIND_MUSIC, KIND_EFFECTS, KIND_VOICES };
struct Mode {
    uint8_t byte;
    Kind kind;
};
constexpr Mode CLASSIC_MODES[3] = {{0x00, KIND_MUSIC}, {0x10, KIND_EFFECTS}, {0x11, KIND_VOICES}};
constexpr uint8_t CLASSIC_STOP = 0x03;
// Commands below this one are control codes, not sounds.
constexpr uint8_t FIRST_SOUND = 0x20;

SDL_Gamepad* const* pads = nullptr;
int pad_count = 0;
RumbleChoices choices = nullptr;
int percent = 0;
const RumbleEffect* pending = nullptr;
uint64_t busy_until = 0;
uint16_t busy_low = 0;

int mode_index(uint8_t byte) {
    for (int i = 0; i < 3; ++i)
        if (CLASSIC_MODES[i].byte == byte) return i;
    return -1;
}

uint8_t stop_command() {
    return game_profile.stop_sequence && game_profile.stop_sequence_length > 0 ? game_profile.stop_sequence[0]
                                                                                : CLASSIC_STOP;
}

void remember(uint8_t mode, uint8_t command) {
    int at = 0;
    while (at < rumble_recent_count &&
           !(rumble_recent[at].mode == mode && rumble_recent[at].command == command))
        ++at;
    if (at == rumble_recent_count) {
        // New: the oldest drops out when the list is full.
        if (rumble_recent_count < RUMBLE_RECENT_MAX) ++rumble_recent_count;
        at = rumble_recent_count - 1;
    }
    for (int i = at; i > 0; --i) rumble_recent[i] = rumble_recent[i - 1];
    rumble_recent[0] = {mode, command};
}

const RumbleEffect* builtin(uint8_t command) {
    for (int i = 0; i < game_profile.rumble_count; ++i)
        if (game_profile.rumble[i].command == command) return &game_profile.rumble[i].effect;
    return nullptr;
}

}  // namespace

void rumble_reset() {
    pending = nullptr;
    busy_until = 0;
    busy_low = 0;
    rumble_last_mode = RUMBLE_NO_MODE;
    rumble_recent_count = 0;
}

void rumble_init(SDL_Gamepad* const* pad_array, int count) {
    pads = pad_array;
    pad_count = count;
    rumble_reset();
    vx_sound_listen(rumble_on_command);
}

void rumble_choices(RumbleChoices lookup) { choices = lookup; }

int rumble_builtin(uint8_t mode, uint8_t command) {
    const int i = mode_index(mode);
    return i >= 0 && CLASSIC_MODES[i].kind == KIND_EFFECTS && builtin(command) ? 1 : 0;
}

void rumble_strength(int p) { percent = std::clamp(p, 0, 100); }

void rumble_on_command(uint8_t c) {
    if (mode_index(c) >= 0) {
        rumble_last_mode = c;
        return;
    }
    if (c == stop_command()) {
        rumble_last_mode = RUMBLE_NO_MODE;
        return;
    }
    // The sound test holds the board's listeners while it plays, so only
    // the game's own sounds arrive here.
    if (c < FIRST_SOUND || rumble_last_mode == RUMBLE_NO_MODE) return;
    remember(rumble_last_mode, c);

    const int i = mode_index(rumble_last_mode);
    const Kind kind = CLASSIC_MODES[i].kind;
    if (kind == KIND_MUSIC) return;
    const int choice = choices ? choices(rumble_last_mode, c) : RUMBLE_AUTO;
    const RumbleEffect* effect = nullptr;
    if (choice == RUMBLE_AUTO) {
        if (kind == KIND_EFFECTS) effect = builtin(c);
    } else if (choice >= 1 && choice <= 3) {
        effect = &RUMBLE_LEVEL[choice];
    }
    if (!effect) return;
    // Within one frame the stronger low motor wins.
    if (pending && pending->low >= effect->low) return;
    pending = effect;
}

void rumble_frame() {
    if (!pending) return;
    const RumbleEffect effect = *pending;
    pending = nullptr;
    if (percent <= 0) return;
    const uint64_t now = SDL_GetTicksNS();
    // A stronger rumble still running is not cut short by a weaker one.
    if (now < busy_until && busy_low > effect.low) return;
    const auto scaled = [](uint16_t v) { return static_cast<Uint16>(uint32_t(v) * uint32_t(percent) / 100); };
    for (int i = 0; i < pad_count; ++i)
        if (pads && pads[i]) SDL_RumbleGamepad(pads[i], scaled(effect.low), scaled(effect.high), effect.ms);
    busy_until = now + uint64_t(effect.ms) * 1000000ull;
    busy_low = effect.low;
}

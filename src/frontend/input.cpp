/*
 * Turns keyboard and gamepad state into the board's player and control bytes, maps presses to menu
 * commands and shortcuts, and decides which gamepad plays for which player. Events between frames
 * set the `latched` flags through input_game_key and input_game_pad. input_frame then runs once
 * per frame: it ORs those flags with what is held now and clears them. Gamepads are placed by the
 * device GUIDs remembered in cfg.device, moving or closing one already there. `latched`,
 * `axis_down` and `auto_phase` are shared by all functions; input_reset clears them and
 * input_close also closes both gamepads.
 */
#include "frontend/input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>

#include "features/debug.h"
#include "features/events.h"
#include "features/modes.h"
#include "features/slots.h"
#include "frontend/frame_step.h"
#include "frontend/netplay.h"
#include "frontend/platform.h"
#include "frontend/record.h"
#include "frontend/screenshot.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/menu.h"
#include "ui/sounds.h"

namespace {

// Presses seen between two frames, so a tap shorter than a frame still
// reaches the game once: player 1's actions, then player 2's.
bool latched[2][ACTION_COUNT];
// Analogue inputs 26..35 of each slot past their press threshold; an input
// presses again only after coming back near the centre.
bool axis_down[2][PAD_INPUT_COUNT - PAD_LEFT_TRIGGER];
// Autofire phase of each player, in frames.
int auto_phase[2];

constexpr uint8_t PLAYER_BITS[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
// Values between 8000 and 16000 keep a direction's state as it was, so a stick wobbling near the
// threshold does not press repeatedly.
constexpr int AXIS_PRESS = 16000;    // beyond this the input is pressed
constexpr int AXIS_RELEASE = 7999;   // within this it may press again

// SDL's gamepad buttons and the menu command each one gives.
constexpr int PAD_BACK = SDL_GAMEPAD_BUTTON_BACK;
constexpr int PAD_START = SDL_GAMEPAD_BUTTON_START;
// Indexed by pad input number; Back and Start give no command here because input_pad_command
// treats them only as a pair.
constexpr int PAD_COMMAND[PAD_INPUT_COUNT] = {
    CMD_ACCEPT,       // south
    CMD_BACK,         // east
    CMD_SOUND_8,      // west
    CMD_CLEAR,        // north
    CMD_NONE,         // back (combination)
    CMD_BACK,         // guide
    CMD_NONE,         // start (combination)
    CMD_NONE,         CMD_NONE,  // stick clicks
    CMD_PREVIOUS_TAB, CMD_NEXT_TAB, CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT,
    CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE,
    CMD_NONE, CMD_NONE,                      // triggers
    CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT,   // left stick
    CMD_NONE, CMD_NONE, CMD_NONE, CMD_NONE,  // right stick
};

// Each axis as its negative and positive input (-1: none).
constexpr int AXIS_INPUT[SDL_GAMEPAD_AXIS_COUNT][2] = {{30, 31}, {28, 29}, {34, 35}, {32, 33}, {-1, 26}, {-1, 27}};

// Scancode 0 (an unbound key) and anything past the end of SDL's keyboard array count as not held.
bool key_down(int scancode) {
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    return scancode > 0 && scancode < count && keys[scancode];
}

// Input numbers are SDL's buttons first, then the two triggers, then the stick directions; a
// negative number is an unbound input and a missing gamepad holds nothing.
bool pad_held(SDL_Gamepad* pad, int input) {
    if (!pad || input < 0) return false;
    if (input < PAD_BUTTON_COUNT) return SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(input));
    if (input == PAD_LEFT_TRIGGER) return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > AXIS_PRESS;
    if (input == PAD_RIGHT_TRIGGER) return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > AXIS_PRESS;
    if (input < PAD_INPUT_COUNT) {
        // Stick directions: up, down, left, right of the left stick, then
        // of the right stick.
        const int d = input - PAD_STICK_FIRST;
        const SDL_GamepadAxis x = d < 4 ? SDL_GAMEPAD_AXIS_LEFTX : SDL_GAMEPAD_AXIS_RIGHTX;
        const SDL_GamepadAxis y = d < 4 ? SDL_GAMEPAD_AXIS_LEFTY : SDL_GAMEPAD_AXIS_RIGHTY;
        switch (d % 4) {
        // SDL's y axis is negative upwards, so up is a value below -16000.
        case 0: return SDL_GetGamepadAxis(pad, y) < -AXIS_PRESS;
        case 1: return SDL_GetGamepadAxis(pad, y) > AXIS_PRESS;
        case 2: return SDL_GetGamepadAxis(pad, x) < -AXIS_PRESS;
        default: return SDL_GetGamepadAxis(pad, x) > AXIS_PRESS;
        }
    }
    return false;
}

// Gives 0 or 1 for a gamepad opened for a player, or -1 for any other, so the events of unassigned
// gamepads are ignored.
int slot_of(SDL_JoystickID id) {
    for (int s = 0; s < 2; ++s)
        if (platform.pads[s] && SDL_GetGamepadID(platform.pads[s]) == id) return s;
    return -1;
}

void guid_text(SDL_GUID guid, char out[DEVICE_SIZE]) { SDL_GUIDToString(guid, out, DEVICE_SIZE); }

// Every action bound to this input latches, so one input bound to two actions presses both.
void latch_pad(int slot, int input) {
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (cfg.pad[slot][a] == input) latched[slot][a] = true;
}

void clear_axes(int slot) { std::memset(axis_down[slot], 0, sizeof axis_down[slot]); }

// Makes room in `slot` for a remembered gamepad: the one there moves to the
// other slot when that is free, else it is closed.
void displace(int slot) {
    const int other = 1 - slot;
    if (!platform.pads[other]) {
        platform.pads[other] = platform.pads[slot];
        // The moved gamepad keeps its direction states, so a stick held during the move does not
        // press again.
        std::memcpy(axis_down[other], axis_down[slot], sizeof axis_down[other]);
    } else {
        SDL_CloseGamepad(platform.pads[slot]);
    }
    platform.pads[slot] = nullptr;
    clear_axes(slot);
}

// A gamepad already open is left alone. Otherwise it goes to the first player who remembers its
// GUID, when that slot is free or holds a different device. If that slot holds another gamepad
// with the same GUID, the search goes on to the next player. Failing all that, it takes the first
// free slot.
void gamepad_added(SDL_JoystickID id) {
    if (slot_of(id) >= 0) return;
    char guid[DEVICE_SIZE];
    guid_text(SDL_GetGamepadGUIDForID(id), guid);
    int target = -1;
    for (int p = 0; p < 2 && target < 0; ++p) {
        if (!cfg.device[p][0] || std::strcmp(cfg.device[p], guid) != 0) continue;
        if (!platform.pads[p]) {
            target = p;
            break;
        }
        char there[DEVICE_SIZE];
        guid_text(SDL_GetGamepadGUIDForID(SDL_GetGamepadID(platform.pads[p])), there);
        if (std::strcmp(there, guid) != 0) {
            displace(p);
            target = p;
        }
    }
    if (target < 0) {
        if (!platform.pads[0])
            target = 0;
        else if (!platform.pads[1])
            target = 1;
        else
            return;  // both players have a gamepad
    }
    // When opening fails the slot is left empty.
    platform.pads[target] = SDL_OpenGamepad(id);
    if (!platform.pads[target]) return;
    clear_axes(target);
    fe_notify(tr("Gamepad %d: %s"), target + 1, SDL_GetGamepadName(platform.pads[target]));
    const int profile = config_profile_of(cfg, guid);
    // The profile is loaded only when it differs from the one the slot already uses.
    if (profile >= 0 && profile != cfg.profile[target]) {
        cfg.profile[target] = profile;
        config_profile_load(cfg, target);
    }
}

void gamepad_removed(SDL_JoystickID id) {
    for (int slot = 0; slot < 2; ++slot) {
        if (!platform.pads[slot] || SDL_GetGamepadID(platform.pads[slot]) != id) continue;
        // Its held inputs end here: sampling reads the open gamepads only.
        SDL_CloseGamepad(platform.pads[slot]);
        platform.pads[slot] = nullptr;
        clear_axes(slot);
        fe_notify(tr("Gamepad %d disconnected"), slot + 1);
    }
}

// These keys are fixed and do not follow the player's bindings.
int key_command(int k) {
    switch (k) {
    case SDL_SCANCODE_UP: return CMD_UP;
    case SDL_SCANCODE_DOWN: return CMD_DOWN;
    case SDL_SCANCODE_LEFT: return CMD_LEFT;
    case SDL_SCANCODE_RIGHT: return CMD_RIGHT;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_KP_ENTER: return CMD_ACCEPT;
    case SDL_SCANCODE_ESCAPE: return CMD_BACK;
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_DELETE: return CMD_CLEAR;
    case SDL_SCANCODE_Q:
    case SDL_SCANCODE_PAGEUP: return CMD_PREVIOUS_TAB;
    case SDL_SCANCODE_E:
    case SDL_SCANCODE_PAGEDOWN: return CMD_NEXT_TAB;
    case SDL_SCANCODE_R:
    case SDL_SCANCODE_F2: return CMD_SOUND_7;
    case SDL_SCANCODE_V: return CMD_SOUND_8;
    default: return CMD_NONE;
    }
}

// Unbound shortcuts hold 0, and the k > 0 test keeps them from ever matching. When two shortcuts
// share a key, the lower index wins.
int shortcut_of_key(int k) {
    for (int h = 0; h < HOTKEY_COUNT && k > 0; ++h)
        if (cfg.hotkey_keys[h] == k) return h;
    return -1;
}

// Unbound gamepad shortcuts hold -1, which the input >= 0 test excludes.
int shortcut_of_pad(int input) {
    for (int h = 0; h < HOTKEY_COUNT && input >= 0; ++h)
        if (cfg.hotkey_pads[h] == input) return h;
    return -1;
}

}  // namespace

// True when the event was a gamepad being added or removed and was handled here.
bool input_device_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_GAMEPAD_ADDED: gamepad_added(e.gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_REMOVED: gamepad_removed(e.gdevice.which); return true;
    default: return false;
    }
}

// Writes up to two presses and returns their count: one for a button, or one per side of an axis
// for a stick.
int input_pad_presses(const SDL_Event& e, PadPress out[2]) {
    if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        out[0] = PadPress{e.gbutton.which, e.gbutton.button};
        return 1;
    }
    if (e.type != SDL_EVENT_GAMEPAD_AXIS_MOTION) return 0;
    // Each player's gamepad keeps its own state per direction: a direction
    // presses once past the threshold and again only after coming back
    // near the centre, so a stick resting on the edge sends one press.
    const int slot = slot_of(e.gaxis.which);
    const int axis = e.gaxis.axis;
    if (slot < 0 || axis < 0 || axis >= SDL_GAMEPAD_AXIS_COUNT) return 0;
    int n = 0;
    for (int side = 0; side < 2; ++side) {
        // Triggers have only a positive side (-1 on the negative side).
        const int input = AXIS_INPUT[axis][side];
        if (input < 0) continue;
        bool& down = axis_down[slot][input - PAD_LEFT_TRIGGER];
        const int value = e.gaxis.value;
        const bool beyond = side == 0 ? value < -AXIS_PRESS : value > AXIS_PRESS;
        // Example: the left stick's y goes to 20000, which presses down. At 12000 it stays down
        // with no press. Only at 5000, inside ±7999, is it released, so a later push can press
        // again.
        if (beyond && !down) {
            down = true;
            out[n++] = PadPress{e.gaxis.which, input};
        } else if (down && value >= -AXIS_RELEASE && value <= AXIS_RELEASE) {
            down = false;
        }
    }
    return n;
}

int input_pad_player(uint32_t pad) { return slot_of(pad); }

// A key bound for both players latches for both; non-positive scancodes are unbound and ignored.
void input_latch_key(int scancode) {
    if (scancode <= 0) return;
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < ACTION_COUNT; ++a)
            if (cfg.keys[p][a] == scancode) latched[p][a] = true;
}

void input_latch_pad(uint32_t pad, int input) {
    const int slot = slot_of(pad);
    if (slot >= 0) latch_pad(slot, input);
}

int input_key_command(int scancode) { return key_command(scancode); }

// Back or Start alone gives no command. Pressing one while the other is held gives CMD_BACK,
// whichever came first.
int input_pad_command(uint32_t pad, int input) {
    if (input == PAD_BACK || input == PAD_START) {
        // Back with Start (either order) is the way back out, as Escape is.
        SDL_Gamepad* g = SDL_GetGamepadFromID(pad);
        const int other = input == PAD_BACK ? PAD_START : PAD_BACK;
        return g && SDL_GetGamepadButton(g, static_cast<SDL_GamepadButton>(other)) ? CMD_BACK : CMD_NONE;
    }
    return input >= 0 && input < PAD_INPUT_COUNT ? PAD_COMMAND[input] : CMD_NONE;
}

// Alt+Enter always toggles fullscreen, whatever the bindings. Only the screenshot and fullscreen
// shortcuts are reported; anything else gives -1.
int input_global_key(const SDL_KeyboardEvent& e) {
    if (e.scancode == SDL_SCANCODE_RETURN && (e.mod & SDL_KMOD_ALT)) return HK_FULLSCREEN;
    const int h = shortcut_of_key(e.scancode);
    return h == HK_SCREENSHOT || h == HK_FULLSCREEN ? h : -1;
}

int input_global_pad(int input) {
    const int h = shortcut_of_pad(input);
    return h == HK_SCREENSHOT || h == HK_FULLSCREEN ? h : -1;
}

void input_game_key(const SDL_KeyboardEvent& e) {
    const int k = e.scancode;
    // Key repeats neither latch nor trigger anything.
    if (!e.repeat) input_latch_key(k);
    if (e.repeat) return;
    const int shortcut = shortcut_of_key(k);
    // The debug keys get the first say, except for the debug panel shortcut, which must reach
    // input_hotkey to toggle the panel.
    if (shortcut != HK_DEBUG_PANEL) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key = e;
        if (const int answer = debug_key(event)) {
            // Pausing with step set lets frame_step run exactly one frame_play, which clears step
            // again, so the game advances one frame and stays paused.
            if (answer == 2) {
                platform.paused = true;
                platform.step = true;
            }
            cfg.debug = debug_enabled();
            return;
        }
    }
    if (shortcut >= 0) {
        input_hotkey(shortcut);
        return;
    }
    // Escape reaches the menu whatever the bindings say, unless it plays a
    // game control: a settings file without a menu key cannot lock the
    // player out.
    if (k == SDL_SCANCODE_ESCAPE) {
        bool control = false;
        for (int p = 0; p < 2; ++p)
            for (int a = 0; a < ACTION_COUNT; ++a) control = control || cfg.keys[p][a] == k;
        if (!control) menu_pause();
    }
}

void input_game_pad(uint32_t pad, int input) {
    // The latch comes first, so Back or Start bound as game controls still reach the game even
    // when the pair opens the menu.
    input_latch_pad(pad, input);
    if (input_pad_command(pad, input) == CMD_BACK && (input == PAD_BACK || input == PAD_START)) {
        menu_pause();
        return;
    }
    const int shortcut = shortcut_of_pad(input);
    if (shortcut >= 0) input_hotkey(shortcut);
}

// Fullscreen and screenshot work anywhere. The others are ignored while the menu or sound test is
// open, or when netplay refuses them.
void input_hotkey(int shortcut) {
    switch (shortcut) {
    case HK_FULLSCREEN:
        cfg.fullscreen = !cfg.fullscreen;
        platform_apply_video();
        return;
    case HK_SCREENSHOT: screenshot(); return;
    default: break;
    }
    if (menu_open() || sounds_open()) return;
    if (!netplay_allows_shortcut(shortcut)) return;
    switch (shortcut) {
    case HK_MENU: menu_pause(); break;
    case HK_PAUSE:
        platform.paused = !platform.paused;
        fe_notify("%s", tr(platform.paused ? "Paused" : "Resume"));
        break;
    case HK_QUICK_SAVE: fe_state_save(); break;
    case HK_QUICK_LOAD: fe_state_load(); break;
    case HK_SLOT_PREVIOUS: input_change_slot(-1); break;
    case HK_SLOT_NEXT: input_change_slot(+1); break;
    case HK_DEBUG_PANEL:
        debug_enable(!debug_enabled());
        cfg.debug = debug_enabled();
        break;
    case HK_DEVELOPER_MENU: fe_dev_menu(); break;
    case HK_RECORD: record_toggle(); break;
    default: break;  // fast forward and service are read while held
    }
}

// Slots wrap within 1..9: from 9 with d = +1, (9+1+8)%9 = 0, giving slot 1; from 1 with d = -1,
// (1-1+8)%9 = 8, giving slot 9.
void input_change_slot(int d) {
    cfg.slot = ((cfg.slot + d + 8) % 9 + 9) % 9 + 1;
    fe_notify(tr("Slot %d"), cfg.slot);
}

// Held when the key or the binding on either player's gamepad is held; an out-of-range shortcut is
// never held.
int input_hotkey_held(int shortcut) {
    if (shortcut < 0 || shortcut >= HOTKEY_COUNT) return 0;
    if (key_down(cfg.hotkey_keys[shortcut])) return 1;
    for (SDL_Gamepad* p : platform.pads)
        if (pad_held(p, cfg.hotkey_pads[shortcut])) return 1;
    return 0;
}

bool input_service_held() { return input_hotkey_held(HK_SERVICE) != 0; }
bool input_fast_forward_held() { return input_hotkey_held(HK_FAST_FORWARD) != 0; }

void input_frame(uint8_t player[2], uint8_t control[2]) {
    for (int p = 0; p < 2; ++p) {
        bool pressed[ACTION_COUNT];
        for (int a = 0; a < ACTION_COUNT; ++a) {
            pressed[a] = key_down(cfg.keys[p][a]) || pad_held(platform.pads[p], cfg.pad[p][a]) || latched[p][a];
            // Clearing the latch after reading makes a tap count for exactly one frame.
            latched[p][a] = false;
        }
        // The left stick always steers as well.
        if (SDL_Gamepad* pad = platform.pads[p]) {
            const int x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
            const int y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
            if (y < -AXIS_PRESS) pressed[ACT_UP] = true;
            if (y > AXIS_PRESS) pressed[ACT_DOWN] = true;
            if (x < -AXIS_PRESS) pressed[ACT_LEFT] = true;
            if (x > AXIS_PRESS) pressed[ACT_RIGHT] = true;
        }
        // Autofire: the auto action ("button") or A itself ("fire") fires
        // in bursts of half a period, starting with a shot.
        const int mode = cfg.autofire[p];
        // Example: with a period of 4, phases 0 and 1 fire and 2 and 3 do not, then it repeats.
        // Releasing resets the phase, so each new press starts with a shot.
        const int period = AUTO_PERIOD[std::clamp(cfg.autofire_per_second, 0, 2)];
        if ((mode == 1 && pressed[ACT_AUTO]) || (mode == 2 && pressed[ACT_A])) {
            const int phase = auto_phase[p]++;
            const bool shot = phase % period < period / 2;
            // In "button" mode a held A still fires continuously alongside the bursts.
            pressed[ACT_A] = shot || (mode == 1 && pressed[ACT_A]);
        } else {
            auto_phase[p] = 0;
        }
        uint8_t bits = 0;
        // Only the first eight actions become player bits; start and coin go to the control byte
        // as 0x01 and 0x04.
        for (int a = 0; a < 8; ++a)
            if (pressed[a]) bits |= PLAYER_BITS[a];
        // When both bits of the first pair are set, both are dropped; the same holds for the
        // second pair.
        if ((bits & 0x03) == 0x03) bits &= static_cast<uint8_t>(~0x03);
        if ((bits & 0x0C) == 0x0C) bits &= static_cast<uint8_t>(~0x0C);
        player[p] = bits;
        control[p] = static_cast<uint8_t>((pressed[ACT_START] ? 0x01 : 0) | (pressed[ACT_COIN] ? 0x04 : 0));
    }
}

// Gamepads stay open; only the latches, direction states and autofire phases are cleared.
void input_reset() {
    std::memset(latched, 0, sizeof latched);
    std::memset(axis_down, 0, sizeof axis_down);
    std::memset(auto_phase, 0, sizeof auto_phase);
}

void input_close() {
    for (SDL_Gamepad*& p : platform.pads) {
        if (p) SDL_CloseGamepad(p);
        p = nullptr;
    }
    input_reset();
}

#include "frontend/input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>

#include "features/actions.h"
#include "features/debug.h"
#include "ui/sounds.h"
#include "frontend/frame_step.h"
#include "frontend/frontend.h"
#include "frontend/record.h"
#include "frontend/screenshot.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "ui/tr.h"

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
constexpr int AXIS_PRESS = 16000;    // beyond this the input is pressed
constexpr int AXIS_RELEASE = 7999;   // within this it may press again

// SDL's gamepad buttons and the menu command each one gives.
constexpr int PAD_BACK = SDL_GAMEPAD_BUTTON_BACK;
constexpr int PAD_START = SDL_GAMEPAD_BUTTON_START;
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

bool key_down(int scancode) {
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    return scancode > 0 && scancode < count && keys[scancode];
}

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
        case 0: return SDL_GetGamepadAxis(pad, y) < -AXIS_PRESS;
        case 1: return SDL_GetGamepadAxis(pad, y) > AXIS_PRESS;
        case 2: return SDL_GetGamepadAxis(pad, x) < -AXIS_PRESS;
        default: return SDL_GetGamepadAxis(pad, x) > AXIS_PRESS;
        }
    }
    return false;
}

int slot_of(SDL_JoystickID id) {
    for (int s = 0; s < 2; ++s)
        if (pads[s] && SDL_GetGamepadID(pads[s]) == id) return s;
    return -1;
}

void guid_text(SDL_GUID guid, char out[DEVICE_SIZE]) { SDL_GUIDToString(guid, out, DEVICE_SIZE); }

void latch_pad(int slot, int input) {
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (cfg.pad[slot][a] == input) latched[slot][a] = true;
}

void clear_axes(int slot) { std::memset(axis_down[slot], 0, sizeof axis_down[slot]); }

// Makes room in `slot` for a remembered gamepad: the one there moves to the
// other slot when that is free, else it is closed.
void displace(int slot) {
    const int other = 1 - slot;
    if (!pads[other]) {
        pads[other] = pads[slot];
        std::memcpy(axis_down[other], axis_down[slot], sizeof axis_down[other]);
    } else {
        SDL_CloseGamepad(pads[slot]);
    }
    pads[slot] = nullptr;
    clear_axes(slot);
}

void gamepad_added(SDL_JoystickID id) {
    if (slot_of(id) >= 0) return;
    char guid[DEVICE_SIZE];
    guid_text(SDL_GetGamepadGUIDForID(id), guid);
    int target = -1;
    for (int p = 0; p < 2 && target < 0; ++p) {
        if (!cfg.device[p][0] || std::strcmp(cfg.device[p], guid) != 0) continue;
        if (!pads[p]) {
            target = p;
            break;
        }
        char there[DEVICE_SIZE];
        guid_text(SDL_GetGamepadGUIDForID(SDL_GetGamepadID(pads[p])), there);
        if (std::strcmp(there, guid) != 0) {
            displace(p);
            target = p;
        }
    }
    if (target < 0) {
        if (!pads[0])
            target = 0;
        else if (!pads[1])
            target = 1;
        else
            return;  // both players have a gamepad
    }
    pads[target] = SDL_OpenGamepad(id);
    if (!pads[target]) return;
    clear_axes(target);
    fe_notify(tr("Gamepad %d: %s"), target + 1, SDL_GetGamepadName(pads[target]));
    const int profile = config_profile_of(cfg, guid);
    if (profile >= 0 && profile != cfg.profile[target]) {
        cfg.profile[target] = profile;
        config_profile_load(cfg, target);
    }
}

void gamepad_removed(SDL_JoystickID id) {
    for (int slot = 0; slot < 2; ++slot) {
        if (!pads[slot] || SDL_GetGamepadID(pads[slot]) != id) continue;
        // Its held inputs end here: sampling reads the open gamepads only.
        SDL_CloseGamepad(pads[slot]);
        pads[slot] = nullptr;
        clear_axes(slot);
        fe_notify(tr("Gamepad %d disconnected"), slot + 1);
    }
}

void axis_motion(SDL_JoystickID id, int axis, int value) {
    const int slot = slot_of(id);
    if (slot < 0 || axis < 0 || axis >= SDL_GAMEPAD_AXIS_COUNT) return;
    for (int side = 0; side < 2; ++side) {
        const int input = AXIS_INPUT[axis][side];
        if (input < 0) continue;
        bool& down = axis_down[slot][input - PAD_LEFT_TRIGGER];
        const bool beyond = side == 0 ? value < -AXIS_PRESS : value > AXIS_PRESS;
        if (beyond && !down) {
            down = true;
            latch_pad(slot, input);
            on_pad(id, input);
        } else if (down && value >= -AXIS_RELEASE && value <= AXIS_RELEASE) {
            down = false;
        }
    }
}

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

void key_down_event(const SDL_KeyboardEvent& e) {
    pad_mode = false;
    const int k = e.scancode;
    const bool repeat = e.repeat;
    const bool capturing = menu_capturing();
    const bool editing = sounds_editing();
    if (!repeat && !capturing && !editing && k > 0)
        for (int p = 0; p < 2; ++p)
            for (int a = 0; a < ACTION_COUNT; ++a)
                if (cfg.keys[p][a] == k) latched[p][a] = true;
    if (capturing) {
        if (!repeat) menu_capture_key(k);
        return;
    }
    if (editing) {
        sounds_edit_key(k);
        return;
    }
    int shortcut = -1;
    for (int h = 0; h < HOTKEY_COUNT && k > 0; ++h)
        if (cfg.hotkey_keys[h] == k) {
            shortcut = h;
            break;
        }
    if (k == SDL_SCANCODE_RETURN && (e.mod & SDL_KMOD_ALT)) shortcut = HK_FULLSCREEN;
    if (shortcut == HK_SCREENSHOT || shortcut == HK_FULLSCREEN) {
        // These work with menus open too; holding the keys does not repeat.
        if (!repeat) hotkey(shortcut);
        return;
    }
    const int command = key_command(k);
    menu_set_gamepad(0);
    if (rush_prep) {
        if (!repeat && (k == SDL_SCANCODE_ESCAPE || (k > 0 && k == cfg.hotkey_keys[HK_MENU]))) rush_prep_cancel();
        return;
    }
    if (sounds_open()) {
        if (command != CMD_NONE) sounds_navigate(command);
        return;
    }
    if (menu_open()) {
        // Repeats go on, so a held key scrolls.
        if (command != CMD_NONE && command != CMD_SOUND_7 && command != CMD_SOUND_8) menu_navigate(command);
        return;
    }
    if (repeat) return;
    if (shortcut != HK_DEBUG_PANEL) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key = e;
        if (const int answer = debug_key(event)) {
            if (answer == 2) {
                paused = true;
                step = true;
            }
            cfg.debug = debug_enabled();
            return;
        }
    }
    if (shortcut >= 0) {
        hotkey(shortcut);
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

void mouse_event(const SDL_Event& event) {
    if (menu_capturing() || sounds_editing()) return;
    SDL_Event e = event;
    if (render) SDL_ConvertEventToRenderCoordinates(render, &e);
    if (e.type != SDL_EVENT_MOUSE_MOTION) menu_set_gamepad(0);
    if (sounds_open()) {
        if (e.type == SDL_EVENT_MOUSE_WHEEL && e.wheel.y != 0) sounds_navigate(e.wheel.y > 0 ? CMD_UP : CMD_DOWN);
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_RIGHT) sounds_navigate(CMD_BACK);
        return;
    }
    if (!menu_open()) return;
    switch (e.type) {
    case SDL_EVENT_MOUSE_WHEEL: menu_mouse_wheel(e.wheel.y); break;
    case SDL_EVENT_MOUSE_MOTION: menu_mouse_move(e.motion.x, e.motion.y); break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (e.button.button == SDL_BUTTON_RIGHT)
            menu_navigate(CMD_BACK);
        else if (e.button.button == SDL_BUTTON_LEFT)
            menu_mouse_click(e.button.x, e.button.y);
        break;
    default: break;
    }
}

}  // namespace

void hotkey(int shortcut) {
    switch (shortcut) {
    case HK_FULLSCREEN:
        cfg.fullscreen = !cfg.fullscreen;
        fe_apply_video();
        return;
    case HK_SCREENSHOT: screenshot(); return;
    default: break;
    }
    if (menu_open() || sounds_open()) return;
    switch (shortcut) {
    case HK_MENU: menu_pause(); break;
    case HK_PAUSE:
        paused = !paused;
        fe_notify("%s", tr(paused ? "Paused" : "Resume"));
        break;
    case HK_QUICK_SAVE: fe_state_save(); break;
    case HK_QUICK_LOAD: fe_state_load(); break;
    case HK_SLOT_PREVIOUS: change_slot(-1); break;
    case HK_SLOT_NEXT: change_slot(+1); break;
    case HK_DEBUG_PANEL:
        debug_enable(!debug_enabled());
        cfg.debug = debug_enabled();
        break;
    case HK_DEVELOPER_MENU: fe_dev_menu(); break;
    case HK_RECORD: record_toggle(); break;
    default: break;  // fast forward and service are read while held
    }
}

void change_slot(int d) {
    cfg.slot = ((cfg.slot + d + 8) % 9 + 9) % 9 + 1;
    fe_notify(tr("Slot %d"), cfg.slot);
}

void on_pad(uint32_t id, int input) {
    if (cfg.gamepad_hides_cursor) pad_mode = true;
    if (menu_capturing()) {
        menu_capture_button(input);
        return;
    }
    if (sounds_editing()) return;
    int shortcut = -1;
    for (int h = 0; h < HOTKEY_COUNT; ++h)
        if (cfg.hotkey_pads[h] == input) {
            shortcut = h;
            break;
        }
    if (shortcut == HK_SCREENSHOT || shortcut == HK_FULLSCREEN) {
        hotkey(shortcut);
        return;
    }
    int command = CMD_NONE;
    bool combination = false;
    SDL_Gamepad* pad = SDL_GetGamepadFromID(id);
    if (pad && (input == PAD_BACK || input == PAD_START)) {
        // Back with Start (either order) is the pause menu's combination.
        const int other = input == PAD_BACK ? PAD_START : PAD_BACK;
        combination = SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(other));
    } else if (input >= 0 && input < PAD_INPUT_COUNT) {
        command = PAD_COMMAND[input];
    }
    menu_set_gamepad(1);
    if (rush_prep) {
        if (command == CMD_BACK || combination) rush_prep_cancel();
        return;
    }
    if (sounds_open()) {
        if (command != CMD_NONE) sounds_navigate(command);
        return;
    }
    if (menu_open()) {
        if (combination) command = CMD_BACK;
        if (command == CMD_SOUND_7 || command == CMD_SOUND_8) return;
        menu_navigate(command);
        return;
    }
    if (combination)
        menu_pause();
    else if (shortcut >= 0)
        hotkey(shortcut);
}

bool input_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_GAMEPAD_ADDED: gamepad_added(e.gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_REMOVED: gamepad_removed(e.gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
        const int slot = slot_of(e.gbutton.which);
        if (slot >= 0) latch_pad(slot, e.gbutton.button);
        on_pad(e.gbutton.which, e.gbutton.button);
        return true;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: axis_motion(e.gaxis.which, e.gaxis.axis, e.gaxis.value); return true;
    case SDL_EVENT_KEY_DOWN: key_down_event(e.key); return true;
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL: mouse_event(e); return true;
    case SDL_EVENT_TEXT_INPUT: sounds_text(e.text.text); return true;
    default: return false;
    }
}

int hk_held(int shortcut) {
    if (shortcut < 0 || shortcut >= HOTKEY_COUNT) return 0;
    if (key_down(cfg.hotkey_keys[shortcut])) return 1;
    for (SDL_Gamepad* p : pads)
        if (pad_held(p, cfg.hotkey_pads[shortcut])) return 1;
    return 0;
}

bool input_service_held() { return hk_held(HK_SERVICE) != 0; }
bool input_fast_forward_held() { return hk_held(HK_FAST_FORWARD) != 0; }

void input_frame(uint8_t player[2], uint8_t control[2]) {
    for (int p = 0; p < 2; ++p) {
        bool pressed[ACTION_COUNT];
        for (int a = 0; a < ACTION_COUNT; ++a) {
            pressed[a] = key_down(cfg.keys[p][a]) || pad_held(pads[p], cfg.pad[p][a]) || latched[p][a];
            latched[p][a] = false;
        }
        // The left stick always steers as well.
        if (SDL_Gamepad* pad = pads[p]) {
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
        const int period = AUTO_PERIOD[std::clamp(cfg.autofire_per_second, 0, 2)];
        if ((mode == 1 && pressed[ACT_AUTO]) || (mode == 2 && pressed[ACT_A])) {
            const int phase = auto_phase[p]++;
            const bool shot = phase % period < period / 2;
            pressed[ACT_A] = shot || (mode == 1 && pressed[ACT_A]);
        } else {
            auto_phase[p] = 0;
        }
        uint8_t bits = 0;
        for (int a = 0; a < 8; ++a)
            if (pressed[a]) bits |= PLAYER_BITS[a];
        if ((bits & 0x03) == 0x03) bits &= static_cast<uint8_t>(~0x03);
        if ((bits & 0x0C) == 0x0C) bits &= static_cast<uint8_t>(~0x0C);
        player[p] = bits;
        control[p] = static_cast<uint8_t>((pressed[ACT_START] ? 0x01 : 0) | (pressed[ACT_COIN] ? 0x04 : 0));
    }
}

void input_reset() {
    std::memset(latched, 0, sizeof latched);
    std::memset(axis_down, 0, sizeof axis_down);
    std::memset(auto_phase, 0, sizeof auto_phase);
}

void input_close() {
    for (SDL_Gamepad*& p : pads) {
        if (p) SDL_CloseGamepad(p);
        p = nullptr;
    }
    input_reset();
}

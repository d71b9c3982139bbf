#include "frontend/input.h"

#include <SDL3/SDL.h>

#include "features/actions.h"
#include "features/debug.h"
#include "ui/sounds.h"
#include "frontend/frontend.h"
#include "settings/settings.h"
#include "ui/tr.h"

namespace {

// Presses seen between two frames, so a tap shorter than a frame still
// reaches the game once: player 1's actions, then player 2's.
bool latched[2][ACTION_COUNT];

constexpr uint8_t PLAYER_BITS[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

bool key_down(int scancode) {
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    return scancode > 0 && scancode < count && keys[scancode];
}

bool pad_held(SDL_Gamepad* pad, int input) {
    if (!pad || input < 0) return false;
    if (input <= 25) return SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(input));
    if (input == 26) return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > 16000;
    if (input == 27) return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > 16000;
    if (input <= 35) {
        // Stick directions: up, down, left, right of the left stick, then
        // of the right stick.
        const int d = input - 28;
        const SDL_GamepadAxis x = d < 4 ? SDL_GAMEPAD_AXIS_LEFTX : SDL_GAMEPAD_AXIS_RIGHTX;
        const SDL_GamepadAxis y = d < 4 ? SDL_GAMEPAD_AXIS_LEFTY : SDL_GAMEPAD_AXIS_RIGHTY;
        switch (d % 4) {
        case 0: return SDL_GetGamepadAxis(pad, y) < -16000;
        case 1: return SDL_GetGamepadAxis(pad, y) > 16000;
        case 2: return SDL_GetGamepadAxis(pad, x) < -16000;
        default: return SDL_GetGamepadAxis(pad, x) > 16000;
        }
    }
    return false;
}

void hotkey(int shortcut) {
    switch (shortcut) {
    case HK_FULLSCREEN:
        cfg.fullscreen = !cfg.fullscreen;
        fe_apply_video();
        break;
    case HK_PAUSE:
        paused = !paused;
        fe_notify("%s", tr(paused ? "Paused" : "Resume"));
        break;
    case HK_QUICK_SAVE: fe_state_save(); break;
    case HK_QUICK_LOAD: fe_state_load(); break;
    case HK_SLOT_PREVIOUS:
    case HK_SLOT_NEXT:
        cfg.slot = ((cfg.slot + (shortcut == HK_SLOT_NEXT ? 1 : -1) + 8) % 9 + 9) % 9 + 1;
        fe_notify(tr("Slot %d"), cfg.slot);
        break;
    case HK_DEVELOPER_MENU: fe_dev_menu(); break;
    case HK_DEBUG_PANEL:
        debug_enable(!debug_enabled());
        cfg.debug = debug_enabled();
        break;
    default: break;
    }
}

// The sound test takes the keyboard while it is open.
void sounds_key(int k) {
    if (sounds_editing()) {
        sounds_edit_key(k);
        return;
    }
    switch (k) {
    case SDL_SCANCODE_UP: sounds_navigate(SND_UP); break;
    case SDL_SCANCODE_DOWN: sounds_navigate(SND_DOWN); break;
    case SDL_SCANCODE_LEFT: sounds_navigate(SND_LEFT); break;
    case SDL_SCANCODE_RIGHT: sounds_navigate(SND_RIGHT); break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: sounds_navigate(SND_ACCEPT); break;
    case SDL_SCANCODE_DELETE: sounds_navigate(SND_CLEAR); break;
    case SDL_SCANCODE_F2: sounds_navigate(SND_RENAME); break;
    case SDL_SCANCODE_V: sounds_navigate(SND_RUMBLE); break;
    default: sounds_navigate(SND_BACK); break;
    }
}

void gamepad_added(SDL_JoystickID id) {
    for (SDL_Gamepad* p : pads)
        if (p && SDL_GetGamepadID(p) == id) return;
    for (int slot = 0; slot < 2; ++slot) {
        if (pads[slot]) continue;
        pads[slot] = SDL_OpenGamepad(id);
        if (pads[slot]) fe_notify(tr("Gamepad %d: %s"), slot + 1, SDL_GetGamepadName(pads[slot]));
        return;
    }
}

void gamepad_removed(SDL_JoystickID id) {
    for (int slot = 0; slot < 2; ++slot) {
        if (pads[slot] && SDL_GetGamepadID(pads[slot]) == id) {
            SDL_CloseGamepad(pads[slot]);
            pads[slot] = nullptr;
            fe_notify(tr("Gamepad %d disconnected"), slot + 1);
        }
    }
}

}  // namespace

bool input_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_TEXT_INPUT: sounds_text(e.text.text); return true;
    case SDL_EVENT_GAMEPAD_ADDED: gamepad_added(e.gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_REMOVED: gamepad_removed(e.gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        pad_mode = cfg.gamepad_hides_cursor != 0;
        for (int p = 0; p < 2; ++p) {
            if (!pads[p] || SDL_GetGamepadID(pads[p]) != e.gbutton.which) continue;
            for (int a = 0; a < ACTION_COUNT; ++a)
                if (cfg.pad[p][a] == e.gbutton.button) latched[p][a] = true;
        }
        return true;
    case SDL_EVENT_KEY_DOWN: {
        pad_mode = false;
        const int k = e.key.scancode;
        if (!e.key.repeat)
            for (int p = 0; p < 2; ++p)
                for (int a = 0; a < ACTION_COUNT; ++a)
                    if (cfg.keys[p][a] == k) latched[p][a] = true;
        if (sounds_open()) {
            sounds_key(k);
            return true;
        }
        if (e.key.repeat) return true;
        if (const int used = debug_key(e)) {
            // F6: one frame while paused.
            if (used == 2) {
                paused = true;
                step = true;
            }
            return true;
        }
        if (k == SDL_SCANCODE_RETURN && (e.key.mod & SDL_KMOD_ALT)) {
            hotkey(HK_FULLSCREEN);
            return true;
        }
        for (int h = 0; h < HOTKEY_COUNT; ++h) {
            if (cfg.hotkey_keys[h] == k) {
                hotkey(h);
                break;
            }
        }
        return true;
    }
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
        uint8_t bits = 0;
        for (int a = 0; a < 8; ++a)
            if (pressed[a]) bits |= PLAYER_BITS[a];
        if ((bits & 0x03) == 0x03) bits &= static_cast<uint8_t>(~0x03);
        if ((bits & 0x0C) == 0x0C) bits &= static_cast<uint8_t>(~0x0C);
        player[p] = bits;
        control[p] = static_cast<uint8_t>((pressed[ACT_START] ? 0x01 : 0) | (pressed[ACT_COIN] ? 0x04 : 0));
    }
}

void input_close() {
    for (SDL_Gamepad*& p : pads) {
        if (p) SDL_CloseGamepad(p);
        p = nullptr;
    }
}

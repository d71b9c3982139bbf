/*
 * Routes every SDL event and each draw through a fixed table of screens indexed by ScreenKind. No
 * stack is stored: each row's open() reads the state of the menu, the sound test or the session,
 * and the topmost open row is found by scanning the table from its last entry down. screens_event
 * handles device changes first, then global shortcuts (skipped by raw rows), then hands the event
 * to the top row's input function. For gamepads the top is picked again for each press, since an
 * earlier press in the same event may have opened or closed a screen.
 */
#include "frontend/screens.h"

#include <SDL3/SDL.h>

#include "features/events.h"
#include "features/session.h"
#include "frontend/frame_step.h"
#include "frontend/platform.h"
#include "frontend/input.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "ui/rush_prep.h"
#include "ui/notice.h"
#include "ui/sounds.h"

namespace {

// What reached a screen: a key (with SDL's record, for the debug keys), a
// gamepad press, a mouse event in render coordinates, or typed text.
struct ScreenInput {
    // Kind says which fields count: PAD uses `press`, while KEY, MOUSE and TEXT read `event` and
    // leave `press` empty.
    enum Kind { KEY, PAD, MOUSE, TEXT } kind;
    // For MOUSE this points to a local copy in screens_event, already converted to render
    // coordinates, so it is valid only during the input call.
    const SDL_Event* event;
    PadPress press;
};

// One row of SCREENS; `open` is asked on every lookup, and a null `draw` means nothing is drawn
// over the game picture.
struct Screen {
    const char* name;
    bool (*open)();
    bool raw;  // takes every key and press itself, shortcuts included
    void (*input)(const ScreenInput& in);
    void (*draw)(SDL_Renderer* r, int w, int h);
};

bool always() { return true; }
// While a capture, confirmation or typed value is up, the menu row counts as closed, so
// screens_stack lists only that overlay above the game.
bool menu_shown() { return menu_open() && !menu_capturing() && !menu_confirming() && !menu_typing(); }
bool typing_shown() { return menu_typing() != 0; }
bool confirm_shown() { return menu_confirming(); }
bool capture_shown() { return menu_capturing() != 0; }
bool sounds_shown() { return sounds_open() && !sounds_editing(); }
bool rename_shown() { return sounds_editing() != 0; }
bool prep_shown() { return session.rush_prep; }

void game_input(const ScreenInput& in) {
    if (in.kind == ScreenInput::KEY) input_game_key(in.event->key);
    if (in.kind == ScreenInput::PAD) input_game_pad(in.press.pad, in.press.input);
}

// Mouse and text events have no binding and give CMD_NONE.
int command_of(const ScreenInput& in) {
    if (in.kind == ScreenInput::KEY) return input_key_command(in.event->key.scancode);
    if (in.kind == ScreenInput::PAD) return input_pad_command(in.press.pad, in.press.input);
    return CMD_NONE;
}

void menu_input(const ScreenInput& in) {
    if (in.kind == ScreenInput::MOUSE) {
        const SDL_Event& e = *in.event;
        switch (e.type) {
        case SDL_EVENT_MOUSE_MOTION: menu_mouse_move(e.motion.x, e.motion.y); break;
        case SDL_EVENT_MOUSE_WHEEL: menu_mouse_wheel(e.wheel.y); break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (e.button.button == SDL_BUTTON_LEFT) menu_mouse_click(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_RIGHT) menu_navigate(MC_BACK);
            break;
        default: break;
        }
        return;
    }
    // Held keys repeat, so a held arrow scrolls a long page.
    const int c = command_of(in);
    if (c != CMD_NONE && c != CMD_SOUND_7 && c != CMD_SOUND_8) menu_navigate(c);
}

void capture_input(const ScreenInput& in) {
    // Repeats are dropped so that a held key is bound only once.
    if (in.kind == ScreenInput::KEY && !in.event->key.repeat) menu_capture_key(in.event->key.scancode);
    if (in.kind == ScreenInput::PAD) menu_capture_button(in.press.input);
}

void confirm_input(const ScreenInput& in) {
    if (in.kind == ScreenInput::MOUSE) {
        const SDL_Event& e = *in.event;
        if (e.type == SDL_EVENT_MOUSE_MOTION) menu_confirm_mouse(e.motion.x, e.motion.y, false);
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_LEFT)
            menu_confirm_mouse(e.button.x, e.button.y, true);
        // A right click answers no, the way a right click means Back on the other pages.
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_RIGHT) menu_confirm_answer(false);
        return;
    }
    const int c = command_of(in);
    if (c != CMD_NONE) menu_confirm_navigate(c);
}

void typing_input(const ScreenInput& in) {
    switch (in.kind) {
    // Repeats are kept here, and because this row is raw no shortcut reaches this point first.
    case ScreenInput::KEY: menu_type_key(in.event->key.scancode); break;
    case ScreenInput::TEXT: menu_type_text(in.event->text.text); break;
    case ScreenInput::PAD: {
        const int c = command_of(in);
        if (c != CMD_NONE) menu_type_command(c);
        break;
    }
    case ScreenInput::MOUSE: {
        const SDL_Event& e = *in.event;
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_LEFT)
            menu_mouse_click(e.button.x, e.button.y);
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_RIGHT) menu_type_command(MC_BACK);
        break;
    }
    }
}

void sounds_input(const ScreenInput& in) {
    if (in.kind == ScreenInput::MOUSE) {
        const SDL_Event& e = *in.event;
        // A wheel step of 1 gives SND_UP and -1 gives SND_DOWN; a zero step does nothing.
        if (e.type == SDL_EVENT_MOUSE_WHEEL && e.wheel.y != 0) sounds_navigate(e.wheel.y > 0 ? SND_UP : SND_DOWN);
        if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button == SDL_BUTTON_RIGHT) sounds_navigate(SND_BACK);
        return;
    }
    const int c = command_of(in);
    if (c != CMD_NONE) sounds_navigate(c);
}

void rename_input(const ScreenInput& in) {
    if (in.kind == ScreenInput::KEY) sounds_edit_key(in.event->key.scancode);
    if (in.kind == ScreenInput::TEXT) sounds_text(in.event->text.text);
}

void prep_input(const ScreenInput& in) {
    // Only Escape, the key bound to the menu hotkey, or a pad Back cancels. The k > 0 test keeps a
    // hotkey slot holding 0 from matching scancode 0.
    const bool key = in.kind == ScreenInput::KEY && !in.event->key.repeat;
    const int k = key ? static_cast<int>(in.event->key.scancode) : 0;
    if ((key && (k == SDL_SCANCODE_ESCAPE || (k > 0 && k == cfg.hotkey_keys[HK_MENU]))) ||
        (in.kind == ScreenInput::PAD && command_of(in) == CMD_BACK))
        rush_prep_cancel();
}

void draw_menu(SDL_Renderer* r, int w, int h) { menu_draw(r, w, h); }
void draw_sounds(SDL_Renderer* r, int w, int h) { sounds_draw(r, w, h); }
void draw_prep(SDL_Renderer* r, int w, int h) { rush_prep_draw(r, w, h); }

// In the order they stack; a capture is drawn by its controls page, a
// value being typed by its page, the rename editor by the sound test.
constexpr Screen SCREENS[SCREEN_KIND_COUNT] = {
    {"game", always, false, game_input, nullptr},
    {"menu", menu_shown, false, menu_input, draw_menu},
    {"capture", capture_shown, true, capture_input, draw_menu},
    {"confirm", confirm_shown, false, confirm_input, draw_menu},
    {"typing", typing_shown, true, typing_input, draw_menu},
    {"sounds", sounds_shown, false, sounds_input, draw_sounds},
    {"rename", rename_shown, true, rename_input, draw_sounds},
    {"rush preparation", prep_shown, false, prep_input, draw_prep},
};

}  // namespace

// Every row is asked from the game upward, and always() puts the game first, so n is at least 1.
// Example: a confirmation over a menu page gives {GAME, CONFIRM} and n = 2, because menu_shown is
// false while confirming.
int screens_stack(ScreenKind out[SCREEN_KIND_COUNT]) {
    int n = 0;
    for (int k = 0; k < SCREEN_KIND_COUNT; ++k)
        if (SCREENS[k].open()) out[n++] = static_cast<ScreenKind>(k);
    return n;
}

ScreenKind screens_top() {
    // Row 0 is never asked: the game is always open, so it is the fallback when no higher row is.
    for (int k = SCREEN_KIND_COUNT - 1; k > 0; --k)
        if (SCREENS[k].open()) return static_cast<ScreenKind>(k);
    return SCREEN_GAME;
}

const char* screens_name(ScreenKind kind) {
    // Any value outside the table gives "?".
    return kind >= 0 && kind < SCREEN_KIND_COUNT ? SCREENS[kind].name : "?";
}

void screens_event(const SDL_Event& event) {
    // Gamepads plugged in or out are consumed here and reach no screen.
    if (input_device_event(event)) return;
    const Screen& top = SCREENS[screens_top()];
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
        // A key press ends pad mode and clears the menu's gamepad, whichever screen is on top.
        platform.pad_mode = false;
        menu_set_gamepad(0);
        // A raw screen gets the shortcut keys as ordinary input, so a capture can bind them.
        if (!top.raw) {
            if (const int h = input_global_key(event.key); h >= 0) {
                // Holding the keys does not repeat them.
                if (!event.key.repeat) input_hotkey(h);
                return;
            }
        }
        top.input(ScreenInput{ScreenInput::KEY, &event, {}});
        return;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        // One event can yield up to two presses, so each is routed on its own.
        PadPress presses[2];
        const int n = input_pad_presses(event, presses);
        for (int i = 0; i < n; ++i) {
            // Pad mode is set only when the event produced a press.
            if (cfg.gamepad_hides_cursor) platform.pad_mode = true;
            const int player = input_pad_player(presses[i].pad);
            // A pad not assigned to a player gives style 0.
            menu_set_gamepad_type(SDL_GetGamepadTypeForID(presses[i].pad), player >= 0 ? cfg.style[player] : 0);
            // A press may open or close a screen: each goes to the one on
            // top when it is handled.
            const Screen& now = SCREENS[screens_top()];
            if (!now.raw) {
                if (const int h = input_global_pad(presses[i].input); h >= 0) {
                    input_hotkey(h);
                    continue;
                }
            }
            now.input(ScreenInput{ScreenInput::PAD, &event, presses[i]});
        }
        return;
    }
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL: {
        // The pages lay out their items in render coordinates.
        SDL_Event e = event;
        if (platform.render) SDL_ConvertEventToRenderCoordinates(platform.render, &e);
        // Plain motion keeps the gamepad state; only clicks and the wheel clear it.
        if (e.type != SDL_EVENT_MOUSE_MOTION) menu_set_gamepad(0);
        top.input(ScreenInput{ScreenInput::MOUSE, &e, {}});
        return;
    }
    // Every row gets text, but only the typing and rename screens act on it.
    case SDL_EVENT_TEXT_INPUT: top.input(ScreenInput{ScreenInput::TEXT, &event, {}}); return;
    default: return;
    }
}

void screens_take_events() {
    GameEvent e;
    while (events_poll(e)) {
        switch (e.kind) {
        case EVENT_NOTICE: notice_show(e.text, e.hold_ns, e.slot); break;
        case EVENT_ARCADE_OVER:
        case EVENT_RUSH_OVER: menu_arcade_results(); break;
        case EVENT_PREP_FAILED: menu_start(); break;
        case EVENT_PREP_DONE: break;  // the rush runs: the game screen shows it
        }
    }
}

void screens_draw(SDL_Renderer* renderer, int w, int h) {
    const Screen& top = SCREENS[screens_top()];
    // The game row has no draw, so nothing is drawn here when the game is on top.
    if (top.draw) top.draw(renderer, w, h);
}

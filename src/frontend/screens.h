// The screens a player can be in and the one route every event takes to
// them. From the bottom: the game, the menu pages, a binding capture over a
// controls page, a confirmation card over a page, a value being typed over
// its page, the sound test, its rename editor, and the Boss Rush
// preparation. Each screen opens over the one it was opened from, so the
// stack is read from the screens' own state: nothing has to be kept in step.
//
// The topmost screen receives every event, keyboard, gamepad and mouse
// alike, and only it draws its items and hit-tests the mouse. The
// screenshot and fullscreen shortcuts are handled before the stack, except
// by the screens that take every key raw (a binding capture, a value being
// typed, the rename editor).
#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_Renderer;

enum ScreenKind : int {
    SCREEN_GAME,
    SCREEN_MENU,
    SCREEN_CAPTURE,
    SCREEN_CONFIRM,
    SCREEN_TYPING,
    SCREEN_SOUNDS,
    SCREEN_RENAME,
    SCREEN_RUSH_PREP,
    SCREEN_KIND_COUNT,
};

// The open screens, bottom (always the game) to top; returns how many.
int screens_stack(ScreenKind out[SCREEN_KIND_COUNT]);
ScreenKind screens_top();
// A short English name of a screen, for traces and tests.
const char* screens_name(ScreenKind kind);

// One event from SDL's queue: gamepads plugged in or out, then the
// shortcuts that work everywhere, then the topmost screen.
void screens_event(const SDL_Event& event);

// Hands every event the game features posted to the screens, oldest first:
// a notice to the notice box, the end of an Arcade game or a Boss Rush to
// its results page, a failed Boss Rush preparation to the start screen.
void screens_take_events();

// Draws the topmost screen's own picture (the game's picture is drawn by
// the window run below it).
void screens_draw(SDL_Renderer* renderer, int w, int h);

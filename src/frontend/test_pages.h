// QW_WINDOW_TEST's page scripts: each page name opens its screen through the
// menus' real navigation, by events pushed into SDL's queue one iteration at
// a time, before the test mode takes its screenshot.
#pragma once

#include <SDL3/SDL.h>

// Called once per loop iteration with the iteration number (from 0).
void test_page_step(const char* page, long iteration);

// The script of a page name, or nullptr for names without one.
const char* test_page_script(const char* page);

// Whether the script of the page started last still has steps to take.
bool test_page_running();

// Plugs in a new virtual gamepad named "Test pad" (0 when SDL refuses).
SDL_JoystickID test_pad_attach();

// What the test pads' motors were told, in order (the first 64 calls).
struct TestRumble {
    Uint16 low, high;
};
int test_pad_rumbles(const TestRumble** calls);

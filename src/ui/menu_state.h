// The menus' state, one record: the page stack, the places the mouse can
// hit, and the choices the pages keep between visits. Shared by the menu's
// own files (menu, menu_draw, menu_text, controls), the window's scripted
// test pages and the tests; everyone else goes through ui/menu.h.
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "ui/menu.h"

struct MenuHit {
    float x, y, w, h;
    int kind;  // 0 item, 1 value arrow, 2 settings tab, 3 bottom-bar hint
    int index;
    int direction;
};

struct MenuState {
    const MenuPage* page[MENU_DEPTH] = {};
    int selection[MENU_DEPTH] = {};
    int first[MENU_DEPTH] = {};
    int depth = -1;
    int capture = -1;
    uint64_t capture_deadline = 0;  // SDL ticks, ms
    int confirm = -1;               // the item waiting for Yes or No, -1 none
    int confirm_yes = 0;            // 1 while Yes is chosen (No is the default)
    int typing = -1;                // the item whose value is being typed, -1 none
    char typed[NET_ADDRESS_SIZE] = {};  // the text so far
    int typed_cursor = 0;           // where the next character goes, 0..length

    MenuHit hits[MENU_MAX_HITS] = {};
    int n_hits = 0;
    // The menu scale of the last drawing: mouse positions are divided by it.
    float scale = 1.0f;

    int last_tab = 0;
    int bind_player = 0;
    int cheat_player = 0;
    int cheat_weapon = 5;
    int cheat_vehicle = 0;
    int cheat_lives = 9;
    int arc_choice = 2;
    int gamepad_hints = HINTS_KEYS;
    int crt_slow = 0;
};

extern MenuState menu_state;

// The menus: a small stack of static pages, each a fixed list of item
// identifiers, and one dispatcher that decides what every item does. The main
// loop feeds commands, captured keys and buttons and the mouse in, and draws
// the open menu over the game every frame (menu_draw).
#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

struct MenuPage {
    const char* title;  // English, shown through tr; empty for the start screen
    const int* items;
    int count;
    int layout;  // 0 large centred list, 1 rows with values, 2 mode cards, 3 mission cards
    int tabbed;  // 1 for the six settings tabs
};

enum MenuCommand : int {
    MC_UP,
    MC_DOWN,
    MC_LEFT,
    MC_RIGHT,
    MC_ACCEPT,
    MC_BACK,
    MC_CLEAR,
    MC_RENAME,
    MC_RUMBLE,
    MC_PREV_TAB,
    MC_NEXT_TAB,
};

extern const MenuPage P_START, P_PAUSE, P_RESULTS, P_RUSH_RESULTS, P_MODES, P_MISSIONS, P_SAVES, P_EXTRAS,
    P_RECORDS, P_CHEATS, P_DEBUG, P_VIDEO, P_AUDIO, P_GAME, P_KEYBOARD, P_GAMEPAD, P_SYSTEM, P_ONLINE;
inline constexpr int SETTINGS_TAB_COUNT = 6;
extern const MenuPage* const SETTINGS_TABS[SETTINGS_TAB_COUNT];
inline constexpr int ARC_CONTINUES[5] = {0, 1, 3, 5, -1};

inline constexpr int MENU_DEPTH = 6;
inline constexpr int MENU_MAX_ITEMS = 32;
inline constexpr int MENU_MAX_HITS = 96;

// How the bottom bar names the controls: the keyboard's keys, or the face
// and shoulder buttons of the gamepad family used last.
enum : int { HINTS_KEYS, HINTS_XBOX, HINTS_PLAYSTATION, HINTS_NINTENDO };

// Set by the window while the CRT picture cannot keep up on this computer;
// the Video tab says so beside the CRT setting.
void menu_set_crt_slow(int slow);

// What the menus ask of the platform above them: fullscreen, vsync and
// volume as the settings say, the window's size, the players' gamepads. The
// front end fills it in; until then each does nothing (no window, no
// gamepads, no sound).
struct MenuPlatform {
    void (*apply_video)();
    void (*apply_volume)();
    void (*window_size)(int scale);
    int (*max_window_scale)();
    SDL_Gamepad* (*player_gamepad)(int player);
    void (*cycle_gamepad)(int player, int direction);
    // An online game as the Play online page set it up (cfg's address,
    // port and input delay): 1 hosts, 0 joins. The menu is closed first.
    void (*play_online)(int hosting);
    // Typed text on (1) or off (0): the system's text input, and its
    // on-screen keyboard where there is one.
    void (*text_input)(int on);
    // Ends the online game this side plays (the other side is told) and
    // shows the start screen.
    void (*leave_online)();
};
extern MenuPlatform menu_platform;

// Closes the menu and puts every menu global back to its start-up value.
void menu_reset_all();
void menu_start();
// The start screen with the Play online page over it, Host a game (1) or
// Join a game (0) chosen: where a try that did not begin comes back to.
void menu_online(int hosting);
void menu_pause();
void menu_arcade_results();
bool menu_open();
bool menu_game_runs();
int menu_capturing();
// The confirmation card over a page: whether one is up, and its answer.
bool menu_confirming();
void menu_confirm_navigate(int command);
void menu_confirm_answer(bool yes);
void menu_confirm_mouse(float x, float y, bool click);
void menu_set_gamepad(int on);
// The gamepad used last: its SDL type, and the player's chosen button style
// (0 automatic, 1 Xbox, 2 PlayStation, 3 Nintendo, 4 arcade); a chosen
// family wins over the type.
void menu_set_gamepad_type(int sdl_type, int style);
void menu_navigate(int command);
void menu_capture_key(int scancode);
void menu_capture_button(int pad_input);
// Ends a gamepad capture whose six seconds have run out (called by the drawing).
void menu_capture_timeout();
// The editor of a typed value (an online game's address or port), over
// its page: whether it is open, and what reaches it. Keys: typed text goes
// in at the cursor, Backspace and Delete take a character out, the arrows,
// Home and End move, Up and Down change the character at the cursor,
// Enter keeps the text and Escape leaves it as it was. A gamepad's
// commands: Up and Down change the character at the cursor (a new one past
// the end), Left and Right move, Clear takes a character out, Accept keeps
// and Back leaves it.
int menu_typing();
void menu_type_key(int scancode);
void menu_type_text(const char* utf8);
void menu_type_command(int command);
void menu_mouse_move(float x, float y);
void menu_mouse_click(float x, float y);
void menu_mouse_wheel(float y);
void menu_draw(SDL_Renderer* r, int w, int h);
// The card of a save slot (what it holds, or that it is empty) at (x, y),
// `w` wide, in the current render scale; returns its height.
float menu_slot_card(SDL_Renderer* r, int slot, float x, float y, float w);

// Engine internals, shared with the page drawing and the tests.
const MenuPage* menu_top();
int menu_page_ops(const MenuPage* page, int out[MENU_MAX_ITEMS]);
void menu_do_action(int id, int dir);
void menu_bind_clear(int id);
void menu_bind_defaults();
int menu_form_index();
void menu_add_hit(float x, float y, float w, float h, int kind, int index, int direction);

// Item texts.
const char* menu_label(int id);
const char* menu_help_en(int id);
void menu_value(int id, char* buffer, size_t size);
void menu_time_text(uint64_t frames, char* buffer, size_t size);
// Whether the item's value can be changed with left and right.
bool menu_item_changes(int id);
// Whether a binding row's key (keyboard tab) or input (gamepad tab) is also
// bound elsewhere, as a hand-edited settings file can leave it.
bool menu_binding_conflict(int id);
inline bool menu_is_binding(int id) { return (id >= 71 && id <= 81) || (id >= 83 && id <= 94); }

// The controls tabs: names of gamepad inputs in the style of bind_player's
// gamepad, what an input is bound to, and the side panel with the picture.
const char* menu_pad_label(int code);
int menu_pad_use(int code, const char** name);
void menu_controls_panel(SDL_Renderer* r, float x, float y, float w, float h, int selected_id);

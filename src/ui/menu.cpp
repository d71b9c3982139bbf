// The menu engine: pages, the page stack, navigation, what every item does,
// and the capture of new key and gamepad bindings.
#include "ui/menu.h"
#include "ui/menu_state.h"
#include "features/records.h"
#include "features/progress.h"
#include "features/debug.h"
#include "ui/sounds.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/runtime.h"
#include "features/bossbar.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/events.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/rumble.h"
#include "features/slots.h"
#include "net/net_session.h"
#include "net/net_transport.h"
#include "settings/settings.h"
#include "text/tr.h"

namespace {

// The menu's state, as its own files call it.
MenuState& m = menu_state;

}  // namespace

namespace {

// Each page lists item ids in display order. menu_do_action gives each id its effect and visible()
// decides which ids show, so one id may sit on several pages: ids 66-94 are on both binding tabs.
constexpr int I_START[] = {11, 0, 9, 3, 4, 6, 122, 8};
constexpr int I_PAUSE[] = {1, 10, 4, 6, 7, 8};
constexpr int I_RESULTS[] = {15, 16, 17, 18, 21};
constexpr int I_RUSH_RESULTS[] = {19, 16, 15, 20, 21};
constexpr int I_MODES[] = {12, 13, 14};
constexpr int I_MISSIONS[] = {35, 36, 37, 38, 39, 40, 41, 42};
constexpr int I_SAVES[] = {2, 3};
constexpr int I_EXTRAS[] = {5, 22, 99, 100, 97, 98};
constexpr int I_RECORDS[] = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
constexpr int I_CHEATS[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
constexpr int I_DEBUG[] = {96, 113, 114, 115, 116, 117, 118, 119, 120};
constexpr int I_VIDEO[] = {51, 44, 53, 56, 57, 54, 43, 55, 52};
constexpr int I_AUDIO[] = {58, 59};
constexpr int I_GAME[] = {47, 61, 60, 48, 62, 63, 64};
constexpr int I_KEYBOARD[] = {66, 67, 95, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
                              82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94};
constexpr int I_GAMEPAD[] = {66, 67, 68, 69, 95, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
                             82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94};
constexpr int I_SYSTEM[] = {50, 121, 65, 46, 45, 49};
constexpr int I_ONLINE[] = {123, 124, 125, 126, 127};

// Builds a MenuPage whose count is taken from the array's length, so a page and its item list
// cannot disagree.
template <size_t N>
constexpr MenuPage page(const char* title, const int (&items)[N], int layout, int tabbed) {
    return MenuPage{title, items, static_cast<int>(N), layout, tabbed};
}

// Restore defaults takes two presses. The first sets armed to now + 3000 ms, a second press before
// that time restores, and 0 means not armed.
uint64_t armed = 0;  // tick (ms) until which Restore defaults is armed

// Which debug switch of the profile an item stands for.
int dip_index(int id) { return id <= 112 ? id - 109 : id - 115 + 4; }
// Masks come from the profile through dip_index: ids 109-112 give indexes 0-3 and ids 115-120 give
// 4-9.
uint16_t dip_mask(int id) { return game_profile.dip_masks[dip_index(id)]; }

int missions() { return game_profile.mission_count; }
// A zero first address in the profile means the game's value is unknown, and the items that need
// it stay hidden.
bool knows_players() { return game_profile.lives_address[0] != 0; }
bool knows_soldier() { return knows_players() && game_profile.soldier_address[0] != 0; }
bool knows_dips() { return profile_supported() && game_profile.dips_address != 0; }
bool knows_devmode() { return profile_supported() && game_profile.devmode_addresses[0] != 0; }

// Steps value by d and wraps into 0..n-1, negative results included: cyc(0, 3, -1) is ((-1) % 3 +
// 3) % 3 = 2. Returns 0 when n is 0 or less.
int cyc(int value, int n, int d) {
    if (n <= 0) return 0;
    return ((value + d) % n + n) % n;
}

bool visible(int id) {
    // Arcade mode hides the save, load, saves, debug, service, reset and debug-page items (ids 2,
    // 3, 10, 96, 97, 98, 100). Ids 67-69 are listed on both binding tabs but show only on the
    // gamepad one.
    const bool arcade = fe_arcade_active() != 0;
    switch (id) {
    case 2: case 3: case 10: case 96: case 97: case 98: case 100: return !arcade;
    case 11: return fe_resume_available() != 0;
    case 13: return progress_supported() != 0;
    case 14: case 20: case 23: case 24: return bossrush_supported() != 0;
    case 18: case 22: case 25: case 26: return records_supported() != 0;
    case 44: return cfg.fullscreen == 0;
    case 47: return bossbar_supported() != 0;
    case 54: case 55: return cfg.crt == 0;
    case 57: return cfg.crt != 0;
    case 60: return !arcade || fe_rush_mode();
    case 61: return game_profile.blood_address != 0;
    case 67: case 68: case 69: return menu_top() == &P_GAMEPAD;
    case 99: {
        if (arcade) return false;
        int ids[MENU_MAX_ITEMS];
        // The cheats entry is listed only when at least one cheat item would be visible.
        return menu_page_ops(&P_CHEATS, ids) > 0;
    }
    case 122: return net_transport_available() != 0;
    case 101: return missions() >= 2;
    case 102: case 105: case 106: return knows_players();
    case 103: return game_profile.weapon_count >= 1;
    case 104: return game_profile.vehicle_count >= 1;
    case 107: return knows_soldier();
    case 108: return game_profile.form_count >= 2;
    case 113: return knows_devmode();
    case 114: return knows_devmode() && game_profile.dev_menu_layout != 0;
    default: break;
    }
    // Record rows and mission rows follow the profile's mission count: with mission_count 3 only
    // ids 27-29 and 35-37 are listed. Debug switches show only when their mask is nonzero.
    if (id >= 27 && id <= 34) return records_supported() && id - 27 < missions();
    if (id >= 35 && id <= 42) return id - 35 < missions();
    if ((id >= 109 && id <= 112) || (id >= 115 && id <= 120)) return knows_dips() && dip_mask(id) != 0;
    return true;
}

void save() { fe_save_config(); }

// A game runs under the menu: it was opened from the game, not from the
// start screen or a game's results.
bool game_in_progress() { return m.depth >= 0 && m.page[0] == &P_PAUSE; }

// What throws away play asks first: quitting or going back to the start
// screen during a game, a reset, saving over a used slot, loading over a
// game in progress.
bool needs_confirmation(int id) {
    switch (id) {
    case 7:
    // Quit and Back to start ask only while the stack's root is the pause page.
    case 8: return game_in_progress();
    case 98: return true;
    // Saving asks only when the slot already holds a save. Loading asks only when a game runs and
    // the slot holds one.
    case 2: return fe_slot_used(cfg.slot);
    case 3: return game_in_progress() && fe_slot_used(cfg.slot);
    default: return false;
    }
}

// Set while a confirmed item runs, so it does not ask again.
bool answering = false;

void stop_typing();

// Closing ends any text entry and any capture and saves the settings. Zeroing n_hits leaves no
// mouse areas for hit_at to find.
void close_menu() {
    if (m.typing >= 0) stop_typing();
    save();
    m.n_hits = 0;
    m.depth = -1;
    m.confirm = -1;
    m.capture = -1;
}

void open_page(const MenuPage* p) {
    // Pushes only onto an open menu that has room, so depth stays at most MENU_DEPTH - 1.
    // Otherwise nothing happens.
    if (m.depth < 0 || m.depth > MENU_DEPTH - 2) return;
    m.n_hits = 0;
    ++m.depth;
    m.page[m.depth] = p;
    m.selection[m.depth] = 0;
    m.first[m.depth] = 0;
}

// Replaces the whole stack with one page and cancels typing, confirmation and capture.
void only_page(const MenuPage* p, int selection) {
    if (m.typing >= 0) stop_typing();
    m.n_hits = 0;
    m.confirm = -1;
    m.depth = 0;
    m.page[0] = p;
    m.selection[0] = selection;
    m.first[0] = 0;
    m.capture = -1;
}

void show_tab(int tab) {
    // Wraps the tab both ways, so -1 becomes the last of SETTINGS_TAB_COUNT tabs. The tab replaces
    // the top page instead of being pushed, so one Back leaves the settings whatever tab is shown.
    m.last_tab = ((tab % SETTINGS_TAB_COUNT) + SETTINGS_TAB_COUNT) % SETTINGS_TAB_COUNT;
    m.n_hits = 0;
    m.page[m.depth] = SETTINGS_TABS[m.last_tab];
    m.selection[m.depth] = 0;
    m.first[m.depth] = 0;
}

// Left and Right step by 10 and clamp to 0..100. Accept (dir 0) steps up and wraps past 100 to 0:
// 100 + 10 gives 0 with dir 0 but 100 with dir +1.
void percent_step(int32_t& v, int dir) {
    int n = v + 10 * (dir == 0 ? 1 : dir);
    if (n > 100) n = dir == 0 ? 0 : 100;
    if (n < 0) n = 0;
    v = n;
}

// Slots run from 1 to 9 and wrap: slot 9 with +1 gives ((8 + 1) % 9 + 9) % 9 + 1 = 1, and slot 1
// with -1 gives 9.
void slot_step(int dir) { cfg.slot = ((cfg.slot - 1 + dir) % 9 + 9) % 9 + 1; }

// A cheat's result: success closes the menu; failure says why, unless the
// cheat already told the player something itself.
void cheat_result(int ok, uint64_t notice_before) {
    if (ok) {
        close_menu();
    } else if (events_posted() == notice_before) {
        fe_notify("%s", tr("Only during a mission"));
    }
}

// Saves each time a capture ends, whether or not a binding changed.
void end_capture() {
    m.capture = -1;
    save();
}

// The key slot of a binding item for the keyboard tab.
int32_t* key_slot(int id) {
    // Ids 71-81 map to the selected player's action slots 0-10 and ids 83-94 to shortcut slots
    // 0-11. Any other id, 70 and 82 among them, yields null.
    if (id >= 71 && id <= 81) return &cfg.keys[m.bind_player & 1][id - 71];
    if (id >= 83 && id <= 94) return &cfg.hotkey_keys[id - 83];
    return nullptr;
}

// Same id mapping as key_slot, into the gamepad tables.
PadInput* pad_slot(int id) {
    if (id >= 71 && id <= 81) return &cfg.pad[m.bind_player & 1][id - 71];
    if (id >= 83 && id <= 94) return &cfg.hotkey_pads[id - 83];
    return nullptr;
}

// The characters a gamepad's Up and Down step through: an address's (a
// computer's name or an IPv4 address, a port after a colon), or a port's.
constexpr char ADDRESS_CHARACTERS[] = "0123456789.:abcdefghijklmnopqrstuvwxyz-";
constexpr char PORT_CHARACTERS[] = "0123456789";

// Id 126 is the port field. Every other typed item, that is 125, takes an address.
const char* typing_characters() { return m.typing == 126 ? PORT_CHARACTERS : ADDRESS_CHARACTERS; }
// The longest text the item takes.
int typing_room() { return m.typing == 126 ? 5 : NET_ADDRESS_SIZE - 1; }

// Typing from the keyboard also allows capitals in an address, which step_typed folds to lower
// case when stepping. A port takes digits only.
bool typable(char ch) {
    if (m.typing == 126) return ch >= '0' && ch <= '9';
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
           ch == ':' || ch == '-';
}

// A text field into another, cut to fit and always terminated.
void copy_text(char* to, size_t to_size, const char* from, size_t from_size) {
    // Copies at most to_size - 1 characters and stops at the first zero within from_size. A source
    // field with no terminator is still read within its bounds.
    const size_t n = strnlen(from, std::min(from_size, to_size - 1));
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The editor starts from the saved value, the port printed in decimal or the address copied, with
// the cursor after the last character. It then asks the platform for text input events.
void start_typing(int id) {
    m.typing = id;
    m.n_hits = 0;
    if (id == 126) std::snprintf(m.typed, sizeof m.typed, "%d", cfg.net_port);
    else copy_text(m.typed, sizeof m.typed, cfg.net_address, sizeof cfg.net_address);
    m.typed_cursor = static_cast<int>(std::strlen(m.typed));
    menu_platform.text_input(1);
}

void stop_typing() {
    m.typing = -1;
    m.n_hits = 0;
    menu_platform.text_input(0);
}

void insert_typed(char ch) {
    const int len = static_cast<int>(std::strlen(m.typed));
    if (!typable(ch) || len >= typing_room()) return;
    // Moves the text from the cursor on, terminator included, one place right to open a gap for
    // the new character.
    std::memmove(m.typed + m.typed_cursor + 1, m.typed + m.typed_cursor, static_cast<size_t>(len - m.typed_cursor + 1));
    m.typed[m.typed_cursor++] = ch;
}

// Takes out the character before the cursor (`before`) or at it.
void erase_typed(bool before) {
    const int len = static_cast<int>(std::strlen(m.typed));
    const int at = before ? m.typed_cursor - 1 : m.typed_cursor;
    if (at < 0 || at >= len) return;
    // Moves the rest, terminator included, one place left over the erased character. The cursor is
    // left at the erased position.
    std::memmove(m.typed + at, m.typed + at + 1, static_cast<size_t>(len - at));
    m.typed_cursor = at;
}

// The character at the cursor one step on (`step` +1) or back in the
// item's characters; past the end a new one, the first or the last.
void step_typed(int step) {
    const char* set = typing_characters();
    const int count = static_cast<int>(std::strlen(set));
    const int len = static_cast<int>(std::strlen(m.typed));
    // At the end of the text a step appends a character, the set's first for Up and its last for
    // Down, but only while there is room.
    if (m.typed_cursor >= len) {
        if (len >= typing_room()) return;
        m.typed[len] = set[step > 0 ? 0 : count - 1];
        m.typed[len + 1] = 0;
        return;
    }
    char& ch = m.typed[m.typed_cursor];
    const char lower = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    const char* at = std::strchr(set, lower);
    // A character not found in the set starts just before the first, so Up gives set[0], or at
    // index 0, so Down gives the last.
    const int i = at ? static_cast<int>(at - set) : (step > 0 ? -1 : 0);
    // Otherwise the step wraps through the set: '9' stepped Up in the port set gives '0'.
    ch = set[cyc(i, count, step)];
}

// Keeps the typed text when it is a value the item takes; otherwise says
// why and the editor stays open.
void finish_typing() {
    if (m.typing == 126) {
        // strtol reads the leading digits. An empty text gives 0, which is refused along with
        // anything above 65535.
        const long port = std::strtol(m.typed, nullptr, 10);
        if (port < 1 || port > 65535) {
            fe_notify("%s", tr("A port is a number from 1 to 65535"));
            return;
        }
        cfg.net_port = static_cast<int32_t>(port);
    } else {
        std::string address;
        uint16_t port = 0;
        // An empty address is accepted and saved as empty. Anything else must parse as ADDRESS or
        // ADDRESS:PORT.
        if (m.typed[0] && net_parse_address(m.typed, address, port) != 0) {
            fe_notify("%s", tr("The address to join is not ADDRESS or ADDRESS:PORT"));
            return;
        }
        copy_text(cfg.net_address, sizeof cfg.net_address, m.typed, sizeof m.typed);
    }
    stop_typing();
    save();
}

}  // namespace

// The third argument is the layout: 0 and 1 move the selection with Up and Down and change items
// with Left and Right, and higher layouts swap the two. The fourth marks the pages the tab
// commands switch between.
const MenuPage P_START = page("", I_START, 0, 0);
const MenuPage P_PAUSE = page("PAUSE", I_PAUSE, 0, 0);
const MenuPage P_RESULTS = page("GAME OVER", I_RESULTS, 1, 0);
const MenuPage P_RUSH_RESULTS = page("BOSS RUSH", I_RUSH_RESULTS, 1, 0);
const MenuPage P_MODES = page("GAME MODES", I_MODES, 2, 0);
const MenuPage P_MISSIONS = page("MISSION MODE", I_MISSIONS, 3, 0);
const MenuPage P_SAVES = page("SAVES", I_SAVES, 1, 0);
const MenuPage P_EXTRAS = page("EXTRAS", I_EXTRAS, 1, 0);
const MenuPage P_RECORDS = page("RECORDS", I_RECORDS, 1, 0);
const MenuPage P_CHEATS = page("CHEATS", I_CHEATS, 1, 0);
const MenuPage P_DEBUG = page("DEBUG", I_DEBUG, 1, 0);
const MenuPage P_VIDEO = page("VIDEO", I_VIDEO, 1, 1);
const MenuPage P_AUDIO = page("AUDIO", I_AUDIO, 1, 1);
const MenuPage P_GAME = page("GAME", I_GAME, 1, 1);
const MenuPage P_KEYBOARD = page("KEYBOARD", I_KEYBOARD, 1, 1);
const MenuPage P_GAMEPAD = page("GAMEPAD", I_GAMEPAD, 1, 1);
const MenuPage P_SYSTEM = page("SYSTEM", I_SYSTEM, 1, 1);
const MenuPage P_ONLINE = page("PLAY ONLINE", I_ONLINE, 1, 0);
// The order the tab commands and show_tab follow. m.last_tab indexes it, so the Settings item
// reopens on the last tab shown.
const MenuPage* const SETTINGS_TABS[SETTINGS_TAB_COUNT] = {&P_VIDEO, &P_AUDIO,   &P_GAME,
                                                           &P_KEYBOARD, &P_GAMEPAD, &P_SYSTEM};

// The one menu state. The reference m at the top of this file aliases it.
MenuState menu_state;

namespace {

// Do-nothing defaults, so every platform hook can be called without a check until the window
// installs its own. max_window_scale gives 16, and play_online only reports that there is no
// network play.
void no_video() {}
void no_volume() {}
void no_window_size(int) {}
int no_max_window_scale() { return 16; }
SDL_Gamepad* no_gamepad(int) { return nullptr; }
void no_cycle(int, int) {}
void no_online(int) { fe_notify("%s", tr("This build has no network play")); }
void no_text_input(int) {}
void no_leave_online() {}

}  // namespace

// Aggregate initialisation fills MenuPlatform's members in their declaration order.
MenuPlatform menu_platform = {no_video,   no_volume, no_window_size, no_max_window_scale,
                              no_gamepad, no_cycle,  no_online,          no_text_input, no_leave_online};

const MenuPage* menu_top() { return m.depth >= 0 ? m.page[m.depth] : nullptr; }

// Fills out with the visible ids of p in order, at most MENU_MAX_ITEMS of them, and returns their
// count. Selections and hit indexes are positions in this list, not in p->items.
int menu_page_ops(const MenuPage* p, int out[MENU_MAX_ITEMS]) {
    int n = 0;
    if (!p) return 0;
    for (int i = 0; i < p->count && n < MENU_MAX_ITEMS; ++i)
        if (visible(p->items[i])) out[n++] = p->items[i];
    return n;
}

void menu_reset_all() {
    // The drawing's scale and the CRT's speed are the window's, not the menu's.
    const float scale = m.scale;
    const int crt_slow = m.crt_slow;
    if (m.typing >= 0) stop_typing();
    // Every other field goes back to MenuState's defaults, and this file's armed timer is cleared
    // too.
    m = MenuState{};
    m.scale = scale;
    m.crt_slow = crt_slow;
    armed = 0;
}

void menu_start() { only_page(&P_START, 0); }

// Selects the online item on the start page, pushes the online page and selects host (position 0)
// or join (position 1). When the online item is hidden, only the start page opens.
void menu_online(int hosting) {
    only_page(&P_START, 0);
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(&P_START, ids);
    for (int i = 0; i < n; ++i) {
        if (ids[i] != 122) continue;
        m.selection[0] = i;
        open_page(&P_ONLINE);
        m.selection[m.depth] = hosting ? 0 : 1;
    }
}
void menu_pause() { only_page(&P_PAUSE, 0); }

void menu_arcade_results() {
    only_page(fe_rush_mode() ? &P_RUSH_RESULTS : &P_RESULTS, 0);
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(m.page[0], ids);
    // Results open with the last visible item selected.
    m.selection[0] = n > 0 ? n - 1 : 0;
}

bool menu_open() { return m.depth >= 0; }
// True while the stack's root is the start page. This value is passed to fe_back_to_start.
bool menu_game_runs() { return m.depth >= 0 && m.page[0] == &P_START; }
int menu_capturing() { return m.capture >= 0; }

bool menu_confirming() { return m.depth >= 0 && m.confirm >= 0; }

// Clears the question before acting, and a No or an empty question does nothing. answering stops
// menu_do_action from asking again for the same id.
void menu_confirm_answer(bool yes) {
    const int id = m.confirm;
    m.confirm = -1;
    m.n_hits = 0;
    if (!yes || id < 0) return;
    answering = true;
    menu_do_action(id, 0);
    answering = false;
}

void menu_confirm_navigate(int command) {
    switch (command) {
    case MC_LEFT:
    case MC_RIGHT:
    case MC_UP:
    // Any direction toggles between the two answers.
    case MC_DOWN: m.confirm_yes = !m.confirm_yes; break;
    case MC_ACCEPT: menu_confirm_answer(m.confirm_yes != 0); break;
    case MC_BACK: menu_confirm_answer(false); break;
    default: break;
    }
}
// Turning the pad on only switches hints away from keys. A pad style already chosen is kept.
void menu_set_gamepad(int on) {
    if (!on) m.gamepad_hints = HINTS_KEYS;
    else if (m.gamepad_hints == HINTS_KEYS) m.gamepad_hints = HINTS_XBOX;
}

// A style the player set (1-3) wins. Otherwise the SDL gamepad type decides, and any type not
// listed gets Xbox hints.
void menu_set_gamepad_type(int sdl_type, int style) {
    switch (style) {
    case 2: m.gamepad_hints = HINTS_PLAYSTATION; return;
    case 3: m.gamepad_hints = HINTS_NINTENDO; return;
    case 1: m.gamepad_hints = HINTS_XBOX; return;
    default: break;  // automatic, or an arcade stick: as the pad names itself
    }
    switch (sdl_type) {
    case SDL_GAMEPAD_TYPE_PS3:
    case SDL_GAMEPAD_TYPE_PS4:
    case SDL_GAMEPAD_TYPE_PS5: m.gamepad_hints = HINTS_PLAYSTATION; break;
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: m.gamepad_hints = HINTS_NINTENDO; break;
    default: m.gamepad_hints = HINTS_XBOX; break;
    }
}

// Index 0 stands for the default form. The current value is looked for from index 1 on, and a
// value not found gives 0.
int menu_form_index() {
    const int current = cheats_form(m.cheat_player);
    for (int i = 1; i < game_profile.form_count; ++i)
        if (static_cast<int>(game_profile.forms[i].value) == current) return i;
    return 0;
}

// On the gamepad tab the slot becomes PAD_NONE and the player's profile is stored. On the keyboard
// tab the key becomes 0, except for id 83, which keeps its key.
void menu_bind_clear(int id) {
    if (!menu_is_binding(id)) return;
    if (menu_top() == &P_GAMEPAD) {
        *pad_slot(id) = PAD_NONE;
        config_profile_store(cfg, m.bind_player & 1);
    } else {
        if (id == 83) {
            fe_notify("%s", tr("The menu needs a key"));
            return;
        }
        *key_slot(id) = 0;
    }
    save();
}

void menu_bind_defaults() {
    // Defaults are built in a static copy, and only the open tab's tables are copied over. On the
    // gamepad tab only the selected player's pads and style change, while shortcut pads reset for
    // everyone.
    static Settings d;
    config_defaults(d);
    const int p = m.bind_player & 1;
    if (menu_top() == &P_GAMEPAD) {
        std::memcpy(cfg.pad[p], d.pad[p], sizeof cfg.pad[p]);
        cfg.style[p] = 0;
        config_profile_store(cfg, p);
        std::memcpy(cfg.hotkey_pads, d.hotkey_pads, sizeof cfg.hotkey_pads);
    } else {
        std::memcpy(cfg.keys, d.keys, sizeof cfg.keys);
        std::memcpy(cfg.hotkey_keys, d.hotkey_keys, sizeof cfg.hotkey_keys);
    }
    fe_notify("%s", tr("Default controls restored"));
}

// Items that would change the machine or the files behind an online game's
// back: the save slots, the resume point, the game modes (Boss Rush among
// them), cheats, debug, the sound test, service and reset, and the settings
// both sides agreed on before play (slowdown, blood), which would set one
// machine apart from the other. Back to the start screen leaves the online
// game.
static bool off_online(int id) {
    static constexpr int OFF[] = {0, 2, 3, 5, 9, 10, 11, 12, 13, 14, 21, 60, 61, 97, 98, 99, 100, 122, 123, 124};
    for (int off : OFF)
        if (off == id) return true;
    return false;
}

void menu_do_action(int id, int dir) {
    // The online refusal comes first, for Left and Right as well as Accept.
    if (net_session_running() && off_online(id)) {
        fe_notify("%s", tr("Not during an online game"));
        return;
    }
    // Only Accept asks. Left and Right on a save or load item just step the slot.
    if (dir == 0 && !answering && needs_confirmation(id)) {
        m.confirm = id;
        m.confirm_yes = 0;
        m.n_hits = 0;
        return;
    }
    // d is the step for items that change both ways, with Accept counting as +1.
    const int d = dir == 0 ? 1 : dir;
    const uint64_t notice_before = events_posted();
    // Records are invalidated by Accept on cheats 103-108 and on 114. Left and Right count only on
    // 107 and 108, which act on any direction.
    if ((dir == 0 && id >= 103 && id <= 108) || (dir == 0 && id == 114) ||
        (dir != 0 && (id == 107 || id == 108)))
        records_invalidate();
    switch (id) {
    case 0: if (dir == 0) { close_menu(); fe_play(); } break;
    case 1: if (dir == 0) close_menu(); break;
    case 2:
    case 3:
        if (dir != 0) {
            slot_step(dir);
        } else {
            close_menu();
            if (id == 2) fe_state_save(); else fe_state_load();
        }
        break;
    case 4: if (dir == 0) open_page(SETTINGS_TABS[m.last_tab]); break;
    case 5: if (dir == 0) sounds_show(); break;
    case 6: if (dir == 0) open_page(&P_EXTRAS); break;
    case 7:
    case 21:
        if (dir == 0 && net_session_running()) {
            menu_platform.leave_online();
        } else if (dir == 0) {
            fe_back_to_start(menu_game_runs());
            only_page(&P_START, 0);
        }
        break;
    case 8: if (dir == 0) fe_quit(); break;
    case 9: if (dir == 0) open_page(&P_MODES); break;
    case 10: if (dir == 0) open_page(&P_SAVES); break;
    case 11: if (dir == 0 && fe_resume()) close_menu(); break;
    case 12:
        if (dir == 0) {
            close_menu();
            // ARC_CONTINUES is indexed by arc_choice, which Left and Right cycle through 0..4.
            fe_arcade_start(ARC_CONTINUES[m.arc_choice]);
        } else {
            m.arc_choice = cyc(m.arc_choice, 5, dir);
        }
        break;
    case 13: if (dir == 0) open_page(&P_MISSIONS); break;
    case 14:
        if (dir != 0) break;
        if (progress_rush_unlocked()) {
            close_menu();
            fe_rush_start();
        } else {
            fe_notify("%s", tr("Complete the game in Arcade or Mission mode first"));
        }
        break;
    case 22: if (dir == 0) open_page(&P_RECORDS); break;
    case 43: cfg.integer_scale = !cfg.integer_scale; break;
    case 44: {
        const int n = menu_platform.max_window_scale();
        // Accept steps the window scale up and wraps from n to 1. Left and Right wrap both ways:
        // with n = 4, scale 1 and dir -1 give ((0 - 1) % 4 + 4) % 4 + 1 = 4.
        if (dir == 0) cfg.scale = cfg.scale % n + 1;
        else cfg.scale = ((cfg.scale - 1 + dir) % n + n) % n + 1;
        menu_platform.window_size(cfg.scale);
        break;
    }
    case 45: cfg.focus_pause = !cfg.focus_pause; break;
    case 46: cfg.fast_boot = !cfg.fast_boot; break;
    case 47: cfg.boss_bar = !cfg.boss_bar; break;
    case 48: cfg.runahead = cyc(cfg.runahead, 3, d); break;
    case 49: cfg.gamepad_hides_cursor = !cfg.gamepad_hides_cursor; break;
    case 50:
        cfg.language = cyc(cfg.language, 2, d);
        lang_set(static_cast<unsigned>(cfg.language));
        break;
    case 51: cfg.fullscreen = !cfg.fullscreen; menu_platform.apply_video(); break;
    case 52: cfg.vsync = !cfg.vsync; menu_platform.apply_video(); break;
    case 53: cfg.aspect = cyc(cfg.aspect, 2, d); break;
    case 54: cfg.filter = cyc(cfg.filter, 3, d); break;
    case 55: cfg.scanlines = !cfg.scanlines; break;
    case 56: cfg.crt = cyc(cfg.crt, 4, d); break;
    case 57: cfg.crt_curve = !cfg.crt_curve; break;
    case 58: percent_step(cfg.volume, dir); menu_platform.apply_volume(); break;
    case 59: percent_step(cfg.rumble, dir); rumble_strength(cfg.rumble); break;
    case 60:
        cfg.turbo = cyc(cfg.turbo, 3, d);
        cpu_turbo = cfg.turbo;
        break;
    case 61:
        if (profile_supported()) {
            cfg.blood = !cfg.blood;
            fe_apply_blood();
        } else {
            fe_notify("%s", tr("Unrecognized game version: cheats and debug are off"));
        }
        break;
    case 62: cfg.autofire[0] = cyc(cfg.autofire[0], 3, d); break;
    case 63: cfg.autofire[1] = cyc(cfg.autofire[1], 3, d); break;
    case 64: cfg.autofire_per_second = cyc(cfg.autofire_per_second, 3, d); break;
    case 65: cfg.start_screen = !cfg.start_screen; break;
    case 121: {
        static constexpr int SIZES[3] = {100, 125, 150};
        // The stored size is first read as the nearest lower of 100, 125 and 150, so 130 counts as
        // 125 and Right gives 150.
        const int now = cfg.text_size >= 150 ? 2 : cfg.text_size >= 125 ? 1 : 0;
        cfg.text_size = SIZES[cyc(now, 3, d)];
        break;
    }
    case 66: m.bind_player = !m.bind_player; break;
    case 67: menu_platform.cycle_gamepad(m.bind_player, d); break;
    case 68: {
        const int p = m.bind_player & 1;
        // Loads the newly chosen profile. When the player has a pad, that pad's GUID is first
        // removed from every profile and then written into the chosen one, so only this profile
        // names the device.
        cfg.profile[p] = cyc(cfg.profile[p], PROFILE_COUNT, d);
        config_profile_load(cfg, p);
        if (SDL_Gamepad* pad = menu_platform.player_gamepad(p)) {
            char guid[DEVICE_SIZE] = {};
            SDL_GUIDToString(SDL_GetGamepadGUIDForID(SDL_GetGamepadID(pad)), guid, sizeof guid);
            for (PadProfile& pr : cfg.profiles)
                if (std::strcmp(pr.device, guid) == 0) pr.device[0] = 0;
            SDL_strlcpy(cfg.profiles[cfg.profile[p]].device, guid, DEVICE_SIZE);
        }
        break;
    }
    case 69:
        cfg.style[m.bind_player & 1] = cyc(cfg.style[m.bind_player & 1], 5, d);
        config_profile_store(cfg, m.bind_player & 1);
        break;
    case 95:
        if (dir != 0) break;
        // A press within 3 s of the first restores the defaults and disarms. Any other press arms
        // again.
        if (armed && SDL_GetTicks() < armed) {
            menu_bind_defaults();
            armed = 0;
        } else {
            armed = SDL_GetTicks() + 3000;
            fe_notify("%s", tr("Press again to restore the defaults"));
        }
        break;
    case 96:
        debug_enable(!debug_enabled());
        cfg.debug = debug_enabled();
        break;
    case 97: if (dir == 0) { close_menu(); fe_service(); } break;
    case 98: if (dir == 0) { close_menu(); fe_reset(); } break;
    case 99:
        if (dir != 0) break;
        if (profile_supported()) open_page(&P_CHEATS);
        else fe_notify("%s", tr("Unrecognized game version: cheats and debug are off"));
        break;
    case 100: if (dir == 0) open_page(&P_DEBUG); break;
    case 101: cheats_start_mission = cyc(cheats_start_mission, missions(), d); break;
    case 102: m.cheat_player = !m.cheat_player; break;
    case 103:
        if (dir != 0) m.cheat_weapon = cyc(m.cheat_weapon, cheats_weapons(), dir);
        else cheat_result(cheats_give_weapon(m.cheat_player, m.cheat_weapon), notice_before);
        break;
    case 104:
        if (dir != 0) m.cheat_vehicle = cyc(m.cheat_vehicle, game_profile.vehicle_count, dir);
        else cheat_result(cheats_spawn_vehicle(m.cheat_vehicle), notice_before);
        break;
    case 105: if (dir == 0) cheat_result(cheats_set_bombs(m.cheat_player, 99), notice_before); break;
    case 106:
        if (dir != 0) m.cheat_lives = cyc(m.cheat_lives, 10, dir);
        else cheat_result(cheats_set_lives(m.cheat_player, m.cheat_lives), notice_before);
        break;
    case 107:
        // The soldier advances through 4 values whatever the direction, wrapping from 3 to 0.
        if (!cheats_set_soldier(m.cheat_player, (cheats_soldier(m.cheat_player) + d) % 4) &&
            events_posted() == notice_before)
            fe_notify("%s", tr("Only during a mission"));
        break;
    case 108: {
        const int f = game_profile.form_count;
        if (f <= 0) break;
        int i = menu_form_index();
        // Forms step by one either way and wrap. Index 0 sends the value 0.
        i = ((i + (dir < 0 ? -1 : 1)) % f + f) % f;
        const int value = i == 0 ? 0 : static_cast<int>(game_profile.forms[i].value);
        cheat_result(cheats_set_form(m.cheat_player, value), notice_before);
        break;
    }
    case 113:
        cfg.devmode = !cfg.devmode;
        cheats_devmode = cfg.devmode;
        cheats_apply();
        break;
    case 114: if (dir == 0) { close_menu(); fe_dev_menu(); } break;
    case 122: if (dir == 0) open_page(&P_ONLINE); break;
    case 123:
        if (dir == 0) {
            close_menu();
            menu_platform.play_online(1);
        }
        break;
    case 124:
        if (dir != 0) break;
        // Join with no address selects the address field and opens its editor instead of joining.
        if (!cfg.net_address[0]) {
            // Nothing to join yet: straight to typing it.
            fe_notify("%s", tr("Type the other player's address first"));
            int ids[MENU_MAX_ITEMS];
            const int n = menu_page_ops(menu_top(), ids);
            for (int i = 0; i < n; ++i)
                if (ids[i] == 125) m.selection[m.depth] = i;
            start_typing(125);
            break;
        }
        close_menu();
        menu_platform.play_online(0);
        break;
    case 125:
    case 126: if (dir == 0) start_typing(id); break;
    // Delay runs from -1 to NET_DELAY_MAX. Adding one lets -1 sit at index 0: if NET_DELAY_MAX
    // were 3, a delay of 3 with Right gives cyc(4, 5, 1) - 1 = -1.
    case 127: cfg.net_delay = cyc(cfg.net_delay + 1, NET_DELAY_MAX + 2, d) - 1; break;
    default:
        if (menu_is_binding(id) && dir == 0) {
            // The binding now waits for the next key or button. The 6 s deadline is checked only
            // on the gamepad tab, by menu_capture_timeout.
            m.capture = id;
            m.capture_deadline = SDL_GetTicks() + 6000;
        } else if (id >= 35 && id <= 42 && dir == 0) {
            const int k = id - 35;
            // Mission k is locked while k is at least progress_unlocked().
            if (k >= progress_unlocked()) {
                fe_notify(tr("Complete mission %d first"), k);
            } else {
                close_menu();
                fe_mission_start(k);
            }
        } else if ((id >= 109 && id <= 112) || (id >= 115 && id <= 120)) {
            const uint16_t mask = dip_mask(id);
            // Toggles the switch: if any bit of the mask is missing, all of them are set;
            // otherwise all are cleared.
            if ((cheats_dips & mask) != mask) cheats_dips = static_cast<uint16_t>(cheats_dips | mask);
            else cheats_dips = static_cast<uint16_t>(cheats_dips & ~mask);
            cheats_apply();
        }
        break;
    }
}

void menu_navigate(int command) {
    if (m.depth < 0) return;
    const MenuPage* p = m.page[m.depth];
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(p, ids);
    int& sel = m.selection[m.depth];
    // The visible list can change between calls when a setting hides items, so a selection outside
    // it goes back to 0.
    if (sel >= n || sel < 0) sel = 0;
    if (command == MC_PREV_TAB || command == MC_NEXT_TAB) {
        if (p->tabbed) {
            int tab = 0;
            for (int t = 0; t < SETTINGS_TAB_COUNT; ++t)
                if (SETTINGS_TABS[t] == p) tab = t;
            show_tab(tab + (command == MC_NEXT_TAB ? 1 : -1));
            return;
        }
        // On pages without tabs the tab commands act as Left and Right.
        command = command == MC_NEXT_TAB ? MC_RIGHT : MC_LEFT;
    }
    if (command == MC_BACK) {
        // Back pops one page and saves. At the root only the pause page closes, while the start
        // and results pages stay open.
        if (m.depth > 0) {
            --m.depth;
            m.n_hits = 0;
            save();
        } else if (p == &P_PAUSE) {
            close_menu();
        }
        return;
    }
    if (n == 0) return;
    const int item = ids[sel];
    if (p->layout <= 1) {
        switch (command) {
        case MC_UP:
        case MC_DOWN: {
            const int step = command == MC_UP ? -1 : 1;
            int s = sel;
            // Up and Down skip ids 70 and 82. The guard stops after n steps.
            for (int guard = 0; guard < n; ++guard) {
                s = ((s + step) % n + n) % n;
                if (ids[s] != 70 && ids[s] != 82) break;
            }
            sel = s;
            break;
        }
        case MC_LEFT: menu_do_action(item, -1); break;
        case MC_RIGHT: menu_do_action(item, +1); break;
        case MC_ACCEPT: menu_do_action(item, 0); break;
        case MC_CLEAR: if (menu_is_binding(item)) menu_bind_clear(item); break;
        default: break;
        }
    } else {
        // In other layouts Left and Right move the selection, and Up and Down change the item,
        // with Up as +1.
        switch (command) {
        case MC_LEFT: sel = ((sel - 1) % n + n) % n; break;
        case MC_RIGHT: sel = (sel + 1) % n; break;
        case MC_UP: menu_do_action(item, +1); break;
        case MC_DOWN: menu_do_action(item, -1); break;
        case MC_ACCEPT: menu_do_action(item, 0); break;
        default: break;
        }
    }
}

// On the gamepad tab an input conflicts when another action or shortcut pad of the same player
// holds it. On the keyboard tab a key is checked against both players' keys and all shortcuts.
// Unset bindings never conflict.
bool menu_binding_conflict(int id) {
    if (!menu_is_binding(id)) return false;
    const int p = m.bind_player & 1;
    if (menu_top() == &P_GAMEPAD) {
        const PadInput* slot = pad_slot(id);
        if (*slot < 0) return false;
        for (int i = 0; i < int{ACTION_COUNT} + int{HOTKEY_COUNT}; ++i) {
            const PadInput* o = i < ACTION_COUNT ? &cfg.pad[p][i] : &cfg.hotkey_pads[i - ACTION_COUNT];
            if (o != slot && *o == *slot) return true;
        }
        return false;
    }
    const int32_t* slot = key_slot(id);
    if (*slot <= 0) return false;
    for (int q = 0; q < 2; ++q)
        for (int a = 0; a < ACTION_COUNT; ++a)
            if (&cfg.keys[q][a] != slot && cfg.keys[q][a] == *slot) return true;
    for (int h = 0; h < HOTKEY_COUNT; ++h)
        if (&cfg.hotkey_keys[h] != slot && cfg.hotkey_keys[h] == *slot) return true;
    return false;
}

void menu_capture_key(int scancode) {
    if (m.capture < 0) return;
    const int id = m.capture;
    if (menu_top() == &P_GAMEPAD) {
        // On the gamepad tab keys do not bind; Escape cancels the capture and other keys are
        // ignored.
        if (scancode == SDL_SCANCODE_ESCAPE) {
            fe_notify("%s", tr("Unchanged"));
            end_capture();
        }
        return;
    }
    int32_t* slot = key_slot(id);
    if (!slot) {
        end_capture();
        return;
    }
    // Escape cancels, except on id 83, which then takes Escape as its key. Delete and Backspace
    // clear the binding, except on id 83, which must keep a key.
    if (scancode == SDL_SCANCODE_ESCAPE && id != 83) {
        fe_notify("%s", tr("Unchanged"));
        end_capture();
        return;
    }
    if (scancode == SDL_SCANCODE_DELETE || scancode == SDL_SCANCODE_BACKSPACE) {
        if (id == 83) fe_notify("%s", tr("The menu needs a key"));
        else *slot = 0;
        end_capture();
        return;
    }
    // Conflicts: player 1's keys, player 2's keys, then the shortcuts.
    int32_t* others[2 * int{ACTION_COUNT} + int{HOTKEY_COUNT}];
    int n = 0;
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < ACTION_COUNT; ++a) others[n++] = &cfg.keys[p][a];
    for (int h = 0; h < HOTKEY_COUNT; ++h) others[n++] = &cfg.hotkey_keys[h];
    for (int i = 0; i < n; ++i) {
        int32_t* o = others[i];
        if (o == slot || *o != scancode) continue;
        // Swapping an empty slot onto the menu shortcut would leave the menu with no key, so the
        // capture ends unchanged.
        const bool menu_key = o == &cfg.hotkey_keys[HK_MENU];
        if (menu_key && *slot == 0) {
            fe_notify("%s", tr("The menu needs a key"));
            end_capture();
            return;
        }
        *o = *slot;
        char name[160];
        if (i < 2 * ACTION_COUNT) {
            const int p = i / ACTION_COUNT;
            const char* control = tr(ACTION_LABEL[i % ACTION_COUNT]);
            // The notice names the other player only when a player binding swapped with the other
            // player's key.
            if (p == (m.bind_player & 1) || id >= 83)
                std::snprintf(name, sizeof name, "%s", control);
            else
                std::snprintf(name, sizeof name, tr("%s (player %d)"), control, p + 1);
        } else {
            std::snprintf(name, sizeof name, "%s", tr(HOTKEY_LABEL[i - 2 * ACTION_COUNT]));
        }
        fe_notify(tr("Swapped with %s"), name);
        break;
    }
    *slot = scancode;
    end_capture();
}

void menu_capture_button(int pad_input) {
    // Buttons bind only on the gamepad tab, and only to valid inputs. Swaps stay within the
    // selected player's pads and the shortcut pads, and the player's profile is stored afterwards.
    if (m.capture < 0 || menu_top() != &P_GAMEPAD || pad_input < 0 || pad_input >= PAD_INPUT_COUNT) return;
    PadInput* slot = pad_slot(m.capture);
    if (!slot) {
        end_capture();
        return;
    }
    const int p = m.bind_player & 1;
    for (int i = 0; i < int{ACTION_COUNT} + int{HOTKEY_COUNT}; ++i) {
        PadInput* o = i < ACTION_COUNT ? &cfg.pad[p][i] : &cfg.hotkey_pads[i - ACTION_COUNT];
        if (o == slot || *o != pad_input) continue;
        *o = *slot;
        fe_notify(tr("Swapped with %s"), tr(i < ACTION_COUNT ? ACTION_LABEL[i] : HOTKEY_LABEL[i - ACTION_COUNT]));
        break;
    }
    *slot = pad_input;
    config_profile_store(cfg, p);
    end_capture();
}

void menu_capture_timeout() {
    // Only a gamepad capture times out. A keyboard capture waits for a key.
    if (m.capture >= 0 && menu_top() == &P_GAMEPAD && SDL_GetTicks() > m.capture_deadline) {
        fe_notify("%s", tr("Unchanged"));
        end_capture();
    }
}

int menu_typing() { return m.depth >= 0 && m.typing >= 0; }

// Up and Down step the character at the cursor as a gamepad does. Escape closes the editor without
// keeping the text.
void menu_type_key(int scancode) {
    if (!menu_typing()) return;
    const int len = static_cast<int>(std::strlen(m.typed));
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: finish_typing(); break;
    case SDL_SCANCODE_ESCAPE: stop_typing(); break;
    case SDL_SCANCODE_BACKSPACE: erase_typed(true); break;
    case SDL_SCANCODE_DELETE: erase_typed(false); break;
    case SDL_SCANCODE_LEFT: if (m.typed_cursor > 0) --m.typed_cursor; break;
    case SDL_SCANCODE_RIGHT: if (m.typed_cursor < len) ++m.typed_cursor; break;
    case SDL_SCANCODE_HOME: m.typed_cursor = 0; break;
    case SDL_SCANCODE_END: m.typed_cursor = len; break;
    case SDL_SCANCODE_UP: step_typed(1); break;
    case SDL_SCANCODE_DOWN: step_typed(-1); break;
    default: break;
    }
}

void menu_type_text(const char* utf8) {
    if (!menu_typing() || !utf8) return;
    // Only the characters an address or a port is made of; the rest of
    // what a keyboard can type (accents, spaces, emoji) never goes in.
    for (const char* p = utf8; *p; ++p) insert_typed(*p);
}

void menu_type_command(int command) {
    if (!menu_typing()) return;
    const int len = static_cast<int>(std::strlen(m.typed));
    switch (command) {
    case MC_UP: step_typed(1); break;
    case MC_DOWN: step_typed(-1); break;
    case MC_LEFT: if (m.typed_cursor > 0) --m.typed_cursor; break;
    case MC_RIGHT: if (m.typed_cursor < len) ++m.typed_cursor; break;
    // Clear erases before the cursor when it is at the end, otherwise at it.
    case MC_CLEAR: erase_typed(m.typed_cursor >= len); break;
    case MC_ACCEPT: finish_typing(); break;
    case MC_BACK: stop_typing(); break;
    default: break;
    }
}

// Hit areas are recorded in logical units while the menu is drawn. Past MENU_MAX_HITS, further
// areas are dropped.
void menu_add_hit(float x, float y, float w, float h, int kind, int index, int direction) {
    if (m.n_hits >= MENU_MAX_HITS) return;
    m.hits[m.n_hits++] = MenuHit{x, y, w, h, kind, index, direction};
}

namespace {

// Divides window coordinates by m.scale to get logical units and searches newest first, so a later
// area wins where areas overlap. Edges count as inside, and with no scale nothing is hit.
const MenuHit* hit_at(float x, float y) {
    if (m.scale <= 0) return nullptr;
    const float px = x / m.scale, py = y / m.scale;
    for (int i = m.n_hits - 1; i >= 0; --i) {
        const MenuHit& h = m.hits[i];
        if (px >= h.x && px <= h.x + h.w && py >= h.y && py <= h.y + h.h) return &h;
    }
    return nullptr;
}

}  // namespace

void menu_mouse_move(float x, float y) {
    if (m.depth < 0 || m.capture >= 0 || m.typing >= 0) return;
    const MenuHit* h = hit_at(x, y);
    // Kinds 0 and 1 are item areas whose index is a position in the visible list.
    if (h && (h->kind == 0 || h->kind == 1)) m.selection[m.depth] = h->index;
}

void menu_mouse_click(float x, float y) {
    if (m.depth < 0 || m.capture >= 0) return;
    const MenuHit* found = hit_at(x, y);
    if (!found) return;
    // The hit is copied before acting, since actions reset the hit count.
    const MenuHit h = *found;
    // While a value is typed only the bottom bar's hints answer.
    if (m.typing >= 0) {
        if (h.kind == 3) menu_type_command(h.index);
        return;
    }
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(menu_top(), ids);
    // Kind 0 accepts an item, kind 1 changes it in h.direction, kind 2 picks a settings tab and
    // kind 3 is a hint whose index is a menu command.
    switch (h.kind) {
    case 0:
    case 1:
        if (h.index < n) {
            m.selection[m.depth] = h.index;
            menu_do_action(ids[h.index], h.kind == 0 ? 0 : h.direction);
        }
        break;
    case 2:
        if (menu_top()->tabbed) show_tab(h.index);
        break;
    case 3: menu_navigate(h.index); break;
    default: break;
    }
}

void menu_mouse_wheel(float y) {
    if (m.depth < 0 || m.capture >= 0 || m.typing >= 0 || y == 0) return;
    // The wheel moves the selection along the page's own axis, up for Up or Left.
    if (menu_top()->layout <= 1)
        menu_navigate(y > 0 ? MC_UP : MC_DOWN);
    else
        menu_navigate(y > 0 ? MC_LEFT : MC_RIGHT);
}

// Kind 4 areas are the question's answers. Hovering highlights one and a click answers with it,
// where a nonzero index means Yes.
void menu_confirm_mouse(float x, float y, bool click) {
    const MenuHit* h = hit_at(x, y);
    if (!h || h->kind != 4) return;
    m.confirm_yes = h->index;
    if (click) menu_confirm_answer(h->index != 0);
}

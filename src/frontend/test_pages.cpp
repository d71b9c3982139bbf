#include "frontend/test_pages.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "features/modes.h"
#include "frontend/netplay.h"
#include "files/syspath.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "ui/menu_state.h"

namespace {

// Scripts: tokens separated by blanks, one token per iteration.
//   U D L R A B C Q E  a key: arrows, Return, Escape, Delete, Q, E
//   go:N     Down until the selected item is N (or give up after 40 tries)
//   tab:N    E until the settings tab N shows
//   k:N      the key with scancode N
//   p:N      gamepad button N (a virtual gamepad is attached first)
//   click:N  a left click on the centre of item N's row
//   move:N   the mouse moved onto item N's row
//   t:TEXT   TEXT typed, as the system's text input delivers it
//   net      nothing until an online game runs
//   w        nothing (one iteration passes)
// The page "script" runs the tokens of QW_TEST_SCRIPT.
struct Script {
    const char* page;
    const char* tokens;
};

constexpr Script SCRIPTS[] = {
    {"settings", "go:4 A"},
    {"video", "go:4 A tab:0"},
    {"gametab", "go:4 A tab:2"},
    {"system", "go:4 A tab:5"},
    {"keyboard", "go:4 A tab:3 go:71"},
    {"kbcapture", "go:4 A tab:3 go:71 A"},
    {"kbscroll", "go:4 A tab:3 go:94"},
    {"kbswap", "go:4 A tab:3 go:71 A k:81"},
    {"hotkeys", "go:4 A tab:3 go:83"},
    {"gamepad", "go:4 A tab:4 go:71"},
    {"padcapture", "go:4 A tab:4 go:71 A"},
    {"padstick", "go:4 A tab:4 go:69 R R R R go:71"},
    {"padprofile", "go:4 A tab:4 go:68 R"},
    {"mouse", "w w move:6 w click:6 w"},
    {"menu", "go:0 A w w B"},
    {"cheats", "go:6 A go:99 A"},
    {"debug", "go:6 A go:100 A"},
    {"records", "go:6 A go:22 A"},
    {"rename", "go:6 A go:5 A"},
    {"play", "go:0 A"},
    {"resume", "go:11 A"},
    {"arcade", "go:9 A"},
    {"missions", "go:9 A R A"},
    {"mission1", "go:9 A R A"},
    {"mission2", "go:9 A R A R"},
    {"mission3", "go:9 A R A R R"},
    {"mission4", "go:9 A R A R R R"},
    {"mission5", "go:9 A R A R R R R"},
    {"mission6", "go:9 A R A R R R R R"},
    {"mission7", "go:9 A R A R R R R R R"},
    {"mission8", "go:9 A R A R R R R R R R"},
    {"results", "results"},
    {"rushresults", "rush results"},
    {"online", "go:122 A"},
    {"typing", "go:122 A go:125 A t:192.168.0.7:7000 L L L"},
};

const char* position = nullptr;  // the next token of the running script
int tries = 0;
SDL_JoystickID virtual_pad = 0;

void push_key(SDL_Scancode k) {
    for (const bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = k;
        e.key.key = SDL_GetKeyFromScancode(k, SDL_KMOD_NONE, false);
        e.key.down = down;
        e.key.timestamp = SDL_GetTicksNS();
        SDL_PushEvent(&e);
    }
}

void push_button(int button) {
    if (!virtual_pad) virtual_pad = test_pad_attach();
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.which = virtual_pad;
    e.gbutton.button = static_cast<uint8_t>(button);
    e.gbutton.down = true;
    SDL_PushEvent(&e);
}

int selected_item() {
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(menu_top(), ids);
    const int sel = menu_state.depth >= 0 ? menu_state.selection[menu_state.depth] : -1;
    return sel >= 0 && sel < n ? ids[sel] : -1;
}

// The centre of the row of item `id` on the page shown, in render pixels.
bool item_point(int id, float& x, float& y) {
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(menu_top(), ids);
    for (int i = 0; i < menu_state.n_hits; ++i) {
        const MenuHit& h = menu_state.hits[i];
        if (h.kind != 0 || h.index >= n || ids[h.index] != id) continue;
        x = (h.x + h.w / 2) * menu_state.scale;
        y = (h.y + h.h / 2) * menu_state.scale;
        return true;
    }
    return false;
}

void push_mouse(bool click, float x, float y) {
    SDL_Event e{};
    if (click) {
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.down = true;
        e.button.x = x;
        e.button.y = y;
    } else {
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = 10;
    }
    SDL_PushEvent(&e);
}

// Runs the token at `position`; returns whether to go on to the next one.
bool run_token(const char* t, size_t len) {
    std::string_view token(t, len);
    if (token.rfind("go:", 0) == 0) {
        const int want = std::atoi(t + 3);
        if (selected_item() == want) return true;
        if (++tries > 40) {
            position = "";  // the item is not on this page: the script stops here
            return false;
        }
        push_key(SDL_SCANCODE_DOWN);
        return false;
    }
    if (token.rfind("tab:", 0) == 0) {
        const int want = std::atoi(t + 4);
        if (!menu_top() || !menu_top()->tabbed || menu_state.last_tab == want || ++tries > 8) return true;
        push_key(SDL_SCANCODE_E);
        return false;
    }
    if (token.rfind("k:", 0) == 0) {
        push_key(static_cast<SDL_Scancode>(std::atoi(t + 2)));
        return true;
    }
    if (token.rfind("t:", 0) == 0) {
        // SDL keeps the pointer until the event is read: the text lives
        // in the script itself, cut at the token's end here.
        static char typed[128];
        std::snprintf(typed, sizeof typed, "%.*s", static_cast<int>(len - 2), t + 2);
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.text = typed;
        SDL_PushEvent(&e);
        return true;
    }
    if (token.rfind("p:", 0) == 0) {
        push_button(std::atoi(t + 2));
        return true;
    }
    if (token.rfind("click:", 0) == 0 || token.rfind("move:", 0) == 0) {
        const bool click = t[0] == 'c';
        float x = 0, y = 0;
        if (item_point(std::atoi(t + (click ? 6 : 5)), x, y)) push_mouse(click, x, y);
        return true;
    }
    if (token == "net") return netplay_active() != 0;
    if (token == "rush") {
        modes_arc.rush = 1;
        return true;
    }
    if (token == "results") {
        menu_arcade_results();
        return true;
    }
    if (len == 1) {
        switch (t[0]) {
        case 'U': push_key(SDL_SCANCODE_UP); break;
        case 'D': push_key(SDL_SCANCODE_DOWN); break;
        case 'L': push_key(SDL_SCANCODE_LEFT); break;
        case 'R': push_key(SDL_SCANCODE_RIGHT); break;
        case 'A': push_key(SDL_SCANCODE_RETURN); break;
        case 'B': push_key(SDL_SCANCODE_ESCAPE); break;
        case 'C': push_key(SDL_SCANCODE_DELETE); break;
        case 'Q': push_key(SDL_SCANCODE_Q); break;
        case 'E': push_key(SDL_SCANCODE_E); break;
        default: break;
        }
    }
    return true;
}

}  // namespace

bool test_page_running() { return position != nullptr; }

const char* test_page_script(const char* page) {
    if (std::strcmp(page, "script") == 0) {
        const char* tokens = env_text("QW_TEST_SCRIPT");
        return tokens ? tokens : "";
    }
    for (const Script& s : SCRIPTS)
        if (std::strcmp(s.page, page) == 0) return s.tokens;
    return nullptr;
}

void test_page_step(const char* page, long iteration) {
    if (iteration == 0) {
        position = test_page_script(page);
        tries = 0;
        // The pages past the start screen need it open, whatever the file says.
        if (position && !menu_open()) menu_start();
        return;
    }
    // The first frames draw the page once so its rows are known.
    if (!position || iteration < 2) return;
    while (*position == ' ') ++position;
    if (!*position) {
        position = nullptr;
        return;
    }
    size_t len = 0;
    while (position[len] && position[len] != ' ') ++len;
    if (run_token(position, len) && *position) {
        position += len;
        tries = 0;
    }
}

namespace {

constexpr int RUMBLES_KEPT = 64;
TestRumble rumbles[RUMBLES_KEPT];
int rumble_count = 0;

bool felt(void*, Uint16 low, Uint16 high) {
    if (rumble_count < RUMBLES_KEPT) rumbles[rumble_count++] = {low, high};
    return true;
}

}  // namespace

SDL_JoystickID test_pad_attach() {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Test pad";
    desc.Rumble = felt;
    return SDL_AttachVirtualJoystick(&desc);
}

int test_pad_rumbles(const TestRumble** calls) {
    *calls = rumbles;
    return rumble_count;
}

// Test page "crawl-keys", "crawl-pad" or "crawl-mouse": walks every menu
// page a player can reach from the start screen and from the pause menu,
// with one kind of input, by events pushed into SDL's queue (a virtual
// gamepad for "pad") one iteration at a time, and checks after each one
// what the player would see:
//   - moving through a page's items changes the picture;
//   - Back returns to the page it came from, with its selection kept;
//   - the pages below the top one, and the machine, never react (in the
//     sound test the mouse also clicks where the hidden Extras items are).
// Items that quit, reset, or start a game or a long job are not chosen;
// items that open a page or a screen are followed. Each page reached and
// each fault found is a line of QW_CRAWL_REPORT; the last line is "done".
#include "frontend/test_crawl.h"
#include "features/session.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/syspath.h"
#include "frontend/platform.h"
#include "frontend/screens.h"
#include "ui/menu.h"
#include "ui/menu_state.h"
#include "ui/sounds.h"

namespace {

enum class Via { keys, pad, mouse };

// Items whose choice opens a page or a screen.
constexpr int LINKS[] = {4, 5, 6, 9, 10, 13, 22, 99, 100, 122, 125};

bool is_link(int id) {
    for (int l : LINKS)
        if (l == id) return true;
    return false;
}

struct Level {
    const MenuPage* page;  // nullptr: the sound test
    int depth;
    int next;  // the next item to visit
    int tabs;  // settings tabs visited
};

// What the next observation must show.
struct Expect {
    bool active;
    ScreenKind top;
    const MenuPage* page;  // for SCREEN_MENU
    int depth;
    int selection;         // -1: any
    bool changed;          // the picture differs from the one before the action
    const char* what;
};

struct Crawl {
    Via via = Via::keys;
    FILE* report = nullptr;
    bool started = false, finished = false;
    int phase = 0;  // 0 start screen, 1 into the game, 2 pause menu, 3 back in the game
    Level stack[MENU_DEPTH + 2];
    int levels = 0;
    Expect expect{};
    uint64_t picture = 0, picture_before = 0;
    // The menu as it must stay below the top page.
    MenuState kept{};
    uint64_t power_on_kept = 0;
    SDL_Joystick* joystick = nullptr;
    // Virtual gamepad changes due at a later step.
    struct Change {
        bool axis;
        int index, value;
        long at;
    } changes[8];
    int change_count = 0;
    long steps = 0;
    int waits = 0;  // iterations to let pass before acting
    int sounds_step = 0;
    MenuHit hidden[MENU_MAX_HITS];      // the Extras page's items, under the sound test
    int hidden_count = 0;
    int faults = 0;
};

Crawl c;

uint64_t picture_hash() {
    SDL_Surface* shot = platform.render ? SDL_RenderReadPixels(platform.render, nullptr) : nullptr;
    if (!shot) return 0;
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = static_cast<const uint8_t*>(shot->pixels);
    for (int y = 0; y < shot->h; ++y) {
        const uint8_t* row = bytes + static_cast<size_t>(y) * shot->pitch;
        for (int x = 0; x + 8 <= shot->pitch; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            h = (h ^ word) * 1099511628211ull;
        }
    }
    SDL_DestroySurface(shot);
    return h;
}

void line(const char* format, const char* a = "", const char* b = "") {
    if (!c.report) return;
    std::fprintf(c.report, format, a, b);
    std::fputc('\n', c.report);
    std::fflush(c.report);
}

void fault(const char* what, const char* detail) {
    ++c.faults;
    line("FAIL %s: %s", what, detail);
}

const char* page_name(const MenuPage* p) {
    if (!p) return "sound test";
    if (p == &P_START) return "START";
    return p->title;
}

int selection() { return menu_state.depth >= 0 ? menu_state.selection[menu_state.depth] : -1; }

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

void schedule(bool axis, int index, int value, int later) {
    if (c.change_count < 8) c.changes[c.change_count++] = {axis, index, value, c.steps + later};
}

// A button goes down now and up on the next iteration.
void press(int button) {
    SDL_SetJoystickVirtualButton(c.joystick, button, true);
    schedule(false, button, 0, 1);
}

// Applies the changes that are due; true while some are still to come or
// were just made (SDL reads them on the next iteration).
bool pad_changes() {
    const int before = c.change_count;
    int kept = 0;
    for (int i = 0; i < c.change_count; ++i) {
        const auto& ch = c.changes[i];
        if (ch.at > c.steps) {
            c.changes[kept++] = ch;
        } else if (ch.axis) {
            SDL_SetJoystickVirtualAxis(c.joystick, ch.index, static_cast<Sint16>(ch.value));
        } else {
            SDL_SetJoystickVirtualButton(c.joystick, ch.index, ch.value != 0);
        }
    }
    c.change_count = kept;
    return before > 0;
}

// A render position as the window's mouse reports it.
void push_mouse(Uint32 type, float x, float y, int button = 0, float wheel = 0) {
    float wx = x, wy = y;
    if (platform.render) SDL_RenderCoordinatesToWindow(platform.render, x, y, &wx, &wy);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        e.motion.x = wx;
        e.motion.y = wy;
        e.motion.xrel = 10;
    } else if (type == SDL_EVENT_MOUSE_WHEEL) {
        e.wheel.x = 0;
        e.wheel.y = wheel;
        e.wheel.mouse_x = wx;
        e.wheel.mouse_y = wy;
    } else {
        e.button.button = static_cast<Uint8>(button);
        e.button.down = true;
        e.button.clicks = 1;
        e.button.x = wx;
        e.button.y = wy;
    }
    SDL_PushEvent(&e);
}

// The centre of a hit area of `kind` and `index` on the page shown.
bool hit_centre(int kind, int index, float& x, float& y) {
    for (int i = 0; i < menu_state.n_hits; ++i)
        if (menu_state.hits[i].kind == kind && menu_state.hits[i].index == index) {
            x = (menu_state.hits[i].x + menu_state.hits[i].w / 2) * menu_state.scale;
            y = (menu_state.hits[i].y + menu_state.hits[i].h / 2) * menu_state.scale;
            return true;
        }
    return false;
}

void expect(ScreenKind top, const MenuPage* page, int depth, int sel, bool changed, const char* what) {
    c.expect = Expect{true, top, page, depth, sel, changed, what};
    c.picture_before = c.picture;
    c.kept = menu_state;
    c.power_on_kept = session.power_on_frame;
}

// Checks the observation against what the last action should have done.
void check() {
    const Expect& x = c.expect;
    if (!x.active) return;
    c.expect.active = false;
    char detail[256];
    const ScreenKind top = screens_top();
    if (top != x.top) {
        std::snprintf(detail, sizeof detail, "on %s the top screen is %s, not %s", page_name(menu_top()),
                      screens_name(top), screens_name(x.top));
        fault(x.what, detail);
        return;
    }
    if (x.top == SCREEN_MENU) {
        if (menu_state.depth != x.depth || (x.page && menu_top() != x.page)) {
            std::snprintf(detail, sizeof detail, "page %s at depth %d, not %s at depth %d", page_name(menu_top()),
                          menu_state.depth, x.page ? page_name(x.page) : "a new page", x.depth);
            fault(x.what, detail);
            return;
        }
        if (x.selection >= 0 && selection() != x.selection) {
            std::snprintf(detail, sizeof detail, "on %s the selection is %d, not %d", page_name(menu_top()),
                          selection(), x.selection);
            fault(x.what, detail);
        }
    }
    // The pages below the one the player acts on keep their page and
    // selection; under the sound test, every page does.
    int below = std::min(c.kept.depth, menu_state.depth);
    if (x.top == SCREEN_SOUNDS) below = c.kept.depth + 1;
    for (int d = 0; d < below; ++d)
        if (menu_state.page[d] != c.kept.page[d] || menu_state.selection[d] != c.kept.selection[d]) {
            std::snprintf(detail, sizeof detail, "the hidden page %s at depth %d reacted", page_name(c.kept.page[d]),
                          d);
            fault(x.what, detail);
        }
    if (session.power_on_frame != c.power_on_kept) fault(x.what, "the machine was reset");
    if (x.changed && c.picture == c.picture_before) {
        std::snprintf(detail, sizeof detail, "the picture of %s did not change", page_name(menu_top()));
        fault(x.what, detail);
    }
}

int page_items(int ids[MENU_MAX_ITEMS]) { return menu_page_ops(menu_top(), ids); }

void enter(const MenuPage* page) {
    Level& l = c.stack[c.levels++];
    l = Level{page, menu_state.depth, 0, 0};
    line("visit %s%s", page_name(page), page && page->tabbed ? " (settings)" : "");
}

// Moves the selection one item on.
void act_next(int n) {
    const int sel = selection();
    const int to = (sel + 1) % n;
    const bool cards = menu_top()->layout >= 2;
    int ids[MENU_MAX_ITEMS];
    page_items(ids);
    // The binding pages skip their two section headings.
    int want = to;
    if (!cards)
        while ((ids[want] == 70 || ids[want] == 82) && want != sel) want = (want + 1) % n;
    switch (c.via) {
    case Via::keys: push_key(cards ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_DOWN); break;
    case Via::pad:
        if (!cards && (sel & 1)) {
            // The stick pushed to the edge, eased off short of the centre
            // and pushed again is one press: it must come back near the
            // centre before it counts again.
            SDL_SetJoystickVirtualAxis(c.joystick, SDL_GAMEPAD_AXIS_LEFTY, 30000);
            schedule(true, SDL_GAMEPAD_AXIS_LEFTY, 12000, 1);
            schedule(true, SDL_GAMEPAD_AXIS_LEFTY, 30000, 2);
            schedule(true, SDL_GAMEPAD_AXIS_LEFTY, 0, 3);
        } else {
            press(cards ? SDL_GAMEPAD_BUTTON_DPAD_RIGHT : SDL_GAMEPAD_BUTTON_DPAD_DOWN);
        }
        break;
    case Via::mouse: {
        float x = 0, y = 0;
        if (hit_centre(0, want, x, y))
            push_mouse(SDL_EVENT_MOUSE_MOTION, x, y);
        else  // scrolled out of sight: the wheel moves one item
            push_mouse(SDL_EVENT_MOUSE_WHEEL, 200, 200, 0, cards ? 0 : -1);
        break;
    }
    }
    expect(SCREEN_MENU, menu_top(), menu_state.depth, want, true, "next item");
}

void act_accept(int index) {
    switch (c.via) {
    case Via::keys: push_key(SDL_SCANCODE_RETURN); break;
    case Via::pad: press(SDL_GAMEPAD_BUTTON_SOUTH); break;
    case Via::mouse: {
        float x = 0, y = 0;
        if (hit_centre(0, index, x, y)) push_mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, x, y, SDL_BUTTON_LEFT);
        break;
    }
    }
}

void act_back() {
    switch (c.via) {
    case Via::keys: push_key(SDL_SCANCODE_ESCAPE); break;
    case Via::pad: press(SDL_GAMEPAD_BUTTON_EAST); break;
    case Via::mouse: push_mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 40, 40, SDL_BUTTON_RIGHT); break;
    }
}

void act_next_tab(int tab) {
    switch (c.via) {
    case Via::keys: push_key(SDL_SCANCODE_E); break;
    case Via::pad: press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER); break;
    case Via::mouse: {
        float x = 0, y = 0;
        if (hit_centre(2, (tab + 1) % SETTINGS_TAB_COUNT, x, y))
            push_mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, x, y, SDL_BUTTON_LEFT);
        break;
    }
    }
    expect(SCREEN_MENU, SETTINGS_TABS[(tab + 1) % SETTINGS_TAB_COUNT], menu_state.depth, 0, true, "next tab");
}

// The way into the pause menu from the game: Escape, or Back with Start.
void act_pause() {
    if (c.via == Via::pad) {
        SDL_SetJoystickVirtualButton(c.joystick, SDL_GAMEPAD_BUTTON_BACK, true);
        schedule(false, SDL_GAMEPAD_BUTTON_START, 1, 1);
        schedule(false, SDL_GAMEPAD_BUTTON_BACK, 0, 2);
        schedule(false, SDL_GAMEPAD_BUTTON_START, 0, 2);
    } else {
        push_key(SDL_SCANCODE_ESCAPE);
    }
}

// The sound test: move, change list, (mouse) click where the Extras items
// lie hidden, then Back.
void sounds_act() {
    switch (c.sounds_step++) {
    case 0:
        if (c.via == Via::keys) push_key(SDL_SCANCODE_DOWN);
        if (c.via == Via::pad) press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
        if (c.via == Via::mouse) push_mouse(SDL_EVENT_MOUSE_WHEEL, 400, 300, 0, -1);
        expect(SCREEN_SOUNDS, nullptr, 0, -1, true, "sound test: next sound");
        return;
    case 1:
        if (c.via == Via::keys) push_key(SDL_SCANCODE_RIGHT);
        if (c.via == Via::pad) press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
        if (c.via == Via::mouse) push_mouse(SDL_EVENT_MOUSE_WHEEL, 400, 300, 0, 1);
        expect(SCREEN_SOUNDS, nullptr, 0, -1, true, "sound test: next list");
        return;
    case 2:
        if (c.via == Via::mouse)
            for (int i = 0; i < c.hidden_count; ++i)
                push_mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, (c.hidden[i].x + c.hidden[i].w / 2) * menu_state.scale,
                           (c.hidden[i].y + c.hidden[i].h / 2) * menu_state.scale, SDL_BUTTON_LEFT);
        expect(SCREEN_SOUNDS, nullptr, 0, -1, false, "sound test: clicks on hidden items");
        return;
    default: {
        const Level& under = c.stack[c.levels - 2];
        act_back();
        expect(SCREEN_MENU, under.page, under.depth, c.kept.selection[under.depth], false, "sound test: back");
        --c.levels;
        return;
    }
    }
}

// One action on the page at the top of the crawl; false when the page is
// done and the caller should go back.
bool page_act() {
    Level& l = c.stack[c.levels - 1];
    int ids[MENU_MAX_ITEMS];
    const int n = page_items(ids);
    const bool cards = menu_top()->layout >= 2;
    while (l.next < n) {
        if (!cards && (ids[l.next] == 70 || ids[l.next] == 82)) {
            ++l.next;  // a heading, never selected
            continue;
        }
        if (selection() != l.next) {
            act_next(n);
            return true;
        }
        const int id = ids[l.next++];
        if (!is_link(id)) continue;
        act_accept(l.next - 1);
        if (id == 125) {
            expect(SCREEN_TYPING, nullptr, menu_state.depth, l.next - 1, true, "type an address");
        } else if (id == 5) {
            c.hidden_count = menu_state.n_hits;
            std::memcpy(c.hidden, menu_state.hits, sizeof menu_state.hits);
            c.sounds_step = 0;
            expect(SCREEN_SOUNDS, nullptr, 0, -1, true, "open the sound test");
        } else {
            expect(SCREEN_MENU, nullptr, menu_state.depth + 1, 0, true, "open a page");
        }
        return true;
    }
    if (menu_top()->tabbed && l.tabs < SETTINGS_TAB_COUNT - 1) {
        int tab = 0;
        for (int t = 0; t < SETTINGS_TAB_COUNT; ++t)
            if (SETTINGS_TABS[t] == menu_top()) tab = t;
        ++l.tabs;
        l.next = 0;
        act_next_tab(tab);
        return true;
    }
    return false;
}

void act() {
    const ScreenKind top = screens_top();
    // A page that just opened joins the crawl.
    if (top == SCREEN_SOUNDS && (c.levels == 0 || c.stack[c.levels - 1].page)) enter(nullptr);
    if (top == SCREEN_MENU && (c.levels == 0 || c.stack[c.levels - 1].depth < menu_state.depth)) enter(menu_top());
    if (top == SCREEN_SOUNDS) {
        sounds_act();
        return;
    }
    if (top == SCREEN_TYPING) {
        // Back leaves the value as it was, on its page.
        act_back();
        expect(SCREEN_MENU, menu_top(), menu_state.depth, selection(), true, "typing: back");
        return;
    }
    if (c.phase == 1) {
        // In the game: into the pause menu.
        act_pause();
        expect(SCREEN_MENU, &P_PAUSE, 0, 0, false, "pause the game");
        c.phase = 2;
        return;
    }
    if (c.phase == 3) {
        line("done");
        c.finished = true;
        session.quit = true;
        return;
    }
    if (top != SCREEN_MENU || c.levels == 0) {
        fault("crawl", "no menu page to walk");
        c.finished = true;
        session.quit = true;
        return;
    }
    if (page_act()) return;
    Level& l = c.stack[c.levels - 1];
    if (c.levels > 1) {
        const Level& under = c.stack[c.levels - 2];
        act_back();
        expect(SCREEN_MENU, under.page, under.depth, menu_state.selection[under.depth], false, "back");
        // Pages reached through tabs come back as the tab shown last.
        c.expect.page = menu_state.page[under.depth];
        --c.levels;
        return;
    }
    if (l.page == &P_START) {
        // Done with the start screen: play, then the pause menu.
        if (selection() != 0) {
            int ids[MENU_MAX_ITEMS];
            act_next(page_items(ids));
            return;
        }
        c.levels = 0;
        act_accept(0);
        expect(SCREEN_GAME, nullptr, -1, -1, false, "play");
        c.phase = 1;
        return;
    }
    // The pause menu: Back returns to the game.
    act_back();
    expect(SCREEN_GAME, nullptr, -1, -1, false, "back to the game");
    c.levels = 0;
    c.phase = 3;
}

}  // namespace

bool test_crawl_step(const char* page, long iteration) {
    if (std::strncmp(page, "crawl-", 6) != 0) return false;
    if (!c.started) {
        c.started = true;
        c.via = !std::strcmp(page + 6, "pad") ? Via::pad : !std::strcmp(page + 6, "mouse") ? Via::mouse : Via::keys;
        if (const char* path = env_text("QW_CRAWL_REPORT")) c.report = file_open(path, "w");
        if (c.via == Via::pad) {
            SDL_VirtualJoystickDesc d;
            SDL_INIT_INTERFACE(&d);
            d.type = SDL_JOYSTICK_TYPE_GAMEPAD;
            d.naxes = SDL_GAMEPAD_AXIS_COUNT;
            d.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
            d.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
            d.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
            d.name = "Crawl pad";
            const SDL_JoystickID id = SDL_AttachVirtualJoystick(&d);
            c.joystick = id ? SDL_OpenJoystick(id) : nullptr;
            if (!c.joystick) fault("pad", SDL_GetError());
        }
        if (!menu_open()) menu_start();
        c.waits = 3;  // the page is drawn once before its rows are known
        return true;
    }
    (void)iteration;
    if (c.finished) return true;
    ++c.steps;
    if (pad_changes()) return true;
    if (c.waits > 0) {
        --c.waits;
        return true;
    }
    c.picture = picture_hash();
    check();
    act();
    return true;
}

void test_crawl_end() {
    if (c.report && !c.finished) line("FAIL crawl: %s", "the test ran out of iterations");
    if (c.report) std::fclose(c.report);
    c.report = nullptr;
    if (c.joystick) SDL_CloseJoystick(c.joystick);
    c.joystick = nullptr;
}

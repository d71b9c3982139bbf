// The menus on a real SDL renderer (offscreen video driver): navigation and
// item behaviour, binding capture through SDL's event queue and a virtual
// gamepad, every test-mode page in Spanish with nothing left untranslated,
// and golden pictures of a few pages in both languages.
#include <gtest/gtest.h>

#include "files/romset.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/runtime.h"
#include "features/modes.h"
#include "features/records.h"
#include "frontend/input.h"
#include "frontend/platform.h"
#include "frontend/screens.h"
#include "frontend/test_pages.h"
#include "scratch.h"
#include "settings/settings.h"
#include "ui/font.h"
#include "ui/logo.h"
#include "ui/menu.h"
#include "ui/menu_state.h"
#include "ui/sounds.h"
#include "net/net_transport.h"
#include "text/tr.h"
#include "shown_notice.h"
#include "frontend/virtual_pad.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

// The suite's window size, and the size every golden picture is checked against: 960 × 720 is
// 691200 pixels. The bottom bar test reads the last 56 rows of H.
constexpr int W = 960, H = 720;

// One window, renderer, romset and font set serve the whole suite. SetUp puts back the per-test
// state that the menus share through globals: the settings in cfg, the menu stack, the language,
// the Arcade run, the pending notices and SDL's event queue. Tests may therefore change cfg or
// menu_state freely.
class Menu : public ::testing::Test {
protected:
    // These stay null if SDL could not start. SetUp's assertion then fails every test with SDL's
    // error, and no test runs on a missing renderer.
    static inline SDL_Window* win = nullptr;
    static inline SDL_Renderer* ren = nullptr;

    // The hints are set before SDL_Init so that they take effect. The offscreen driver with the
    // software renderer draws without a display, and it draws the same pixels wherever it runs,
    // which the golden pictures need.
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        SDL_CreateWindowAndRenderer("menu", W, H, 0, &win, &ren);
        // The stand-in game: a recognised version, so the pages show the
        // items that need one (Mission mode, records).
        char error[1200];
        // The romset is loaded into vx_roms once for the suite. A failure is recorded as a test
        // failure, but the suite goes on, so tests that need no game can still run.
        if (vx_roms_load(vx_roms, TARN_STANDIN_DIR, error, sizeof error) != 0) ADD_FAILURE() << error;
        // Fonts are made only when a renderer exists. Otherwise SetUp stops each test first.
        if (ren) font_create(ren);
    }
    // Resources are released in the reverse order of their making: fonts before the renderer they
    // draw with, the renderer before its window, SDL_Quit last. The pointers are cleared so that
    // no later suite sees stale handles.
    static void TearDownTestSuite() {
        font_destroy();
        vx_roms_free(vx_roms);
        if (ren) SDL_DestroyRenderer(ren);
        if (win) SDL_DestroyWindow(win);
        ren = nullptr;
        win = nullptr;
        SDL_Quit();
    }

    void SetUp() override {
        ASSERT_NE(ren, nullptr) << SDL_GetError();
        platform.window = nullptr;  // no window actions: the fixture owns its window
        // This puts back the platform hooks the menus call. PlayOnlineStartsWhatThePageSays
        // replaces one of them with a test lambda.
        platform_connect_menus();
        // The settings file the pages save goes to the case's own folder.
        cfg_path = (test_scratch::test_dir() / "tarn.ini").string();
        // The settings go back to their defaults. Tests such as KeyCaptureThroughEvents read
        // default bindings out of cfg directly.
        config_defaults(cfg);
        menu_reset_all();
        // Each test starts in English, because the expected notices and values are English texts
        // unless a test switches language itself.
        lang_set(0);
        // An active Arcade run hides items (VisibleItems sets one), so each test starts with none.
        modes_arc = ArcadeRun{};
        // This clears both the queued game events and the shown notice, so shown_notice() reports
        // only what the current test caused.
        shown_notice_reset();
        // Events left from an earlier test would otherwise reach the menu on this test's first
        // pump(), for example a key, a gamepad button or a device being added.
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    }
    // Several tests switch to Spanish; English is restored for whatever runs next.
    void TearDown() override { lang_set(0); }

    // Sends queued events to the menu, as the main loop does.
    static void pump() {
        // This turns the virtual joystick's button changes into queued events before the queue is
        // read. Without it, SDL_SetJoystickVirtualButton alone would not reach screens_event here.
        SDL_UpdateJoysticks();
        SDL_Event e;
        while (SDL_PollEvent(&e)) screens_event(e);
    }
    // Only a key-down with its scancode is pushed, with no key-up and no keycode, and it is
    // delivered at once. The menu must therefore act on the press itself.
    static void key(SDL_Scancode k) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = k;
        e.key.down = true;
        SDL_PushEvent(&e);
        pump();
    }
    // The background is a fixed colour because the golden pictures include it. Drawing also runs
    // the menu's per-frame work: it records mouse hit areas, sets menu_state.scale and the scroll
    // position, and ends a capture whose deadline has passed.
    static void draw() {
        SDL_SetRenderDrawColor(ren, 40, 60, 90, 255);
        SDL_RenderClear(ren);
        menu_draw(ren, W, H);
    }
    // menu_start sets up a fresh stack, and then its root page is replaced. The given page sits at
    // depth 0 with the selection menu_start left there.
    static void open(const MenuPage* page) {
        menu_start();
        menu_state.page[0] = page;
    }
    // menu_page_ops lists only the visible item ids in row order, so the selection index is turned
    // into an id through it. An index past the list gives -1.
    static int selected() {
        int ids[MENU_MAX_ITEMS];
        const int n = menu_page_ops(menu_top(), ids);
        return menu_state.selection[menu_state.depth] < n ? ids[menu_state.selection[menu_state.depth]] : -1;
    }
    // Selection is by id, not by row, so hidden items do not shift the tests. If the id is not
    // visible, the assertion fails. If it appears twice, the last row wins.
    static void select(int id) {
        int ids[MENU_MAX_ITEMS];
        const int n = menu_page_ops(menu_top(), ids);
        for (int i = 0; i < n; ++i)
            if (ids[i] == id) menu_state.selection[menu_state.depth] = i;
        ASSERT_EQ(selected(), id);
    }
};

// Command sequences from a page: where they lead and what is selected.
TEST_F(Menu, NavigationTable) {
    struct Case {
        const char* name;
        const MenuPage* page;
        int start_item;  // -1: first row
        std::vector<int> commands;
        const MenuPage* want_page;  // nullptr: menu closed
        // The item id expected to be selected afterwards. A row index is not used, because rows
        // shift when items are hidden.
        int want_item;
    };
    const Case cases[] = {
        {"start wraps up to Quit", &P_START, -1, {MC_UP}, &P_START, 8},
        {"start back does nothing", &P_START, -1, {MC_BACK}, &P_START, 0},
        {"pause back closes", &P_PAUSE, -1, {MC_BACK}, nullptr, -1},
        {"settings opens the last tab", &P_START, 4, {MC_ACCEPT}, &P_VIDEO, 51},
        {"keyboard up from Player wraps to the last shortcut", &P_KEYBOARD, -1, {MC_UP}, &P_KEYBOARD, 94},
        {"keyboard skips the controls header", &P_KEYBOARD, 95, {MC_DOWN}, &P_KEYBOARD, 71},
        {"keyboard skips the shortcuts header upwards", &P_KEYBOARD, 83, {MC_UP}, &P_KEYBOARD, 81},
        {"gamepad last row wraps to the first", &P_GAMEPAD, 94, {MC_DOWN}, &P_GAMEPAD, 66},
        {"previous tab from Video is System", &P_VIDEO, 44, {MC_PREV_TAB}, &P_SYSTEM, 50},
        {"next tab from System is Video", &P_SYSTEM, -1, {MC_NEXT_TAB}, &P_VIDEO, 51},
        {"next tab outside settings acts as right", &P_PAUSE, -1, {MC_NEXT_TAB}, &P_PAUSE, 1},
        {"extras and back keep the parent's row", &P_START, 6, {MC_ACCEPT, MC_BACK}, &P_START, 6},
        {"mode cards wrap left to Boss Rush", &P_MODES, -1, {MC_LEFT}, &P_MODES, 14},
        {"mission card opens the missions", &P_MODES, 13, {MC_ACCEPT, MC_RIGHT}, &P_MISSIONS, 36},
        {"capture swallows commands", &P_KEYBOARD, 72, {MC_ACCEPT, MC_DOWN}, &P_KEYBOARD, 72},
    };
    // Each case starts from a fresh menu and default settings, because earlier cases change both,
    // for example the capture case's rebinding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu_reset_all();
        config_defaults(cfg);
        open(c.page);
        if (c.start_item >= 0) select(c.start_item);
        for (const int command : c.commands) {
            // A command that starts a binding capture leaves menu_state.capture set. The next
            // command is then sent as a real Down key, which the capture takes as the new key.
            // That is why "capture swallows commands" ends on the same page with item 72 still
            // selected.
            if (menu_state.capture >= 0) {
                key(SDL_SCANCODE_DOWN);  // taken as the new key, not as a command
                continue;
            }
            menu_navigate(command);
        }
        // A null want_page means the commands should have closed the menu, as Back does on the
        // pause page.
        if (!c.want_page) {
            EXPECT_FALSE(menu_open());
            continue;
        }
        ASSERT_TRUE(menu_open());
        EXPECT_EQ(menu_top(), c.want_page) << (menu_top() ? menu_top()->title : "");
        EXPECT_EQ(selected(), c.want_item);
    }
}

// Item 4 of the start page opens the settings tabs at Video. Two Next tab steps reach Game. After
// Back, opening the settings again returns to Game, whose tab index last_tab holds as 2.
TEST_F(Menu, TabChoiceIsRemembered) {
    menu_start();
    select(4);
    menu_navigate(MC_ACCEPT);
    menu_navigate(MC_NEXT_TAB);
    menu_navigate(MC_NEXT_TAB);
    EXPECT_EQ(menu_top(), &P_GAME);
    menu_navigate(MC_BACK);
    EXPECT_EQ(menu_top(), &P_START);
    menu_navigate(MC_ACCEPT);
    EXPECT_EQ(menu_top(), &P_GAME);
    EXPECT_EQ(menu_state.last_tab, 2);
}

// Each case writes the field directly and runs one action, so the result depends only on before
// and dir. Worked examples: volume 50 with -1 becomes 40 (steps of 10); volume 100 with +1 stays
// 100 and 0 with -1 stays 0 (clamped); dir 0 on volume 100 wraps to 0; runahead 2 with +1 wraps to
// 0 and 0 with -1 wraps to 2; slot 9 with +1 through item 2 gives 1.
TEST_F(Menu, ValueSteps) {
    struct Case {
        int id;
        int32_t* field;
        int before;
        int dir;
        int after;
    };
    const Case cases[] = {
        {58, &cfg.volume, 100, 0, 0},   {58, &cfg.volume, 100, 1, 100}, {58, &cfg.volume, 0, -1, 0},
        {58, &cfg.volume, 50, -1, 40},  {59, &cfg.rumble, 100, 0, 0},   {48, &cfg.runahead, 2, 1, 0},
        {48, &cfg.runahead, 0, -1, 2},  {56, &cfg.crt, 3, 0, 0},        {43, &cfg.integer_scale, 0, -1, 1},
        {2, &cfg.slot, 9, 1, 1},        {3, &cfg.slot, 1, -1, 9},       {53, &cfg.aspect, 1, 1, 0},
        {64, &cfg.autofire_per_second, 0, -1, 2},
    };
    open(&P_VIDEO);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        *c.field = c.before;
        menu_do_action(c.id, c.dir);
        EXPECT_EQ(*c.field, c.after);
    }
}

// The window-size choice runs from 1 to the largest scale the display allows. At n, dir 0 wraps to
// 1, and -1 from 1 wraps back to n, so no case needs a fixed display size.
TEST_F(Menu, WindowSizeWrapsAtTheLargestThatFits) {
    const int n = platform_max_window_scale();
    ASSERT_GE(n, 1);
    cfg.scale = n;
    menu_do_action(44, 0);
    EXPECT_EQ(cfg.scale, 1);
    menu_do_action(44, -1);
    EXPECT_EQ(cfg.scale, n);
}

// Opening the modes page puts the Arcade continues choice at 2. Each Up steps it 3, 4 and then
// wraps to 0. Choice 4 reads "Infinite" as item 12's value, translated through tr once Spanish is
// on.
TEST_F(Menu, ArcadeContinuesAndLockedMissions) {
    open(&P_MODES);
    EXPECT_EQ(menu_state.arc_choice, 2);
    const int want[] = {3, 4, 0};
    for (const int w : want) {
        menu_navigate(MC_UP);
        EXPECT_EQ(menu_state.arc_choice, w);
    }
    char v[32];
    menu_state.arc_choice = 4;
    menu_value(12, v, sizeof v);
    EXPECT_STREQ(v, "Infinite");
    lang_set(1);
    menu_value(12, v, sizeof v);
    EXPECT_STREQ(v, tr("Infinite"));
    lang_set(0);

    // Only the first mission is open in a fresh state, so accepting a later one gives a notice and
    // leaves the menu open rather than starting it.
    open(&P_MISSIONS);
    select(38);  // mission 4 with only the first open
    menu_navigate(MC_ACCEPT);
    EXPECT_STREQ(shown_notice(), "Complete mission 3 first");
    EXPECT_TRUE(menu_open());
}

TEST_F(Menu, KeyCaptureThroughEvents) {
    struct Case {
        const char* name;
        int item;
        SDL_Scancode press;
        const char* notice;
        int want_item_key;  // the captured slot's key afterwards
    };
    // Defaults: P1 up 82, P2 up is some other key; the menu shortcut is Escape.
    const int p2_up = [] {
        Settings d;
        config_defaults(d);
        return d.keys[1][ACT_UP];
    }();
    const Case cases[] = {
        {"escape cancels", 71, SDL_SCANCODE_ESCAPE, "Unchanged", SDL_SCANCODE_UP},
        {"delete unbinds", 72, SDL_SCANCODE_DELETE, "", 0},
        {"another player's key swaps", 71, static_cast<SDL_Scancode>(p2_up), "Swapped with Up (player 2)", p2_up},
        {"the menu shortcut takes escape", 83, SDL_SCANCODE_ESCAPE, "", SDL_SCANCODE_ESCAPE},
        {"the menu shortcut refuses delete", 83, SDL_SCANCODE_DELETE, "The menu needs a key", SDL_SCANCODE_ESCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_defaults(cfg);
        shown_notice_reset();
        menu_reset_all();
        open(&P_KEYBOARD);
        select(c.item);
        // Return on a binding row starts a capture, and menu_state.capture holds that row's id
        // until a key ends it.
        key(SDL_SCANCODE_RETURN);
        ASSERT_EQ(menu_state.capture, c.item);
        key(c.press);
        EXPECT_EQ(menu_state.capture, -1);
        EXPECT_STREQ(shown_notice(), c.notice);
        const int got = c.item <= 81 ? cfg.keys[0][c.item - 71] : cfg.hotkey_keys[c.item - 83];
        EXPECT_EQ(got, c.want_item_key);
    }
    // The swap gave player 2 the old key.
    config_defaults(cfg);
    menu_reset_all();
    open(&P_KEYBOARD);
    select(71);
    key(SDL_SCANCODE_RETURN);
    key(static_cast<SDL_Scancode>(p2_up));
    // A swap moves the slot's previous key to whoever held the pressed key: player 2's Up now
    // holds player 1's old Up.
    EXPECT_EQ(cfg.keys[1][ACT_UP], SDL_SCANCODE_UP);
}

// Player 1's Down is unbound and the menu shortcut is M. Taking M for Down would swap the empty
// key onto the menu shortcut, leaving the menu without a key. The capture therefore ends with the
// notice, and neither binding changes.
TEST_F(Menu, AControlWithoutKeyCannotTakeTheMenuKey) {
    cfg.keys[0][ACT_DOWN] = 0;
    cfg.hotkey_keys[HK_MENU] = SDL_SCANCODE_M;
    open(&P_KEYBOARD);
    select(72);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_M);
    EXPECT_STREQ(shown_notice(), "The menu needs a key");
    EXPECT_EQ(menu_state.capture, -1);
    EXPECT_EQ(cfg.keys[0][ACT_DOWN], 0);
    EXPECT_EQ(cfg.hotkey_keys[HK_MENU], SDL_SCANCODE_M);
    // Clearing the menu shortcut is refused as well.
    select(83);
    menu_navigate(MC_CLEAR);
    EXPECT_STREQ(shown_notice(), "The menu needs a key");
    EXPECT_EQ(cfg.hotkey_keys[HK_MENU], SDL_SCANCODE_M);
}

// The swap notice is built in the current language, including the action's name and the player.
TEST_F(Menu, SwapNoticeInSpanish) {
    lang_set(1);
    const int p2_up = cfg.keys[1][ACT_UP];
    open(&P_KEYBOARD);
    select(71);
    key(SDL_SCANCODE_RETURN);
    key(static_cast<SDL_Scancode>(p2_up));
    EXPECT_STREQ(shown_notice(), "Intercambiado con Arriba (jugador 2)");
}

TEST_F(Menu, GamepadCaptureWithVirtualPad) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    // A zero id means the virtual pad could not be attached; SDL's error says why.
    const SDL_JoystickID id = test_pad_attach();
    ASSERT_NE(id, 0u) << SDL_GetError();
    SDL_Gamepad* pad = SDL_OpenGamepad(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_Joystick* joy = SDL_GetGamepadJoystick(pad);
    // This delivers the device-added event so the menu knows the pad before any button is pressed.
    pump();

    open(&P_GAMEPAD);
    select(71);
    // This finds the action player 1 had on East before the capture, or -1 if none had it. It is
    // checked later to have received the old Up binding in the swap.
    const int owner = [] {
        for (int a = 0; a < ACTION_COUNT; ++a)
            if (cfg.pad[0][a] == SDL_GAMEPAD_BUTTON_EAST) return a;
        return -1;
    }();
    const PadInput old_up = cfg.pad[0][ACT_UP];
    // South is pressed and released with a pump after each change, so the menu sees two separate
    // events. South accepts and starts the capture on item 71, and a pad being the last input sets
    // gamepad_hints.
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, true);
    pump();
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_SOUTH, false);
    pump();
    ASSERT_EQ(menu_state.capture, 71);
    EXPECT_EQ(menu_state.gamepad_hints, 1);
    // B is taken as the new binding, not as back.
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_EAST, true);
    pump();
    SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_EAST, false);
    pump();
    EXPECT_EQ(menu_state.capture, -1);
    EXPECT_EQ(menu_top(), &P_GAMEPAD);
    // The new binding is written both to the player's live pad table and to the profile that
    // player uses.
    EXPECT_EQ(cfg.pad[0][ACT_UP], SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(cfg.profiles[cfg.profile[0]].bindings[ACT_UP], SDL_GAMEPAD_BUTTON_EAST);
    if (owner >= 0) {
        EXPECT_EQ(cfg.pad[0][owner], old_up);
    }

    // A capture nobody answers ends after its six seconds.
    select(72);
    menu_navigate(MC_ACCEPT);
    ASSERT_EQ(menu_state.capture, 72);
    // Moving the deadline into the past ends the capture on the next draw() without waiting. It
    // ends as a cancel, with the "Unchanged" notice.
    menu_state.capture_deadline = SDL_GetTicks() - 1;
    draw();
    EXPECT_EQ(menu_state.capture, -1);
    EXPECT_STREQ(shown_notice(), "Unchanged");

    // The pad is closed before it is detached. The pump takes the removal event, so no stale
    // device event reaches the next test.
    SDL_CloseGamepad(pad);
    SDL_DetachVirtualJoystick(id);
    pump();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

// The Play online page's typed values, through the route typed keys, text
// and gamepad presses take: what is kept, what is left out, what is refused.
TEST_F(Menu, TypingAnAddressOrAPort) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    VirtualPad pad;
    ASSERT_TRUE(pad.attach(0x7001)) << SDL_GetError();
    pump();
    // One input: a key, typed text, or a gamepad button pressed and let go.
    struct In {
        char kind;  // 'k', 't' or 'p'
        int code;
        const char* text;
    };
    auto k = [](SDL_Scancode c) { return In{'k', c, nullptr}; };
    auto t = [](const char* text) { return In{'t', 0, text}; };
    auto p = [](SDL_GamepadButton b) { return In{'p', b, nullptr}; };
    struct Case {
        const char* what;
        int item;
        const char* before;  // the address, or the port
        std::vector<In> inputs;
        const char* after;
        bool still_typing;
        const char* notice;
    };
    // This is longer than the address field. Typing it keeps only as many characters as the field
    // holds and drops the rest.
    const std::string long_name(80, 'a');
    // Trace of "editing at the cursor": "abcd" with Left twice puts the cursor between b and c.
    // Backspace removes b ("acd"), Delete removes c ("ad"), Home and x give "xad", End and y give
    // "xady". In the port case, four Backspaces empty "7847". Only the digits of "6a5:5.3" go in
    // ("6553"), and of "45" only the 4 fits five digits, giving "65534".
    const Case cases[] = {
        {"typed text goes in, Enter keeps it", 125, "", {t("10.0.0.2:7000"), k(SDL_SCANCODE_RETURN)}, "10.0.0.2:7000",
         false, ""},
        {"what an address is not made of stays out", 125, "", {t("h\xC3\xA9llo w\xC3\xB6rld!/"), k(SDL_SCANCODE_RETURN)},
         "hllowrld", false, ""},
        {"Escape leaves the value as it was", 125, "old.example", {t("zzz"), k(SDL_SCANCODE_ESCAPE)}, "old.example",
         false, ""},
        {"editing at the cursor", 125, "",
         {t("abcd"), k(SDL_SCANCODE_LEFT), k(SDL_SCANCODE_LEFT), k(SDL_SCANCODE_BACKSPACE), k(SDL_SCANCODE_DELETE),
          k(SDL_SCANCODE_HOME), t("x"), k(SDL_SCANCODE_END), t("y"), k(SDL_SCANCODE_RETURN)},
         "xady", false, ""},
        {"keys that are shortcuts elsewhere are typed", 125, "",
         {k(SDL_SCANCODE_P), t("p"), k(SDL_SCANCODE_F11), k(SDL_SCANCODE_E), t("e"), k(SDL_SCANCODE_KP_ENTER)}, "pe",
         false, ""},
        {"an address with a port out of range stays open", 125, "", {t("host:99999"), k(SDL_SCANCODE_RETURN)}, "", true,
         "The address to join is not ADDRESS or ADDRESS:PORT"},
        {"an address as long as its field", 125, "", {t(long_name.c_str()), k(SDL_SCANCODE_RETURN)},
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, ""},
        {"a port takes five digits and nothing else", 126, "7847",
         {k(SDL_SCANCODE_BACKSPACE), k(SDL_SCANCODE_BACKSPACE), k(SDL_SCANCODE_BACKSPACE), k(SDL_SCANCODE_BACKSPACE),
          t("6a5:5.3"), t("45"), k(SDL_SCANCODE_RETURN)},
         "65534", false, ""},
        {"port 0 is refused", 126, "7847", {k(SDL_SCANCODE_HOME), k(SDL_SCANCODE_DELETE), k(SDL_SCANCODE_DELETE),
          k(SDL_SCANCODE_DELETE), k(SDL_SCANCODE_DELETE), t("0"), k(SDL_SCANCODE_RETURN)}, "7847", true,
         "A port is a number from 1 to 65535"},
        {"a gamepad steps the characters", 125, "",
         {p(SDL_GAMEPAD_BUTTON_DPAD_UP), p(SDL_GAMEPAD_BUTTON_DPAD_UP), p(SDL_GAMEPAD_BUTTON_DPAD_RIGHT),
          p(SDL_GAMEPAD_BUTTON_DPAD_DOWN), p(SDL_GAMEPAD_BUTTON_DPAD_DOWN), p(SDL_GAMEPAD_BUTTON_NORTH),
          p(SDL_GAMEPAD_BUTTON_DPAD_UP), p(SDL_GAMEPAD_BUTTON_DPAD_LEFT), p(SDL_GAMEPAD_BUTTON_DPAD_UP),
          p(SDL_GAMEPAD_BUTTON_SOUTH)},
         "20", false, ""},
        {"a gamepad's B leaves the value as it was", 125, "old", {p(SDL_GAMEPAD_BUTTON_DPAD_UP),
          p(SDL_GAMEPAD_BUTTON_EAST)}, "old", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config_defaults(cfg);
        // Address cases start from their own address. Port cases start with no address and with
        // the port parsed from before.
        std::snprintf(cfg.net_address, sizeof cfg.net_address, "%s", c.item == 125 ? c.before : "");
        if (c.item == 126) cfg.net_port = std::atoi(c.before);
        menu_reset_all();
        shown_notice_reset();
        // The online page is opened directly, here with argument 0. The Enter on the chosen field
        // then switches the screen stack to the typing screen.
        menu_online(0);
        ASSERT_EQ(menu_top(), &P_ONLINE);
        select(c.item);
        key(SDL_SCANCODE_RETURN);
        ASSERT_EQ(screens_top(), SCREEN_TYPING);
        for (const In& in : c.inputs) {
            if (in.kind == 'k') {
                key(static_cast<SDL_Scancode>(in.code));
            } else if (in.kind == 't') {
                SDL_Event e{};
                e.type = SDL_EVENT_TEXT_INPUT;
                e.text.text = in.text;
                SDL_PushEvent(&e);
                pump();
            } else {
                // Press and release are pumped separately, so each reaches the typing screen as
                // its own event.
                pad.button(in.code, true);
                pump();
                pad.button(in.code, false);
                pump();
            }
            // Each input is followed by a frame drawn, as the main loop would.
            draw();
        }
        // A refused value keeps the typing screen open with its notice, and cfg keeps the value
        // from before the typing.
        EXPECT_EQ(screens_top(), c.still_typing ? SCREEN_TYPING : SCREEN_MENU);
        EXPECT_EQ(menu_top(), &P_ONLINE);
        if (c.item == 126) EXPECT_EQ(std::to_string(cfg.net_port), c.after);
        else EXPECT_STREQ(cfg.net_address, c.after);
        EXPECT_STREQ(shown_notice(), c.notice);
    }
    menu_reset_all();
    pad.detach();
    pump();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

// Host and Join hand the page's settings to the platform; Join with no
// address goes to typing one instead.
TEST_F(Menu, PlayOnlineStartsWhatThePageSays) {
    // The variable is static so that the lambda, which captures nothing, can write to it. -2 means
    // the hook was never called.
    static int asked = -2;
    menu_platform.play_online = [](int hosting) { asked = hosting; };
    struct Case {
        const char* what;
        int item;
        const char* address;
        int asked;
        bool menu_open;
        int typing;
        const char* notice;
    };
    // Host (123) asks with 1 and Join (124) with 0, and both close the menu. Join with an empty
    // address does not call the hook, keeps the menu open and starts typing into the address
    // field, 125.
    const Case cases[] = {
        {"host", 123, "", 1, false, -1, ""},
        {"join", 124, "192.168.0.7", 0, false, -1, ""},
        {"join with no address", 124, "", -2, true, 125, "Type the other player's address first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked = -2;
        config_defaults(cfg);
        std::snprintf(cfg.net_address, sizeof cfg.net_address, "%s", c.address);
        menu_reset_all();
        shown_notice_reset();
        menu_start();
        // Item 122 on the start page opens Play online.
        select(122);
        key(SDL_SCANCODE_RETURN);
        ASSERT_EQ(menu_top(), &P_ONLINE);
        select(c.item);
        key(SDL_SCANCODE_RETURN);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(menu_open(), c.menu_open);
        EXPECT_EQ(menu_state.typing, c.typing);
        EXPECT_STREQ(shown_notice(), c.notice);
    }
    // The input delay: automatic, then 0 to 4 frames, round again.
    menu_reset_all();
    menu_online(1);
    select(127);
    // The delay starts at automatic (-1): Right steps 0 to 4, then wraps to automatic and to 0
    // again. Two Lefts from 0 pass automatic and wrap to NET_DELAY_MAX.
    const int want[] = {0, 1, 2, 3, 4, -1, 0};
    for (int w : want) {
        key(SDL_SCANCODE_RIGHT);
        EXPECT_EQ(cfg.net_delay, w);
    }
    key(SDL_SCANCODE_LEFT);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(cfg.net_delay, NET_DELAY_MAX);
    // The real hooks are put back so that no later test calls this test's lambda.
    platform_connect_menus();
}

// A settings file can bind one key twice; the rows say so.
// The bottom bar names the buttons of the gamepad used last, in its
// family's colours, and the keys again once a key is pressed.
TEST_F(Menu, BottomBarNamesTheButtonsOfThePadInUse) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    // Pixels of the bar's button caps in a colour.
    auto bar_pixels = [](SDL_Color c) {
        SDL_Surface* shot = SDL_RenderReadPixels(ren, nullptr);
        SDL_Surface* rgba = shot ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32) : nullptr;
        int count = 0;
        // Only the bottom 56 rows and the left 400 columns are read. A pixel counts when its three
        // channel differences from the colour add up to less than 24.
        for (int y = H - 56; rgba && y < H; ++y)
            for (int x = 0; x < 400; ++x) {
                const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
                count += std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) < 24;
            }
        SDL_DestroySurface(rgba);
        SDL_DestroySurface(shot);
        return count;
    };
    const SDL_Color ps_cross{96, 144, 224, 255}, xbox_a{96, 176, 64, 255};
    struct Case {
        const char* name;
        uint16_t vendor, product;
        SDL_Color shown, not_shown;
    };
    const Case cases[] = {
        {"PlayStation 4 pad", 0x054C, 0x09CC, ps_cross, xbox_a},
        {"Xbox One pad", 0x045E, 0x02EA, xbox_a, ps_cross},
    };
    for (const Case& c : cases) {
        SDL_VirtualJoystickDesc d;
        SDL_INIT_INTERFACE(&d);
        d.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        d.vendor_id = c.vendor;
        d.product_id = c.product;
        d.naxes = SDL_GAMEPAD_AXIS_COUNT;
        d.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        // Every button and axis the gamepad API knows is enabled, so SDL treats the virtual device
        // as a full gamepad of the given vendor and product.
        d.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        d.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        d.name = c.name;
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&d);
        SDL_Joystick* joy = id ? SDL_OpenJoystick(id) : nullptr;
        ASSERT_NE(joy, nullptr) << SDL_GetError();
        pump();
        menu_pause();
        // A D-pad press makes this pad the last used device, so the pause page's bar draws its
        // buttons in its family's colour. Then the other family's colour must be absent.
        SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
        pump();
        SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_DPAD_DOWN, false);
        pump();
        draw();
        EXPECT_GT(bar_pixels(c.shown), 20) << c.name;
        EXPECT_EQ(bar_pixels(c.not_shown), 0) << c.name;
        // Any key press switches the bar back to keys, so the pad's colour disappears.
        key(SDL_SCANCODE_DOWN);
        draw();
        EXPECT_EQ(bar_pixels(c.shown), 0) << c.name << ": the keys once a key is used";
        SDL_CloseJoystick(joy);
        SDL_DetachVirtualJoystick(id);
        pump();
    }
    input_close();
}

// The text-size setting enlarges the pages at once, as far as they fit.
TEST_F(Menu, TextSizeEnlargesThePages) {
    // Extras is drawn at 100 and then at 150; menu_state.scale follows the setting where the page
    // fits.
    open(&P_EXTRAS);
    float scale[2] = {};
    for (int i = 0; i < 2; ++i) {
        cfg.text_size = i ? 150 : 100;
        draw();
        scale[i] = menu_state.scale;
    }
    EXPECT_FLOAT_EQ(scale[0], 1.0f);
    EXPECT_FLOAT_EQ(scale[1], 1.5f);
    // Chosen on the System tab, it cycles 100, 125, 150.
    open(&P_SYSTEM);
    cfg.text_size = 100;
    // Item 121 on the System tab cycles the size 100, 125, 150 and back to 100 with Right.
    select(121);
    for (const int want : {125, 150, 100}) {
        menu_navigate(MC_RIGHT);
        EXPECT_EQ(cfg.text_size, want);
    }
}

TEST_F(Menu, CollidingBindingsAreMarked) {
    struct Case {
        const char* name;
        const MenuPage* page;
        void (*setup)();
        int id;
        bool conflict;
    };
    // Setups are plain functions that change cfg after defaults. A conflict needs two equal
    // non-zero keys on one player, or a control and a shortcut. Two unbound (0) keys, or pads of
    // different players, are not conflicts.
    const Case cases[] = {
        {"defaults have none", &P_KEYBOARD, [] {}, 71, false},
        {"two controls of one player", &P_KEYBOARD, [] { cfg.keys[0][ACT_B] = cfg.keys[0][ACT_A]; }, 75, true},
        {"a control and a shortcut", &P_KEYBOARD, [] { cfg.hotkey_keys[HK_PAUSE] = cfg.keys[1][ACT_C]; }, 84, true},
        {"an unbound key is no conflict", &P_KEYBOARD,
         [] { cfg.keys[0][ACT_A] = 0; cfg.keys[0][ACT_B] = 0; }, 75, false},
        {"two gamepad controls", &P_GAMEPAD, [] { cfg.pad[0][ACT_D] = cfg.pad[0][ACT_A]; }, 78, true},
        {"other player's pad does not count", &P_GAMEPAD, [] { cfg.pad[1][ACT_D] = cfg.pad[0][ACT_A]; }, 75, false},
    };
    // With default settings, every binding row on both pages, ids 71 to 94, must be free of
    // conflicts.
    config_defaults(cfg);
    for (const MenuPage* p : {&P_KEYBOARD, &P_GAMEPAD}) {
        open(p);
        for (int id = 71; id <= 94; ++id) EXPECT_FALSE(menu_binding_conflict(id)) << p->title << " " << id;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_defaults(cfg);
        c.setup();
        open(c.page);
        EXPECT_EQ(menu_binding_conflict(c.id), c.conflict);
        // The page is also drawn with the conflict present, so the marking code runs.
        draw();
    }
}

// The first Accept on item 95 only asks for confirmation and changes nothing. The second restores
// every default, checked here on player 1's A.
TEST_F(Menu, RestoreDefaultsNeedsTwoPresses) {
    cfg.keys[0][ACT_A] = SDL_SCANCODE_K;
    open(&P_KEYBOARD);
    select(95);
    menu_navigate(MC_ACCEPT);
    EXPECT_STREQ(shown_notice(), "Press again to restore the defaults");
    EXPECT_EQ(cfg.keys[0][ACT_A], SDL_SCANCODE_K);
    menu_navigate(MC_ACCEPT);
    EXPECT_STREQ(shown_notice(), "Default controls restored");
    Settings d;
    config_defaults(d);
    EXPECT_EQ(cfg.keys[0][ACT_A], d.keys[0][ACT_A]);
}

TEST_F(Menu, VisibleItems) {
    int ids[MENU_MAX_ITEMS];
    open(&P_KEYBOARD);
    // The keyboard page shows 27 rows and never ids 67 to 69. The gamepad page shows 30.
    EXPECT_EQ(menu_page_ops(&P_KEYBOARD, ids), 27);
    for (int i = 0; i < 27; ++i) EXPECT_TRUE(ids[i] != 67 && ids[i] != 68 && ids[i] != 69);
    open(&P_GAMEPAD);
    EXPECT_EQ(menu_page_ops(&P_GAMEPAD, ids), 30);
    // With CRT off, item 57 is hidden and 54 shown. With CRT style 2, 57 shows and 55 is hidden.
    // An active Arcade run hides item 10 on the pause page.
    cfg.crt = 0;
    int n = menu_page_ops(&P_VIDEO, ids);
    EXPECT_EQ(std::count(ids, ids + n, 57), 0);
    EXPECT_EQ(std::count(ids, ids + n, 54), 1);
    cfg.crt = 2;
    n = menu_page_ops(&P_VIDEO, ids);
    EXPECT_EQ(std::count(ids, ids + n, 57), 1);
    EXPECT_EQ(std::count(ids, ids + n, 55), 0);
    modes_arc.active = 1;
    n = menu_page_ops(&P_PAUSE, ids);
    EXPECT_EQ(std::count(ids, ids + n, 10), 0);
}

// The window marks the CRT as too slow here: the Video tab's CRT value says
// so while a CRT style is chosen, in both languages.
TEST_F(Menu, CrtTooSlowShowsBesideTheCrtSetting) {
    struct Case {
        int crt, slow, language;
        const char* want;
    } cases[] = {
        {1, 0, 0, "Arcade"},
        {1, 1, 0, "Arcade (too slow here)"},
        {3, 1, 1, "Suave (demasiado lento aquí)"},
        {0, 1, 0, "Off"},
    };
    char b[64];
    // The "too slow" suffix is added only when a CRT style is chosen. Style 0 reads "Off" even
    // while menu_state.crt_slow is set.
    for (const Case& c : cases) {
        cfg.crt = c.crt;
        menu_state.crt_slow = c.slow;
        lang_set(c.language);
        menu_value(56, b, sizeof b);
        EXPECT_STREQ(b, c.want);
    }
    // menu_state and cfg are put back for the later tests.
    menu_state.crt_slow = 0;
    cfg.crt = 0;
}

TEST_F(Menu, ItemTexts) {
    char b[64];
    // Time counts are written as hours, minutes and seconds, with zero as "0:00:00". An id with no
    // label gives "?".
    menu_time_text(591856, b, sizeof b);
    EXPECT_STREQ(b, "2:46:40");
    menu_time_text(0, b, sizeof b);
    EXPECT_STREQ(b, "0:00:00");
    EXPECT_STREQ(menu_label(27), "Mission 1");
    EXPECT_STREQ(menu_label(42), "Mission 8");
    EXPECT_STREQ(menu_label(128), "?");
    EXPECT_STREQ(menu_label(71), "Up");
    EXPECT_STREQ(menu_label(94), "Developer menu");
    cfg.volume = 50;
    menu_value(58, b, sizeof b);
    EXPECT_STREQ(b, "50%");
    EXPECT_TRUE(menu_item_changes(58));
    EXPECT_FALSE(menu_item_changes(95));  // Restore defaults has no value
    EXPECT_FALSE(menu_item_changes(15));
    // Both the setting and the running value are set, and then both cleared, so that no later test
    // sees turbo on.
    cfg.turbo = cpu_turbo = 1;
    EXPECT_NE(std::string(menu_help_en(22)).find("slowdown is off"), std::string::npos);
    EXPECT_NE(std::string(menu_help_en(30)).find("slowdown is off"), std::string::npos);
    cfg.turbo = cpu_turbo = 0;
}

// The records kept in records.ini, where the menus show them: the rows of
// the Records page and the Arcade results, the mode cards' record boxes and
// the mission detail's best score and time.
TEST_F(Menu, RecordsAreShownWhereTheyAreKept) {
    // The records folder is emptied first, so only this test's file is loaded.
    const fs::path dir = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / "menu_records";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::FILE* f = std::fopen((dir / "records.ini").string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The file holds mission 1 and mission 3 with two numbers each, an Arcade score with a second
    // number, and a Boss Rush entry with 0 and 4.
    std::fputs("mission1=687,5200\nmission3=4000,100\narcade=12300,3\nrush=0,4\n", f);
    std::fclose(f);
    records_load((dir / "records.ini").string().c_str());

    // Expected values: the Arcade score shows under items 18 and 25, and mission 2 has no record
    // ("-"). Missions show time and score joined by a middle dot, and the rush shows 4 of its 6
    // bosses.
    const struct {
        int id;
        const char* text;
    } rows[] = {
        {18, "12300"}, {25, "12300"}, {26, "Mission 3"}, {27, "0:11.60  ·  5200"}, {28, "-"},
        {29, "1:07.58  ·  100"}, {20, "-"}, {23, "-"}, {24, "4 / 6"},
    };
    char v[96];
    for (const auto& r : rows) {
        menu_value(r.id, v, sizeof v);
        EXPECT_STREQ(v, r.text) << "item " << r.id;
    }

    // What the pictures say, from the texts drawn.
    auto drawn = [] {
        ui_text_log_start();
        draw();
        return std::string(ui_text_log());
    };
    open(&P_MODES);
    select(12);
    std::string text = drawn();
    EXPECT_NE(text.find("RECORD\n12300\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RECORD\n4 / 6\n"), std::string::npos) << "Boss Rush without a clear time\n" << text;
    open(&P_MISSIONS);
    select(35);
    text = drawn();
    EXPECT_NE(text.find("BEST SCORE\n5200\nBEST TIME\n0:11.60\n"), std::string::npos) << text;
    select(36);
    text = drawn();
    EXPECT_NE(text.find("BEST SCORE\n-\nBEST TIME\n-\n"), std::string::npos) << text;

    // A Boss Rush cleared shows its time.
    EXPECT_EQ(records_rush(6, 8000, 1), 1);
    open(&P_MODES);
    text = drawn();
    EXPECT_NE(text.find("RECORD\n2:15.16\n"), std::string::npos) << text;
    // With no records at all, the cards draw no record boxes.
    records_reset();
    text = drawn();
    EXPECT_EQ(text.find("RECORD"), std::string::npos) << "no records, no boxes\n" << text;
}

TEST_F(Menu, MouseSelectsAndClicks) {
    menu_start();
    // Hit areas exist only after a frame is drawn. Kind 0 is a row, whose index points into the
    // page's visible ids.
    draw();
    int ids[MENU_MAX_ITEMS];
    menu_page_ops(&P_START, ids);
    const MenuHit* row = nullptr;
    for (int i = 0; i < menu_state.n_hits; ++i)
        if (menu_state.hits[i].kind == 0 && ids[menu_state.hits[i].index] == 6) row = &menu_state.hits[i];
    ASSERT_NE(row, nullptr);
    const float x = row->x + row->w / 2, y = row->y + row->h / 2;
    menu_mouse_move(x, y);
    EXPECT_EQ(selected(), 6);
    menu_mouse_click(x, y);
    EXPECT_EQ(menu_top(), &P_EXTRAS);
    // The wheel moves the selection on a list.
    draw();
    // A wheel step of -1 moves the selection one row down, from the first to the second.
    menu_mouse_wheel(-1);
    EXPECT_EQ(menu_state.selection[menu_state.depth], 1);
    // A settings tab is a click away.
    menu_navigate(MC_BACK);
    select(4);
    menu_navigate(MC_ACCEPT);
    draw();
    // Kind 2 hit areas are the settings tabs; tab index 3 opens the keyboard page.
    for (int i = 0; i < menu_state.n_hits; ++i)
        if (menu_state.hits[i].kind == 2 && menu_state.hits[i].index == 3) {
            menu_mouse_click(menu_state.hits[i].x + 5, menu_state.hits[i].y + 5);
            break;
        }
    EXPECT_EQ(menu_top(), &P_KEYBOARD);
}

TEST_F(Menu, KeyboardListScrolls) {
    open(&P_KEYBOARD);
    // Selecting the last row scrolls the list so that its first visible row is 15. No more than 12
    // rows get hit areas.
    select(94);
    draw();
    EXPECT_EQ(menu_state.first[menu_state.depth], 15);
    int shown = 0;
    for (int i = 0; i < menu_state.n_hits; ++i)
        if (menu_state.hits[i].kind == 0) ++shown;
    EXPECT_LE(shown, 12);
}

TEST_F(Menu, NoAtlasIsRebuiltWhileAPageStaysOpen) {
    open(&P_GAMEPAD);
    select(71);
    draw();
    // The count is taken after the first draw, which may build atlases. Redrawing the same page
    // must build none.
    const int builds = ui_font_atlas_builds();
    for (int i = 0; i < 5; ++i) draw();
    EXPECT_EQ(ui_font_atlas_builds(), builds);
}

// Every test-mode page opened through its script in Spanish: the screen it
// names shows, and nothing drawn on the way lacks a Spanish text.
TEST_F(Menu, EveryTestPageInSpanish) {
    struct Case {
        const char* page;
        const MenuPage* want;  // nullptr: the menu is closed
    };
    const Case cases[] = {
        {"settings", &P_VIDEO},     {"video", &P_VIDEO},       {"gametab", &P_GAME},
        {"system", &P_SYSTEM},      {"keyboard", &P_KEYBOARD}, {"kbcapture", &P_KEYBOARD},
        {"kbscroll", &P_KEYBOARD},  {"kbswap", &P_KEYBOARD},   {"hotkeys", &P_KEYBOARD},
        {"gamepad", &P_GAMEPAD},    {"padcapture", &P_GAMEPAD}, {"padstick", &P_GAMEPAD},
        {"padprofile", &P_GAMEPAD}, {"mouse", &P_EXTRAS},      {"cheats", &P_CHEATS},
        {"debug", &P_DEBUG},        {"records", &P_RECORDS},    {"rename", &P_EXTRAS},
        {"play", nullptr},          {"resume", &P_START},      {"arcade", &P_MODES},
        {"missions", &P_MISSIONS},  {"mission3", &P_MISSIONS}, {"results", &P_RESULTS},
        {"rushresults", &P_RUSH_RESULTS}, {"online", &P_ONLINE},      {"typing", &P_ONLINE},
    };
    // Untranslated texts are collected from here on, across every script and every page drawn
    // below.
    tr_missing_clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        config_defaults(cfg);
        cfg.language = 1;
        lang_set(1);
        sounds_close();  // the "rename" page leaves the sound test open
        menu_reset_all();
        modes_arc = ArcadeRun{};
        ASSERT_NE(test_page_script(c.page), nullptr);
        // Each script runs for at least two steps and at most 60, until it reports it has
        // finished. The menu is drawn only while it is open, as the window would.
        for (long i = 0; i < 60 && (i < 2 || test_page_running()); ++i) {
            test_page_step(c.page, i);
            pump();
            if (menu_open()) draw();
        }
        EXPECT_FALSE(test_page_running());
        if (!c.want) {
            EXPECT_FALSE(menu_open());
            continue;
        }
        ASSERT_TRUE(menu_open());
        EXPECT_EQ(menu_top(), c.want) << menu_top()->title << " selection " << menu_state.selection[menu_state.depth];
    }
    // Every page of the tree, drawn once more in each state of note.
    for (const MenuPage* p : {&P_START, &P_PAUSE, &P_RESULTS, &P_RUSH_RESULTS, &P_MODES, &P_MISSIONS, &P_SAVES,
                              &P_EXTRAS, &P_RECORDS, &P_CHEATS, &P_DEBUG, &P_VIDEO, &P_AUDIO, &P_GAME,
                              &P_KEYBOARD, &P_GAMEPAD, &P_SYSTEM, &P_ONLINE}) {
        open(p);
        int ids[MENU_MAX_ITEMS];
        const int n = menu_page_ops(p, ids);
        for (int i = 0; i < n; ++i) {
            menu_state.selection[0] = i;
            draw();
        }
    }
    // The gamepad page is drawn once for each of five pad styles, whose texts may differ.
    for (int style = 0; style < 5; ++style) {
        cfg.style[0] = style;
        open(&P_GAMEPAD);
        draw();
    }
    std::string missing;
    for (const std::string& t : tr_missing()) missing += "\n  " + t;
    EXPECT_TRUE(tr_missing().empty()) << "texts without Spanish:" << missing;
}

// Golden pictures: a page drawn over a plain background compared with the
// picture kept in the repository, allowing small differences per pixel.
// TARN_UPDATE_GOLDEN=1 rewrites them.
TEST_F(Menu, GoldenPages) {
    struct Case {
        const char* file;
        const MenuPage* page;
        int language;
        int item;
    };
    const Case cases[] = {
        {"start_en.png", &P_START, 0, 0},       {"start_es.png", &P_START, 1, 4},
        {"video_en.png", &P_VIDEO, 0, 44},      {"keyboard_es.png", &P_KEYBOARD, 1, 73},
        {"modes_es.png", &P_MODES, 1, 12},      {"pause_en.png", &P_PAUSE, 0, 4},
    };
    // Only the variable's presence counts: any value, "0" included, rewrites the pictures instead
    // of comparing.
    const bool update = std::getenv("TARN_UPDATE_GOLDEN") != nullptr;
    const fs::path dir = fs::path(TARN_SOURCE_DIR) / "tests" / "ui" / "golden";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The start screen's pictures are a build's with network play, whose
        // start screen has Play online.
        if (c.page == &P_START && !net_transport_available()) continue;
        config_defaults(cfg);
        cfg.language = c.language;
        lang_set(c.language);
        menu_reset_all();
        open(c.page);
        select(c.item);
        draw();
        SDL_Surface* shot = SDL_RenderReadPixels(ren, nullptr);
        ASSERT_NE(shot, nullptr);
        // In ARGB8888 each pixel reads as one 32-bit word with red in bits 16 to 23, so the
        // comparison below pairs stb's R, G, B bytes with bits 16, 8 and 0.
        SDL_Surface* argb = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(shot);
        ASSERT_NE(argb, nullptr);
        std::vector<uint32_t> got(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y)
            std::memcpy(&got[static_cast<size_t>(y) * W], static_cast<uint8_t*>(argb->pixels) + y * argb->pitch,
                        W * 4u);
        SDL_DestroySurface(argb);
        const fs::path path = dir / c.file;
        if (update) {
            fs::create_directories(dir);
            // The update path writes the picture and skips the comparison for that case.
            ASSERT_EQ(logo_write_png(path.string().c_str(), got.data(), W, H), 0);
            continue;
        }
        int w = 0, h = 0, comp = 0;
        // Four channels are requested, so stb returns RGBA bytes whatever the file stores.
        unsigned char* want = stbi_load(path.string().c_str(), &w, &h, &comp, 4);
        ASSERT_NE(want, nullptr) << path;
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        long off = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const uint32_t p = got[i];
            const int d = std::max({std::abs(int(want[4 * i]) - int((p >> 16) & 255)),
                                    std::abs(int(want[4 * i + 1]) - int((p >> 8) & 255)),
                                    std::abs(int(want[4 * i + 2]) - int(p & 255))});
            // A pixel is off when any one channel differs by more than 24. Up to got.size() / 500
            // such pixels pass, which is 1382 of the 691200.
            if (d > 24) ++off;
        }
        stbi_image_free(want);
        // Anti-aliased edges may differ a little between builds; shapes and
        // texts may not.
        EXPECT_LE(off, static_cast<long>(got.size() / 500)) << "pixels off: " << off;
    }
}

}  // namespace

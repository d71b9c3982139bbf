// The two controls tabs: gamepad input names in the style of the player's
// gamepad, and the side panel with a keyboard, gamepad or arcade stick
// picture on which every bound key or button shows what it does.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "settings/settings.h"
#include "text/tr.h"
#include "ui/draw.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "ui/menu_state.h"

namespace {

// The menu's state, as its own files call it.
MenuState& m = menu_state;

}  // namespace

namespace {

// The other player's keys on the keyboard picture: the player's colour, faint.
constexpr uint8_t OTHER_PLAYER_ALPHA = 90;

// One key of the picture: its scancode, its place and width in key units, and its label. A label
// starting with '^' draws an arrow, and an empty one (the space bar) draws no text.
struct Key {
    int scancode;
    float x, y, w;
    const char* label;
};

// A tenkeyless PC keyboard in key units (18.25 x 6.25).
constexpr Key KEYS[] = {
    {41, 0, 0, 1, "Esc"}, {58, 2, 0, 1, "F1"}, {59, 3, 0, 1, "F2"}, {60, 4, 0, 1, "F3"}, {61, 5, 0, 1, "F4"},
    {62, 6.5, 0, 1, "F5"}, {63, 7.5, 0, 1, "F6"}, {64, 8.5, 0, 1, "F7"}, {65, 9.5, 0, 1, "F8"},
    {66, 11, 0, 1, "F9"}, {67, 12, 0, 1, "F10"}, {68, 13, 0, 1, "F11"}, {69, 14, 0, 1, "F12"},
    {70, 15.25, 0, 1, "PrtSc"}, {71, 16.25, 0, 1, "ScrLk"}, {72, 17.25, 0, 1, "Pause"},
    {53, 0, 1.25, 1, "`"}, {30, 1, 1.25, 1, "1"}, {31, 2, 1.25, 1, "2"}, {32, 3, 1.25, 1, "3"},
    {33, 4, 1.25, 1, "4"}, {34, 5, 1.25, 1, "5"}, {35, 6, 1.25, 1, "6"}, {36, 7, 1.25, 1, "7"},
    {37, 8, 1.25, 1, "8"}, {38, 9, 1.25, 1, "9"}, {39, 10, 1.25, 1, "0"}, {45, 11, 1.25, 1, "-"},
    {46, 12, 1.25, 1, "="}, {42, 13, 1.25, 2, "Bksp"}, {73, 15.25, 1.25, 1, "Ins"}, {74, 16.25, 1.25, 1, "Home"},
    {75, 17.25, 1.25, 1, "PgUp"},
    {43, 0, 2.25, 1.5, "Tab"}, {20, 1.5, 2.25, 1, "Q"}, {26, 2.5, 2.25, 1, "W"}, {8, 3.5, 2.25, 1, "E"},
    {21, 4.5, 2.25, 1, "R"}, {23, 5.5, 2.25, 1, "T"}, {28, 6.5, 2.25, 1, "Y"}, {24, 7.5, 2.25, 1, "U"},
    {12, 8.5, 2.25, 1, "I"}, {18, 9.5, 2.25, 1, "O"}, {19, 10.5, 2.25, 1, "P"}, {47, 11.5, 2.25, 1, "["},
    {48, 12.5, 2.25, 1, "]"}, {49, 13.5, 2.25, 1.5, "\\"}, {76, 15.25, 2.25, 1, "Del"}, {77, 16.25, 2.25, 1, "End"},
    {78, 17.25, 2.25, 1, "PgDn"},
    {57, 0, 3.25, 1.75, "Caps"}, {4, 1.75, 3.25, 1, "A"}, {22, 2.75, 3.25, 1, "S"}, {7, 3.75, 3.25, 1, "D"},
    {9, 4.75, 3.25, 1, "F"}, {10, 5.75, 3.25, 1, "G"}, {11, 6.75, 3.25, 1, "H"}, {13, 7.75, 3.25, 1, "J"},
    {14, 8.75, 3.25, 1, "K"}, {15, 9.75, 3.25, 1, "L"}, {51, 10.75, 3.25, 1, ";"}, {52, 11.75, 3.25, 1, "'"},
    {40, 12.75, 3.25, 2.25, "Enter"},
    {225, 0, 4.25, 2.25, "Shift"}, {29, 2.25, 4.25, 1, "Z"}, {27, 3.25, 4.25, 1, "X"}, {6, 4.25, 4.25, 1, "C"},
    {25, 5.25, 4.25, 1, "V"}, {5, 6.25, 4.25, 1, "B"}, {17, 7.25, 4.25, 1, "N"}, {16, 8.25, 4.25, 1, "M"},
    {54, 9.25, 4.25, 1, ","}, {55, 10.25, 4.25, 1, "."}, {56, 11.25, 4.25, 1, "/"},
    {229, 12.25, 4.25, 2.75, "Shift"}, {82, 16.25, 4.25, 1, "^1"},
    {224, 0, 5.25, 1.25, "Ctrl"}, {227, 1.25, 5.25, 1.25, "Win"}, {226, 2.5, 5.25, 1.25, "Alt"},
    {44, 3.75, 5.25, 6.25, ""}, {230, 10, 5.25, 1.25, "Alt"}, {231, 11.25, 5.25, 1.25, "Win"},
    {101, 12.5, 5.25, 1.25, "Menu"}, {228, 13.75, 5.25, 1.25, "Ctrl"}, {80, 15.25, 5.25, 1, "^3"},
    {81, 16.25, 5.25, 1, "^2"}, {79, 17.25, 5.25, 1, "^0"},
};
// Counted so that an added or lost entry fails to compile.
static_assert(sizeof KEYS / sizeof KEYS[0] == 87);

// A gamepad input code and its place on a picture 200 by 130 units.
struct Part {
    int code;
    float x, y;
};

// Buttons 0..15, both triggers and the eight stick directions. Codes 16..25 have no place here, so
// the picture shows no callout for them.
constexpr Part PAD_PARTS[] = {
    {26, 40, 14}, {27, 160, 14}, {9, 52, 26}, {10, 148, 26}, {7, 52, 58}, {8, 124, 92},
    {11, 76, 82}, {12, 76, 102}, {13, 66, 92}, {14, 86, 92},
    {4, 86, 50}, {5, 100, 62}, {15, 100, 46}, {6, 114, 50},
    {3, 148, 46}, {2, 136, 58}, {1, 160, 58}, {0, 148, 70},
    {28, 52, 44}, {29, 52, 72}, {30, 38, 58}, {31, 66, 58},
    {32, 124, 78}, {33, 124, 106}, {34, 110, 92}, {35, 138, 92},
};
static_assert(sizeof PAD_PARTS / sizeof PAD_PARTS[0] == 26);

// The d-pad codes 11..14 and the left-stick codes 28..31 share the four places around the lever.
// The parts at y 24, below 36, are the small buttons along the top.
constexpr Part ARCADE_PARTS[] = {
    {11, 46, 48}, {12, 46, 100}, {13, 20, 74}, {14, 72, 74},
    {28, 46, 48}, {29, 46, 100}, {30, 20, 74}, {31, 72, 74},
    {2, 106, 62}, {3, 130, 56}, {10, 154, 56}, {9, 178, 62},
    {0, 102, 90}, {1, 126, 84}, {27, 150, 84}, {26, 174, 90},
    {5, 100, 24}, {4, 120, 24}, {6, 140, 24}, {15, 160, 24},
};
// The count here is the `count` used for the arcade picture in pad_picture.
static_assert(sizeof ARCADE_PARTS / sizeof ARCADE_PARTS[0] == 20);

// The renderer of the drawing helpers in this file. menu_controls_panel sets it before any picture
// is drawn.
SDL_Renderer* R = nullptr;

// Draws a disc and then a smaller one over it in `inside`, which leaves a ring t thick.
void ring(float cx, float cy, float r, float t, UiRgb c, UiRgb inside) {
    ui_disc_turn(R, cx, cy, r, c);
    ui_disc_turn(R, cx, cy, r - t, inside);
}

// Styles 1 and 4 use Xbox names, 2 PlayStation and 3 Nintendo. Style 0 asks the player's connected
// gamepad, and falls back to Xbox for no pad or an unknown or standard type.
SDL_GamepadType name_type() {
    const int style = cfg.style[m.bind_player & 1];
    switch (style) {
    case 1: case 4: return SDL_GAMEPAD_TYPE_XBOXONE;
    case 2: return SDL_GAMEPAD_TYPE_PS4;
    case 3: return SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO;
    default: break;
    }
    SDL_Gamepad* pad = menu_platform.player_gamepad(m.bind_player & 1);
    const SDL_GamepadType t = pad ? SDL_GetGamepadType(pad) : SDL_GAMEPAD_TYPE_XBOXONE;
    return t == SDL_GAMEPAD_TYPE_UNKNOWN || t == SDL_GAMEPAD_TYPE_STANDARD ? SDL_GAMEPAD_TYPE_XBOXONE : t;
}

bool playstation(SDL_GamepadType t) {
    return t == SDL_GAMEPAD_TYPE_PS3 || t == SDL_GAMEPAD_TYPE_PS4 || t == SDL_GAMEPAD_TYPE_PS5;
}

bool nintendo(SDL_GamepadType t) {
    return t == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO || t == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT ||
           t == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT || t == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR;
}

// Alternates every `period` milliseconds: with 450, it is on for 450 ms and off for 450 ms.
bool blink(unsigned period) { return (SDL_GetTicks() / period) % 2 == 0; }

// What a key does for the picture: 1 this player's, 2 a shortcut, 3 the
// other player's, 0 nothing.
int key_use(int scancode) {
    const int p = m.bind_player & 1;
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (cfg.keys[p][a] == scancode) return 1;
    for (int h = 0; h < HOTKEY_COUNT; ++h)
        if (cfg.hotkey_keys[h] == scancode) return 2;
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (cfg.keys[p ^ 1][a] == scancode) return 3;
    return 0;
}

// Menu item ids 71..81 are the 11 actions in order, and 83..94 index hotkey_keys from 0. Any other
// id gives 0, which highlights no key.
int selected_key(int id) {
    if (id >= 71 && id <= 81) return cfg.keys[m.bind_player & 1][id - 71];
    if (id >= 83 && id <= 94) return cfg.hotkey_keys[id - 83];
    return 0;
}

// Same ids as selected_key; any other id gives PAD_NONE.
int selected_pad(int id) {
    if (id >= 71 && id <= 81) return cfg.pad[m.bind_player & 1][id - 71];
    if (id >= 83 && id <= 94) return cfg.hotkey_pads[id - 83];
    return PAD_NONE;
}

// u is one key unit: the width less an 18-pixel margin on each side, over 18.25 units. A width of
// 400 gives about 19.95. The gap is at least 1.5 pixels, and the keyboard is centred vertically
// when there is room.
void keyboard_picture(float x, float top, float w, float avail, int id) {
    const float u = (w - 36) / 18.25f;
    const float g = std::max(1.5f, 0.08f * u);
    const float y0 = top + std::max(0.0f, (avail - 6.25f * u) / 2);
    const int chosen = selected_key(id);
    for (const Key& k : KEYS) {
        const float kx = x + 18 + k.x * u, ky = y0 + k.y * u, kw = k.w * u - g, kh = u - g;
        const int use = key_use(k.scancode);
        UiRgb text = UI_DISABLED;
        switch (use) {
        case 1: ui_rect(R, kx, ky, kw, kh, UI_ACCENT); text = UI_DARK; break;
        case 2: ui_rect(R, kx, ky, kw, kh, UI_SHORTCUT); text = UI_DARK; break;
        case 3: ui_rect(R, kx, ky, kw, kh, UI_ACCENT, OTHER_PLAYER_ALPHA); text = UI_LIGHT; break;
        default: ui_rect(R, kx, ky, kw, kh, UI_UNBOUND); ui_outline(R, kx, ky, kw, kh, 1, UI_SEPARATOR); break;
        }
        // A chosen value of 0 means nothing is selected. Otherwise the selected binding's key gets
        // a blinking outline 2 pixels outside it.
        if (chosen && k.scancode == chosen)
            ui_outline(R, kx - 2, ky - 2, kw + 4, kh + 4, 2, blink(450) ? UI_ACCENT : UI_LIGHT);
        // The digit is ui_arrow's direction. SDL's arrow scancodes give 1 for up, 2 for down, 3
        // for left and 0 for right, the same values pad_picture uses.
        if (k.label[0] == '^') {
            ui_arrow(R, kx + kw / 2, ky + kh / 2, 0.4f * u, k.label[1] - '0', text);
        } else if (k.label[0]) {
            // Labels of one or two characters are drawn at 0.4 u and longer ones at 0.3 u.
            const float size = std::strlen(k.label) <= 2 ? 0.4f * u : 0.3f * u;
            ui_text_centered(R, 2, size, 0, kx + kw / 2, ky + kh / 2, ui_ink(text), k.label);
        }
    }
}

// A bound part to be labelled in a side column: its position on screen, its name and its colour.
struct Callout {
    float x, y;
    const char* name;
    UiRgb c;
};

// The 200 by 130 picture is scaled by s between two label columns, each the smaller of 130 pixels
// and a quarter of the inner width. With w 600 and avail 300, mcol is 130 and s = min(304/200,
// 300/130) = 1.52. A width too small for the columns gives s <= 0 and nothing is drawn.
void pad_picture(float x, float top, float w, float avail, int id) {
    const bool stick = cfg.style[m.bind_player & 1] == 4;
    const float mcol = std::min(130.0f, (w - 36) * 0.25f);
    const float s = std::min((w - 36 - 2 * mcol) / 200, avail / 130);
    if (s <= 0) return;
    const float ox = x + 18 + mcol + ((w - 36 - 2 * mcol) - 200 * s) / 2;
    const float oy = top + (avail - 130 * s) / 2;
    auto P = [&](float px, float py) { return SDL_FPoint{ox + px * s, oy + py * s}; };
    // The arcade style draws a panel with a ball-top lever. Other styles draw four discs as grips
    // around a body rectangle.
    if (stick) {
        const SDL_FPoint a = P(4, 12), b = P(196, 118);
        ui_rect(R, a.x, a.y, b.x - a.x, b.y - a.y, UI_BODY);
        const SDL_FPoint c = P(10, 36);
        ui_rect(R, c.x, c.y, b.x - a.x - 12 * s, b.y - c.y - 6 * s, UI_BODY_DARK);
        const SDL_FPoint base = P(46, 74);
        ui_disc_turn(R, base.x, base.y, 15 * s, UI_BODY);
        ui_line(R, base.x, base.y, P(46, 62).x, P(46, 62).y, 4 * s, UI_BODY);
        ui_disc_turn(R, P(46, 62).x, P(46, 62).y, 10 * s, UI_BALL);
        ui_disc_turn(R, P(43, 59).x, P(43, 59).y, 3 * s, UI_BALL_LIGHT);
    } else {
        for (const SDL_FPoint g : {P(52, 84), P(148, 84), P(52, 52), P(148, 52)})
            ui_disc_turn(R, g.x, g.y, 32 * s, UI_BODY);
        const SDL_FPoint a = P(46, 28);
        ui_rect(R, a.x, a.y, 108 * s, 68 * s, UI_BODY);
        const SDL_FPoint in = P(70, 40);
        ui_rect(R, in.x, in.y, 60 * s, 40 * s, UI_BODY_DARK);
    }
    const SDL_GamepadType type = name_type();
    const int chosen = selected_pad(id);
    const Part* parts = stick ? ARCADE_PARTS : PAD_PARTS;
    const int count = stick ? 20 : 26;
    // 26 entries each are enough, since no picture has more parts than that.
    Callout left[26], right[26];
    int nl = 0, nr = 0;
    for (int i = 0; i < count; ++i) {
        const Part& part = parts[i];
        const char* name = nullptr;
        // Returns 1 for an action, 2 for a shortcut and 0 when unbound, and sets `name` to the
        // binding's label when it is bound.
        const int use = menu_pad_use(part.code, &name);
        // Unbound small arcade buttons (y below 36) are greyed; other unbound parts take the
        // body's dark colour.
        UiRgb c = use == 2 ? UI_SHORTCUT : use == 1 ? UI_ACCENT : stick && part.y < 36 ? UI_DISABLED : UI_BODY_DARK;
        const bool sel = chosen == part.code;
        // The selected part blinks to the light colour.
        if (sel && blink(450)) c = UI_LIGHT;
        const SDL_FPoint q = P(part.x, part.y);
        const int code = part.code;
        // Stick directions show only when bound or selected. The direction comes from (code - 28)
        // % 4, so 28 (up) gives 1 and 31 (right) gives 0.
        if (code >= 28) {
            if (use || sel)
                ui_arrow(R, q.x, q.y, 10 * s,
                         (code - 28) % 4 == 0   ? 1
                         : (code - 28) % 4 == 1 ? 2
                         : (code - 28) % 4 == 2 ? 3
                                                : 0,
                         use ? c : UI_LIGHT);
        } else if (stick && (code >= 11 && code <= 14)) {
            // On the arcade stick the d-pad codes are arrows around the lever, like the stick
            // directions.
            if (use || sel) ui_arrow(R, q.x, q.y, 10 * s, code == 11 ? 1 : code == 12 ? 2 : code == 13 ? 3 : 0, c);
        } else if (code >= 11 && code <= 14) {
            // The gamepad's d-pad: a square for each direction, with a dark arrow on it.
            ui_rect(R, q.x - 6 * s, q.y - 6 * s, 12 * s, 12 * s, use || sel ? c : UI_DISABLED);
            ui_arrow(R, q.x, q.y, 7 * s, code == 11 ? 1 : code == 12 ? 2 : code == 13 ? 3 : 0, UI_DARK);
        } else if (!stick && (code == 9 || code == 10 || code == 26 || code == 27)) {
            // Shoulder buttons and triggers are labelled bars.
            ui_rect(R, q.x - 14 * s, q.y - 5 * s, 28 * s, 10 * s, use || sel ? c : UI_DISABLED);
            ui_text_centered(R, 3, 7 * s, 0, q.x, q.y, ui_ink(UI_DARK), menu_pad_label(code));
        } else if (!stick && (code == 7 || code == 8)) {
            // The stick clicks are rings around the same centres as the stick directions.
            ring(q.x, q.y, 11 * s, 3 * s, use || sel ? c : UI_DISABLED, UI_BODY);
        } else if (code <= 3 && !stick) {
            // Face buttons 0..3. PlayStation pads get the cross, circle, square and triangle
            // shapes; others get the letter from menu_pad_label.
            ui_disc_turn(R, q.x, q.y, 6 * s, use || sel ? c : UI_DISABLED);
            if (playstation(type)) {
                const float r = 3 * s;
                if (code == 0) {
                    ui_line(R, q.x - r, q.y - r, q.x + r, q.y + r, s, UI_DARK);
                    ui_line(R, q.x - r, q.y + r, q.x + r, q.y - r, s, UI_DARK);
                } else if (code == 1) {
                    ring(q.x, q.y, r, s, UI_DARK, use || sel ? c : UI_DISABLED);
                } else if (code == 2) {
                    ui_outline(R, q.x - r, q.y - r, 2 * r, 2 * r, s, UI_DARK);
                } else {
                    ui_line(R, q.x, q.y - r, q.x - r, q.y + r * 0.7f, s, UI_DARK);
                    ui_line(R, q.x - r, q.y + r * 0.7f, q.x + r, q.y + r * 0.7f, s, UI_DARK);
                    ui_line(R, q.x + r, q.y + r * 0.7f, q.x, q.y - r, s, UI_DARK);
                }
            } else {
                ui_text_centered(R, 3, 8 * s, 0, q.x, q.y, ui_ink(UI_DARK), menu_pad_label(code));
            }
        } else {
            // The remaining parts are small discs on the gamepad. On the arcade stick, parts at y
            // 36 or below are big labelled buttons and the ones above are small.
            const float r = stick && part.y >= 36 ? 9 * s : 4 * s;
            ui_disc_turn(R, q.x, q.y, r, use || sel ? c : (stick ? UI_BODY : UI_DISABLED));
            if (stick && part.y >= 36) ui_text_centered(R, 3, 5 * s, 0, q.x, q.y, ui_ink(UI_DARK), menu_pad_label(code));
        }
        if (use) {
            // Parts left of the picture's centre (x 100) are labelled in the left column, the
            // others in the right.
            Callout& co = part.x < 100 ? left[nl++] : right[nr++];
            co = Callout{q.x, q.y, name, c};
        }
    }
    // Labels in two columns, each sorted by height, joined to their parts.
    for (Callout* col : {left, right}) {
        const int n = col == left ? nl : nr;
        // An insertion sort by height, so the joining lines cross as little as possible.
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && col[j - 1].y > col[j].y; --j) std::swap(col[j - 1], col[j]);
        // Both columns use the same span: at least the picture's height plus 20, or 24 pixels per
        // label of the longer column, capped at avail. It is centred on the picture's middle (65
        // of 130 units).
        const float span = std::min(std::max(130 * s + 20, 24.0f * std::max(nl, nr)), avail);
        const float y0 = oy + 65 * s - span / 2;
        for (int i = 0; i < n; ++i) {
            // Labels are spread evenly over the span; a single label sits at the picture's middle.
            const float ly = n == 1 ? oy + 65 * s : y0 + span * i / (n - 1);
            float size = 13;
            const float tw = ui_text_width(2, size, 0, col[i].name);
            // Shrinks a label to fit its column: a width of 200 in a column of 130 gives 13 × 124
            // / 200, about 8.1.
            if (tw > mcol - 6) size = 13 * (mcol - 6) / tw;
            if (col == left) {
                ui_text_right(R, 2, size, 0, x + 18 + mcol - 4, ly, ui_ink(col[i].c), col[i].name);
                ui_line(R, x + 18 + mcol, ly, col[i].x, col[i].y, 1.2f, col[i].c, 200);
            } else {
                const float lx = x + w - 18 - mcol + 4;
                ui_text(R, 2, size, 0, lx, ly, ui_ink(col[i].c), col[i].name);
                ui_line(R, lx - 4, ly, col[i].x, col[i].y, 1.2f, col[i].c, 200);
            }
        }
    }
}

}  // namespace

// Out-of-range codes give nullptr. Face buttons take SDL's label for the gamepad type, an unknown
// label gives "?", and other buttons take the names used on that family of pads.
const char* menu_pad_label(int code) {
    if (code < 0 || code >= PAD_INPUT_COUNT) return nullptr;
    const SDL_GamepadType t = name_type();
    const bool ps = playstation(t), nin = nintendo(t);
    switch (code) {
    case 0: case 1: case 2: case 3:
        switch (SDL_GetGamepadButtonLabelForType(t, static_cast<SDL_GamepadButton>(code))) {
        case SDL_GAMEPAD_BUTTON_LABEL_A: return "A";
        case SDL_GAMEPAD_BUTTON_LABEL_B: return "B";
        case SDL_GAMEPAD_BUTTON_LABEL_X: return "X";
        case SDL_GAMEPAD_BUTTON_LABEL_Y: return "Y";
        case SDL_GAMEPAD_BUTTON_LABEL_CROSS: return tr("Cross");
        case SDL_GAMEPAD_BUTTON_LABEL_CIRCLE: return tr("Circle");
        case SDL_GAMEPAD_BUTTON_LABEL_SQUARE: return tr("Square");
        case SDL_GAMEPAD_BUTTON_LABEL_TRIANGLE: return tr("Triangle");
        default: return "?";
        }
    case 4:
        if (t == SDL_GAMEPAD_TYPE_PS5) return "Create";
        if (t == SDL_GAMEPAD_TYPE_PS4) return "Share";
        if (t == SDL_GAMEPAD_TYPE_PS3) return "Select";
        return nin ? "-" : "Back";
    case 5: return ps ? "PS" : nin ? "Home" : "Guide";
    case 6: return t == SDL_GAMEPAD_TYPE_PS4 || t == SDL_GAMEPAD_TYPE_PS5 ? "Options" : nin ? "+" : "Start";
    case 7: return ps ? "L3" : "LS";
    case 8: return ps ? "R3" : "RS";
    case 9: return ps ? "L1" : nin ? "L" : "LB";
    case 10: return ps ? "R1" : nin ? "R" : "RB";
    case 11: return tr("D-pad up");
    case 12: return tr("D-pad down");
    case 13: return tr("D-pad left");
    case 14: return tr("D-pad right");
    case 15: return ps ? "Mute" : nin ? "Capture" : "Share";
    case 16: return "P1";
    case 17: return "P2";
    case 18: return "P3";
    case 19: return "P4";
    case 20: return "Touchpad";
    case 26: return ps ? "L2" : nin ? "ZL" : "LT";
    case 27: return ps ? "R2" : nin ? "ZR" : "RT";
    default: break;
    }
    // Only 28..35 can reach this point, since larger codes were rejected above.
    if (code >= 28) {
        static constexpr const char* STICK[8] = {"Left stick up",    "Left stick down",  "Left stick left",
                                                 "Left stick right", "Right stick up",   "Right stick down",
                                                 "Right stick left", "Right stick right"};
        return tr(STICK[code - 28]);
    }
    // Codes 21..25 use their names from the settings file.
    return pad_input_name(code);
}

// The same order as key_use: this player's actions before shortcuts. The other player is not
// checked, and `name` is written only on a match. A negative code returns 0 before any search, so
// it never counts as bound.
int menu_pad_use(int code, const char** name) {
    if (code < 0) return 0;
    const int p = m.bind_player & 1;
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (cfg.pad[p][a] == code) {
            if (name) *name = tr(ACTION_LABEL[a]);
            return 1;
        }
    for (int h = 0; h < HOTKEY_COUNT; ++h)
        if (cfg.hotkey_pads[h] == code) {
            if (name) *name = tr(HOTKEY_LABEL[h]);
            return 2;
        }
    return 0;
}

void menu_controls_panel(SDL_Renderer* r, float x, float y, float w, float h, int id) {
    // Set first, because both pictures draw through R.
    R = r;
    // The gamepad picture is shown when the gamepad page is on top; otherwise the keyboard
    // picture.
    const bool gamepad = menu_top() == &P_GAMEPAD;
    ui_rect(R, x, y, w, h, UI_PANEL, 235);
    ui_outline(R, x, y, w, h, 1, UI_SEPARATOR);
    char player[64], title[160];
    // The player number is shown from 1.
    std::snprintf(player, sizeof player, tr("Player %d"), m.bind_player + 1);
    std::snprintf(title, sizeof title, "%s  ·  %s", tr(gamepad ? "GAMEPAD" : "KEYBOARD"), player);
    ui_text(R, 0, 18, 0, x + 18, y + 26, ui_ink(UI_ACCENT), ui_upper(title));
    ui_rect(R, x, y + 50, w, 1, UI_SEPARATOR);
    const bool binding = menu_is_binding(id);
    // While a binding item is selected, a 40-pixel box at the bottom shows its current key or
    // button, so the legend moves up to leave room for it.
    const float foot = binding ? 92 : 40;
    if (binding) {
        const float by = y + h - 52;
        ui_rect(R, x + 18, by, w - 36, 40, UI_DARK);
        ui_outline(R, x + 18, by, w - 36, 40, 1, UI_SEPARATOR);
        const char* lbl = ui_upper(menu_label(id));
        const float lw = ui_text(R, 0, 18, 0, x + 30, by + 20, ui_ink(UI_LIGHT), lbl);
        const char* text = nullptr;
        if (gamepad) {
            // An unbound input (PAD_NONE) gives nullptr, which is shown as a dash.
            text = menu_pad_label(selected_pad(id));
        } else if (const int k = selected_key(id)) {
            text = SDL_GetScancodeName(static_cast<SDL_Scancode>(k));
        }
        // A missing or empty name is shown as a greyed dash.
        const bool none = !text || !*text;
        if (none) text = "—";
        // A long name ("Stick derecho a la izquierda") is drawn smaller
        // rather than over the label.
        const float size = ui_fit_size(3, 16, 0, text, w - 60 - lw - 16);
        ui_text_right(R, 3, size, 0, x + w - 30, by + 20, ui_ink(none ? UI_DISABLED : UI_LIGHT), text);
    }
    // Legend above the foot.
    const float ly = y + h - foot - 14;
    float lx = x + 18;
    // Each swatch is drawn as the keys it explains are.
    auto swatch = [&](UiRgb c, uint8_t alpha, const char* text) {
        // Each call moves lx past the swatch, its text and an 18-pixel gap.
        ui_rect(R, lx, ly - 5, 10, 10, c, alpha);
        lx += 16 + ui_text(R, 2, 12, 0, lx + 16, ly, ui_ink(UI_SECONDARY), text) + 18;
    };
    swatch(UI_ACCENT, 255, player);
    swatch(UI_SHORTCUT, 255, tr("Shortcut"));
    // Only the keyboard picture shows the other player's keys, so the gamepad legend leaves this
    // out.
    if (!gamepad) swatch(UI_ACCENT, OTHER_PLAYER_ALPHA, tr("Other player"));
    const float top = y + 64;
    const float avail = ly - 20 - top;
    if (gamepad) {
        // Without a gamepad a notice is shown, and the picture is still drawn 12 pixels lower.
        if (!menu_platform.player_gamepad(m.bind_player & 1))
            ui_text_centered(R, 2, 12, 0, x + w / 2, y + 68, ui_ink(UI_SECONDARY),
                             ui_upper(tr("No gamepad connected")));
        pad_picture(x, top + 12, w, avail - 12, id);
    } else {
        keyboard_picture(x, top, w, avail, id);
    }
}

// Drawing of the open menu: the frame on its virtual canvas (dimming, hazard
// strip, bottom bar with the input hints), the list pages with the settings
// tab strip, the help panel, the start screen, the pause menu, the card pages
// and the binding rows of the controls tabs.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "features/bossrush.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "net/net_session.h"
#include "features/slots.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/draw.h"
#include "ui/font.h"
#include "ui/logo.h"
#include "ui/menu.h"
#include "ui/menu_state.h"

namespace {

// The menu's state, as its own files call it.
MenuState& m = menu_state;

}  // namespace

namespace {

// The renderer and virtual canvas that every helper below draws through, in virtual units.
// menu_draw sets all three each frame, with VW and VH being the window size divided by the scale,
// so 960 x 720 holds only until the first draw. menu_slot_card sets R itself because it can be
// called from outside menu_draw.
SDL_Renderer* R = nullptr;
float VW = 960, VH = 720;
// Text under about 9 pixels is hard to read: the smallest scale of the
// pages.
constexpr float MENU_MIN_SCALE = 0.5f;

// A 12-unit dark strip down the left edge from 0 to H, with accent stripes every 20 units. Each
// stripe is 10 tall and slants up by 12 across the strip. Top, bottom and the slant are clamped to
// the strip, so a stripe cut by an edge still stays inside it. Example: t = -12 gives top 0 and
// bottom -2, so it is skipped; t = 8 runs from 8 to 18 on the left and from 0 to 6 on the right.
void hazard(float H) {
    ui_rect(R, 0, 0, 12, H, UI_DARK);
    for (float t = -12; t < H; t += 20) {
        const float top = std::max(t, 0.0f), bottom = std::min(t + 10, H);
        if (bottom <= top) continue;
        ui_quad(R, {0, top}, {0, bottom}, {12, std::max(bottom - 12, 0.0f)}, {12, std::max(top - 12, 0.0f)}, UI_ACCENT);
    }
}

// The face buttons' colours of each family: south, east, west, north.
constexpr UiRgb XBOX_FACE[4] = {{96, 176, 64}, {208, 64, 48}, {48, 112, 208}, {232, 184, 0}};
// Indexed like XBOX_FACE. These colours stroke the symbols, while the Xbox colours fill the whole
// disc.
constexpr UiRgb PS_FACE[4] = {{96, 144, 224}, {224, 72, 72}, {216, 120, 200}, {64, 184, 144}};

// A face button of the gamepad family in use, named as the Xbox layout
// names it ("A" south, "B" east, "X" west, "Y" north): the family's own
// letter or symbol, in its colour.
float face_cap(float x, float cy, int face) {
    // Every face cap is 26 wide, and it returns that width so the caller can place the next
    // element after it.
    const float cx = x + 13;
    // PlayStation style: a light disc inside a dark ring. On it, the face draws two crossing
    // diagonals (0), a ring (1), an outlined square (2) or a filled triangle (3).
    if (m.gamepad_hints == HINTS_PLAYSTATION) {
        ui_disc(R, cx, cy, 13, UI_DARK, 16);
        ui_disc(R, cx, cy, 11, UI_LIGHT, 16);
        const UiRgb c = PS_FACE[face];
        const float r = 5.5f;
        switch (face) {
        case 0:
            ui_line(R, cx - r, cy - r, cx + r, cy + r, 2.5f, c);
            ui_line(R, cx - r, cy + r, cx + r, cy - r, 2.5f, c);
            break;
        case 1:
            // The ring is a coloured disc of radius r + 1 with a light disc of r - 1.5 on top,
            // which leaves a band 2.5 wide.
            ui_disc(R, cx, cy, r + 1, c, 16);
            ui_disc(R, cx, cy, r - 1.5f, UI_LIGHT, 16);
            break;
        case 2: ui_outline(R, cx - r, cy - r, 2 * r, 2 * r, 2.5f, c); break;
        default: {
            const SDL_FPoint t[3] = {{cx, cy - r - 1}, {cx + r + 1, cy + r - 0.5f}, {cx - r - 1, cy + r - 0.5f}};
            ui_fan(R, t, 3, c);
            break;
        }
        }
        return 26;
    }
    // Nintendo's layout puts B south, A east, Y west, X north.
    static constexpr const char* NINTENDO[4] = {"B", "A", "Y", "X"};
    static constexpr const char* XBOX[4] = {"A", "B", "X", "Y"};
    // The same face index gives a different letter: face 0 is "A" on Xbox and "B" on Nintendo.
    // Nintendo caps are light with dark letters; Xbox caps are filled with the face's own colour.
    const bool nin = m.gamepad_hints == HINTS_NINTENDO;
    ui_disc(R, cx, cy, 13, nin ? UI_LIGHT : XBOX_FACE[face], 16);
    ui_text_centered(R, 3, 14, 0, cx, cy, ui_ink(UI_DARK), nin ? NINTENDO[face] : XBOX[face]);
    return 26;
}

// The shoulder buttons' names of the family in use.
const char* shoulder_name(const char* xbox) {
    // Only "LB RB" and "LB" are told apart; any other text is taken as the right shoulder. With
    // Xbox or keyboard hints the text comes back unchanged.
    const bool both = std::strcmp(xbox, "LB RB") == 0, left = std::strcmp(xbox, "LB") == 0;
    if (m.gamepad_hints == HINTS_PLAYSTATION) return both ? "L1 R1" : left ? "L1" : "R1";
    if (m.gamepad_hints == HINTS_NINTENDO) return both ? "L R" : left ? "L" : "R";
    return xbox;
}

// Draws one hint cap starting at x, centred on cy, and returns its width. With any gamepad hint
// style, a single letter from "ABXY" becomes a face cap at its position in that string (for
// example "Y" is 3, north). Texts starting with L or R go through shoulder_name. Other texts such
// as "ESC" or "DEL" stay as written even with gamepad hints.
float keycap(float x, float cy, const char* text) {
    if (m.gamepad_hints != HINTS_KEYS) {
        static constexpr const char* FACES = "ABXY";
        if (text[0] && !text[1] && std::strchr(FACES, text[0]))
            return face_cap(x, cy, static_cast<int>(std::strchr(FACES, text[0]) - FACES));
        if (text[0] == 'L' || text[0] == 'R') text = shoulder_name(text);
    }
    // The up/down pair gets its own 34-wide cap with two arrows.
    if (std::strcmp(text, "^v") == 0) {
        ui_rect(R, x, cy - 13, 34, 26, UI_LIGHT);
        ui_arrow(R, x + 11, cy, 10, 1, UI_DARK);
        ui_arrow(R, x + 23, cy, 10, 2, UI_DARK);
        return 34;
    }
    // strlen counts bytes, so only a one-byte text gets the round cap; a multi-byte glyph such as
    // ‹ falls through to the rectangle.
    if (std::strlen(text) == 1) {
        ui_disc(R, x + 13, cy, 13, UI_LIGHT, 16);
        ui_text_centered(R, 3, 14, 0, x + 13, cy, ui_ink(UI_DARK), text);
        return 26;
    }
    // A rectangle sized to the text, with 8 units of padding on each side.
    const float w = ui_text_width(3, 14, 0, text) + 16;
    ui_rect(R, x, cy - 13, w, 26, UI_LIGHT);
    ui_text(R, 3, 14, 0, x + 8, cy, ui_ink(UI_DARK), text);
    return w;
}

// Word-wrapped text; returns the number of lines drawn.
int wrap(float size, float x, float y, float width, float line_h, uint32_t col, const char* text, bool draw = true) {
    // Greedy wrapping: words are added to lineb until the trial line would exceed width, then the
    // line is drawn and the word starts the next one. A single word wider than width still gets a
    // line of its own. Spaces are the only separator, and runs of them collapse. With draw false
    // it only counts lines, which help_panel uses to size its box.
    char lineb[640] = {};
    int lines = 0;
    const char* s = text;
    while (*s) {
        while (*s == ' ') ++s;
        if (!*s) break;
        char word[128];
        size_t n = 0;
        while (s[n] && s[n] != ' ') ++n;
        // A word longer than 127 bytes is cut to fit `word`; the pointer still skips the whole
        // word.
        const size_t keep = std::min<size_t>(n, 127);
        std::memcpy(word, s, keep);
        word[keep] = 0;
        s += n;
        char trial[800];
        // 800 bytes holds the longest possible join, 639 + 1 + 127 + terminator = 768, so the
        // trial line is never cut before it is measured.
        std::snprintf(trial, sizeof trial, "%s%s%s", lineb, lineb[0] ? " " : "", word);
        if (lineb[0] && ui_text_width(1, size, 0, trial) > width) {
            if (draw) ui_text(R, 1, size, 0, x, y + lines * line_h, col, lineb);
            ++lines;
            // The line that did not fit is drawn; the word that broke it begins the next line.
            std::snprintf(lineb, sizeof lineb, "%s", word);
        } else {
            // Capped at 639 bytes so lineb always stays terminated.
            std::snprintf(lineb, sizeof lineb, "%.639s", trial);
        }
    }
    // The last line is not flushed inside the loop.
    if (lineb[0]) {
        if (draw) ui_text(R, 1, size, 0, x, y + lines * line_h, col, lineb);
        ++lines;
    }
    return lines;
}

// The height comes from the wrapped help text: 52 with no text, otherwise lines × 25 + 66 (3 lines
// gives 141). The measuring pass uses the same width (w - 36) and line height as the drawing
// below, so the box fits. A title wider than w - 36 is shrunk in proportion: 400 wide into 300
// gives size 15. Returns h so layout0_side can stack the mission box under it.
float help_panel(int id, float x, float y, float w) {
    const char* text = tr(menu_help_en(id));
    const int lines = text[0] ? wrap(17, 0, 0, w - 36, 25, 0, text, false) : 0;
    const float h = lines ? lines * 25 + 66 : 52;
    ui_rect(R, x, y, w, h, UI_PANEL, 235);
    ui_outline(R, x, y, w, h, 1, UI_SEPARATOR);
    const char* title = ui_upper(menu_label(id));
    float size = 20;
    const float tw = ui_text_width(0, size, 0, title);
    if (tw > w - 36) size = 20 * (w - 36) / tw;
    ui_text(R, 0, size, 0, x + 18, y + 26, ui_ink(UI_ACCENT), title);
    if (lines) {
        ui_rect(R, x, y + 50, w, 1, UI_SEPARATOR);
        wrap(17, x + 18, y + 72, w - 36, 25, ui_ink(UI_LIGHT), text);
    }
    return h;
}

// The binding text of a row: empty for none.
const char* binding_text(int id) {
    // Ids 71 to 81 index the player's table at id - 71, and ids 83 to 94 index the hotkey table at
    // id - 83. bind_player & 1 picks one of the two players. The gamepad tab shows the pad input's
    // label; every other page shows the keyboard scancode.
    if (menu_top() == &P_GAMEPAD) {
        const PadInput code = id <= 81 ? cfg.pad[m.bind_player & 1][id - 71] : cfg.hotkey_pads[id - 83];
        return menu_pad_label(code);
    }
    const int key = id <= 81 ? cfg.keys[m.bind_player & 1][id - 71] : cfg.hotkey_keys[id - 83];
    // A key of zero or less means unbound, which draw turns into the dash.
    if (key <= 0) return "";
    const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
    return n ? n : "";
}

// The box of a row's binding, right-aligned; a long name is drawn smaller so
// that the box ends `room` before the row's right edge at most.
void binding_box(int id, float right, float cy, bool selected, float room) {
    // While this row captures, the box shows the prompt of its tab instead of the binding. The
    // text is fitted into room minus the 14-unit margin and 24 units of padding.
    const bool capturing = m.capture == id;
    const char* text = capturing ? tr(menu_top() == &P_GAMEPAD ? "Press a button…" : "Press a key…")
                                 : binding_text(id);
    const bool none = !text || !text[0];
    if (none) text = "—";
    const float size = ui_fit_size(3, 15, 0, text, room - 14 - 24);
    const float tw = ui_text_width(3, size, 0, text);
    const float bw = tw + 24, x = right - 14 - bw, y = cy - 13;
    if (capturing) {
        // The capture box blinks: SDL_GetTicks() / 400 alternates every 400 ms between the bar and
        // dark colours.
        ui_rect(R, x, y, bw, 26, (SDL_GetTicks() / 400) % 2 ? UI_BAR : UI_DARK);
        ui_outline(R, x, y, bw, 26, 2, UI_ACCENT);
    } else if (selected) {
        ui_rect(R, x, y, bw, 26, UI_DARK);
        ui_outline(R, x, y, bw, 26, 1, UI_DARK);
    } else {
        ui_rect(R, x, y, bw, 26, UI_UNBOUND);
        ui_outline(R, x, y, bw, 26, 1, UI_SEPARATOR);
    }
    // A key or button that also does something else (a hand-edited settings
    // file) is marked so the player can see which rows to fix.
    if (!capturing && menu_binding_conflict(id)) ui_outline(R, x - 2, y - 2, bw + 4, 30, 2, UI_CONFLICT);
    // Capture text is accent, unbound (the dash) is greyed, and a bound key is light.
    const UiRgb c = capturing ? UI_ACCENT : none ? UI_DISABLED : UI_LIGHT;
    ui_text(R, 3, size, 0, x + 12, cy, ui_ink(c), text);
}

// Rows with these ids lead to another page; draw_list gives them a chevron instead of a value.
bool opens_page(int id) {
    return id == 4 || id == 5 || id == 6 || id == 9 || id == 10 || id == 22 || id == 99 || id == 100 || id == 122;
}

// The text being typed, right-aligned in an outlined box with the cursor
// as a bar before the character it stands on.
void typing_box(float right, float cy, float room) {
    // Fit size is measured on "0" when nothing is typed yet, so an empty box still gets a real
    // size. The box is 30 wider than the text, leaving room for the cursor.
    const char* text = m.typed;
    const float size = ui_fit_size(3, 15, 0, text[0] ? text : "0", room - 14 - 30);
    const float tw = ui_text_width(3, size, 0, text);
    const float bw = tw + 30, x = right - 14 - bw, y = cy - 14;
    ui_rect(R, x, y, bw, 28, UI_DARK);
    ui_outline(R, x, y, bw, 28, 2, UI_ACCENT);
    ui_text(R, 3, size, 0, x + 12, cy, ui_ink(UI_LIGHT), text);
    char before[sizeof m.typed];
    // The first typed_cursor bytes give the cursor's x. `before` is as large as m.typed, so any
    // cursor position fits.
    std::snprintf(before, sizeof before, "%.*s", m.typed_cursor, text);
    const float cx = x + 12 + ui_text_width(3, size, 0, before);
    ui_rect(R, cx, y + 5, 2, 18, UI_ACCENT);
}

// Used for every layout other than 0, 2 and 3. It draws the heading (with the six-tab strip on
// tabbed pages), then the rows with their values, scrolling when they are too many, then a side
// panel.
void draw_list(const MenuPage* p, const int* ids, int n) {
    hazard(VH - 56);
    float top;
    if (p->tabbed) {
        ui_text(R, 0, 44, 2, 64, 70, ui_ink(UI_LIGHT), ui_upper(tr("SETTINGS")));
        ui_rect(R, 64, 158, VW - 128, 1, UI_SEPARATOR);
        // A nonzero gamepad_hints is any gamepad family, since HINTS_KEYS is 0. The tab caps are
        // hits of kind 3 carrying a command, while each tab name is a kind-2 hit carrying its tab
        // index.
        const float cap = keycap(64, 135, m.gamepad_hints ? "LB" : "Q");
        menu_add_hit(64, 122, cap, 26, 3, MC_PREV_TAB, 0);
        float x = 78 + cap;
        for (int t = 0; t < SETTINGS_TAB_COUNT; ++t) {
            const bool current = SETTINGS_TABS[t] == p;
            const char* name = ui_upper(tr(SETTINGS_TABS[t]->title));
            const int font = current ? 3 : 2;
            const float lw = ui_text_width(font, 18, 0, name);
            ui_text(R, font, 18, 0, x + 22, 135, ui_ink(current ? UI_ACCENT : UI_LIGHT), name);
            if (current) ui_rect(R, x, 155, lw + 44, 3, UI_ACCENT);
            menu_add_hit(x, 112, lw + 44, 46, 2, t, 0);
            x += lw + 44;
        }
        const float cap2 = keycap(x + 14, 135, m.gamepad_hints ? "RB" : "E");
        menu_add_hit(x + 14, 122, cap2, 26, 3, MC_NEXT_TAB, 0);
        top = 186;
    } else {
        ui_text(R, 0, 44, 2, 64, 70, ui_ink(UI_LIGHT), ui_upper(tr(p->title)));
        top = 128;
    }
    const bool controls = p == &P_KEYBOARD || p == &P_GAMEPAD;
    // Controls tabs keep the list narrower (44% of the inner width, at least 400) to leave room
    // for the picture panel. Example at VW 960: the inner width is 832, which gives 400 for
    // controls and 480 for the other pages.
    const float list_w = controls ? std::max(400.0f, (VW - 128) * 0.44f) : std::max(480.0f, (VW - 128) * 0.56f);
    // The rows may fill from top down to 24 units above the 56-unit bottom bar.
    const float avail = VH - 56 - 24 - top;
    int& sel = m.selection[m.depth];
    int& first = m.first[m.depth];
    // Rows are 48 tall when they all fit, and shrink to avail / n otherwise. Below 34 the list
    // scrolls with rows of 36. Example: a tabbed page at VH 720 has avail 454; 14 rows would be
    // 32.4, so 12 rows are shown and the list scrolls.
    float h = n > 0 ? std::min(48.0f, avail / n) : 48;
    int shown = n;
    if (h < 34) {
        h = 36;
        shown = std::max(1, static_cast<int>(avail / 36));
        // Scrolling keeps one row visible above and below the selection. Example: shown 12, sel 15
        // and first 0 give first = 15 - 12 + 2 = 5, so rows 5 to 16 are shown. first is then
        // clamped to 0..n - shown. It is kept per depth in m.first, so the scroll survives between
        // frames.
        first = std::min(first, sel - 1);
        if (sel + 1 >= first + shown) first = sel - shown + 2;
        first = std::clamp(first, 0, std::max(0, n - shown));
    } else {
        // When every row fits, no scroll offset is kept.
        first = 0;
    }
    if (first > 0) ui_arrow(R, 64 + list_w + 14, top + 10, 12, 1, UI_SCROLL);
    if (first + shown < n) ui_arrow(R, 64 + list_w + 14, top + shown * h - 10, 12, 2, UI_SCROLL);
    const float lsize = h < 44 ? 17 : 19;
    for (int r = 0; r < shown && first + r < n; ++r) {
        const int i = first + r;
        const int id = ids[i];
        const float y = top + r * h, cy = y + h / 2;
        // Ids 70 and 82 are section headings: drawn in the accent colour with a separator, and
        // given no hit.
        if (id == 70 || id == 82) {
            ui_text(R, 2, lsize, 2, 82, y + 0.6f * h, ui_ink(UI_ACCENT), ui_upper(menu_label(id)));
            ui_rect(R, 64, y + h - 1, list_w, 1, UI_SEPARATOR);
            continue;
        }
        // The hit's index is the row's position in ids, not the item id.
        menu_add_hit(64, y, list_w, h, 0, i, 0);
        const bool selected = i == sel;
        if (selected) {
            ui_rect(R, 64, y, list_w, h, UI_ACCENT);
        } else {
            ui_rect(R, 64, y, list_w, h, UI_DARK, 150);
            ui_rect(R, 64, y + h - 1, list_w, 1, UI_ROW_SEP);
        }
        // The label's drawn width decides how much room is left for the value or box to its right.
        const float lw =
            ui_text(R, selected ? 3 : 2, lsize, 0, 82, cy, ui_ink(selected ? UI_DARK : UI_LIGHT), menu_label(id));
        const float right = 64 + list_w - 18;
        if (menu_is_binding(id)) {
            binding_box(id, 64 + list_w, cy, selected, 64 + list_w - (82 + lw + 12));
            continue;
        }
        // The row being edited shows the typing box in place of its value.
        if (m.typing == id) {
            typing_box(64 + list_w, cy, 64 + list_w - (82 + lw + 12));
            continue;
        }
        if (opens_page(id)) {
            ui_arrow(R, right - 4, cy, 12, 0, selected ? UI_DARK : UI_LIGHT);
            continue;
        }
        char v[96];
        menu_value(id, v, sizeof v);
        if (!v[0]) continue;
        const UiRgb vc = selected ? UI_DARK : UI_LIGHT;
        // A long value (an address, a gamepad's name) is drawn smaller
        // rather than over its label.
        const float room = right - (82 + lw + 16);
        // A selected changeable value is drawn as ‹ value ›. The value is fitted into the room
        // left after both arrows. Each arrow gets a kind-1 hit, with direction -1 on the left and
        // +1 on the right.
        if (selected && menu_item_changes(id)) {
            const float gt = ui_text_width(3, lsize - 1, 0, "›");
            ui_text_right(R, 3, lsize - 1, 0, right, cy, ui_ink(vc), "›");
            const float vx = right - gt - 8;
            const float vsize = ui_fit_size(3, lsize - 1, 0, v, room - 2 * (gt + 8));
            const float vw = ui_text_width(3, vsize, 0, v);
            ui_text_right(R, 3, vsize, 0, vx, cy, ui_ink(vc), v);
            ui_text_right(R, 3, lsize - 1, 0, vx - vw - 8, cy, ui_ink(vc), "‹");
            menu_add_hit(vx - vw - 8 - 24, y, 32, h, 1, i, -1);
            menu_add_hit(right - 30, y, 38, h, 1, i, 1);
        } else {
            ui_text_right(R, 3, ui_fit_size(3, lsize - 1, 0, v, room), 0, right, cy, ui_ink(vc), v);
        }
    }
    // The side panel picks by page: the controls picture when at least 300 wide (capped at 440);
    // on Saves with item 2 or 3 selected, the card of cfg.slot; otherwise the help panel, when 220
    // wide and the help text is not empty. ids[sel] is in range because menu_draw resets an
    // out-of-range selection first.
    float x = 64 + list_w + (controls ? 36 : 48);
    const float w = VW - 64 - x;
    if (controls && w >= 300) {
        menu_controls_panel(R, x, top, std::min(w, 440.0f), shown * h, n > 0 ? ids[sel] : -1);
    } else if (p == &P_SAVES && n > 0 && (ids[sel] == 2 || ids[sel] == 3) && w >= 220) {
        menu_slot_card(R, cfg.slot, x, top, std::min(w, 440.0f));
    } else if (n > 0 && w >= 220 && menu_help_en(ids[sel])[0]) {
        help_panel(ids[sel], x, top, w);
    }
}

// Shared by the start screen and the pause menu. The selected row is 54 tall and the others 50, so
// the rows below it move down by 4. The selected row is an accent band whose right edge slants
// from 464 to 448. Only the selected row shows its value between ‹ and ›, with kind-1 hits for -1
// and +1.
void start_items(const int* ids, int n, float y) {
    const int sel = m.selection[m.depth];
    for (int i = 0; i < n; ++i) {
        const int id = ids[i];
        const bool selected = i == sel;
        const float h = selected ? 54 : 50;
        menu_add_hit(64, y - 2, 400, h, 0, i, 0);
        char v[96];
        menu_value(id, v, sizeof v);
        const float cy = y + h / 2;
        if (selected) {
            ui_quad(R, {64, y}, {464, y}, {448, y + 50}, {64, y + 50}, UI_ACCENT);
            ui_arrow(R, 90.35f, y + 25, 14, 0, UI_DARK);
            ui_text(R, 3, 22, 0, 110, y + 25, ui_ink(UI_DARK), ui_upper(menu_label(id)));
            if (v[0]) {
                const float vw = ui_text_width(3, 18, 0, v);
                ui_text_right(R, 3, 18, 0, 424, y + 25, ui_ink(UI_DARK), v);
                ui_text(R, 3, 18, 0, 430, y + 25, ui_ink(UI_DARK), "›");
                ui_text_right(R, 3, 18, 0, 424 - vw - 6, y + 25, ui_ink(UI_DARK), "‹");
                menu_add_hit(388 - vw, y, 34, h, 1, i, -1);
                menu_add_hit(424, y, 36, h, 1, i, 1);
            }
        } else {
            ui_text(R, 2, 20, 0, 110, cy, ui_ink(UI_LIGHT), ui_upper(menu_label(id)));
            if (v[0]) ui_text_right(R, 2, 16, 0, 440, cy, ui_ink(UI_SECONDARY), v);
        }
        y += h;
    }
}

// The logo is scaled to fit 400 × 160 with its aspect kept, and centred on y 120. Example: an 800
// × 200 texture gives s = min(0.5, 0.8) = 0.5, drawn 400 × 100 from y 70. Without a logo, the
// profile's title and subtitle are drawn instead. Items start at 236, the same top that menu_draw
// and layout0_side use.
void start_screen(const int* ids, int n) {
    hazard(VH - 56);
    if (SDL_Texture* logo = logo_texture()) {
        float tw = 0, th = 0;
        SDL_GetTextureSize(logo, &tw, &th);
        const float s = std::min(400 / tw, 160 / th);
        const SDL_FRect dst{64, 120 - th * s / 2, tw * s, th * s};
        SDL_RenderTexture(R, logo, nullptr, &dst);
    } else {
        ui_text(R, 0, 46, 2, 64, 100, ui_ink(UI_LIGHT), game_profile.title ? game_profile.title : "");
        if (game_profile.subtitle) ui_text(R, 2, 15, 2, 66, 146, ui_ink(UI_SECONDARY), game_profile.subtitle);
    }
    start_items(ids, n, 236);
}

// Every layout-0 page other than the start screen is drawn this way. A left panel takes 40% of the
// width (at least 500) down to the bar. The subtitle shows the mission number while one is
// running, and the game's title otherwise. Items start at 176.
void pause_screen(const int* ids, int n) {
    const float pw = std::max(500.0f, 0.4f * VW);
    ui_rect(R, 0, 0, pw, VH - 56, UI_BAR, 240);
    ui_rect(R, pw - 2, 0, 2, VH - 56, UI_ACCENT);
    ui_text(R, 0, 44, 2, 64, 86, ui_ink(UI_ACCENT), ui_upper(tr("PAUSE")));
    const int mission = fe_mission_now();
    char sub[128];
    if (mission > 0) std::snprintf(sub, sizeof sub, tr("MISSION %d · PLAYER 1"), mission);
    else std::snprintf(sub, sizeof sub, "%s", game_profile.title ? game_profile.title : "");
    ui_text(R, 2, 15, 2, 64, 128, ui_ink(UI_SECONDARY), ui_upper(sub));
    start_items(ids, n, 176);
}

// The card of a save: its title and badge, its picture, what the saved game
// was doing and when it was saved (local time). `info` null: nothing is
// known of it but the line `empty`, when given.
float save_card(const char* heading, const char* badge, SDL_Texture* picture, const ResumeInfo* info,
                const char* empty, float x, float y, float w) {
    // The height depends on what is shown: 112 for the empty message, ph + 198 with a picture, and
    // 182 without. Example at w 440: pw is 404 and ph is 404 × 0.7 × 0.82 ≈ 231.9, so h ≈ 429.9.
    const float pw = w - 36, ph = pw * 224 / 320 * 0.82f;
    const float h = empty ? 112 : picture ? ph + 198 : 182;
    ui_rect(R, x, y, w, h, UI_PANEL, 240);
    ui_outline(R, x, y, w, h, 1, UI_SEPARATOR);
    const char* title = ui_upper(heading);
    const float size = ui_fit_size(0, 20, 0, title, w - 36);
    ui_text(R, 0, size, 0, x + 18, y + 26, ui_ink(UI_ACCENT), title);
    if (badge) {
        const float sw = ui_text_width(2, 14, 0, badge);
        // The badge is drawn only if it fits on the title line beside the title.
        if (ui_text_width(0, size, 0, title) + sw + 12 <= w - 36)
            ui_text_right(R, 2, 14, 0, x + w - 18, y + 26, ui_ink(UI_SECONDARY), badge);
    }
    ui_rect(R, x, y + 50, w, 1, UI_SEPARATOR);
    // An empty slot shows only its message under the title.
    if (empty) {
        wrap(17, x + 18, y + 72, w - 36, 25, ui_ink(UI_LIGHT), empty);
        return h;
    }
    float base = y + 66;
    if (picture) {
        // 320:224 kept inside the picture's box, centred.
        const float fw = std::min(pw, ph * 320 / 224), fh = fw * 224 / 320;
        const SDL_FRect dst{x + (w - fw) / 2, y + 66 + (ph - fh) / 2, fw, fh};
        ui_outline(R, dst.x - 1, dst.y - 1, dst.w + 2, dst.h + 2, 1, UI_SEPARATOR);
        SDL_RenderTexture(R, picture, nullptr, &dst);
        base += ph + 16;
    }
    // Every cell shows "-" until known. The mission is shown only above zero, and the date and
    // time only for a positive save time that SDL converts to local time. With lang 1 the date is
    // day/month/year; otherwise it is year-month-day.
    char mission[24] = "-", score[24] = "-", date[48] = "-", clock[32] = "-";
    if (info) {
        if (info->mission > 0) std::snprintf(mission, sizeof mission, "%lld", info->mission);
        std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(info->score));
        // SDL's calendar, the same on every system (the C library's local
        // time differs between them).
        SDL_DateTime local{};
        if (info->saved > 0 && SDL_TimeToDateTime(static_cast<SDL_Time>(info->saved), &local, true)) {
            if (lang == 1)
                std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.day, local.month, local.year);
            else
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.year, local.month, local.day);
            std::snprintf(clock, sizeof clock, "%02d:%02d", local.hour, local.minute);
        }
    }
    const struct {
        const char* caption;
        const char* value;
    } cells[] = {{"MISSION", mission}, {"SCORE", score}, {"DATE", date}, {"TIME", clock}};
    // A 2 × 2 grid: i % 2 picks the column (half the width each) and i / 2 the row (58 apart).
    // Each value shrinks to fit half the width minus 24.
    for (int i = 0; i < 4; ++i) {
        const float cx = x + 18 + (i % 2) * (w / 2), cy = base + (i / 2) * 58;
        ui_text(R, 2, 13, 2, cx, cy + 12, ui_ink(UI_SECONDARY), ui_upper(tr(cells[i].caption)));
        ui_text(R, 0, ui_fit_size(0, 22, 0, cells[i].value, w / 2 - 24), 0, cx, cy + 38, ui_ink(UI_LIGHT),
                cells[i].value);
    }
    return h;
}

// The card of the automatic resume point beside Continue.
void resume_card(const ResumeInfo& info, float x, float y, float w) {
    save_card(tr("Game in progress"), tr("Autosaved"), fe_resume_thumbnail(R), &info, nullptr, x, y, w);
}

}  // namespace

// The card of save slot `slot`: what it holds, or that it is empty.
float menu_slot_card(SDL_Renderer* r, int slot, float x, float y, float w) {
    // Called from outside menu_draw, so it sets R for the helpers itself. An unused slot gets the
    // empty card. A used slot whose details are not known gets its picture and dashes.
    R = r;
    char title[64], empty[96];
    std::snprintf(title, sizeof title, tr("Slot %d"), slot);
    const SlotPreview preview = fe_slot_preview(slot);
    if (!preview.used) {
        std::snprintf(empty, sizeof empty, tr("Slot %d is empty"), slot);
        return save_card(title, nullptr, nullptr, nullptr, empty, x, y, w);
    }
    return save_card(title, nullptr, fe_slot_thumbnail(r, slot), preview.known ? &preview.info : nullptr, nullptr, x, y,
                     w);
}

namespace {

// The side column starts at 520 or at VW - 464, whichever is larger (at VW 960: x 520, w 376). It
// is skipped when narrower than 260 or when the page is empty. Continue (item 11) with a resume
// point shows the resume card. Otherwise it shows the help panel, and on the pause menu during a
// mission, a mission and score box 20 units below that panel.
void layout0_side(const MenuPage* p, const int* ids, int n, float top) {
    const float x = std::max(520.0f, VW - 464), w = VW - 64 - x;
    const int sel = m.selection[m.depth];
    if (w < 260 || n == 0) return;
    ResumeInfo info{};
    if (ids[sel] == 11 && fe_resume_info(info)) {
        resume_card(info, x, top, w);
        return;
    }
    const float h = help_panel(ids[sel], x, top, w);
    const int mission = fe_mission_now();
    if (p == &P_PAUSE && mission > 0) {
        const float y = top + h + 20;
        ui_rect(R, x, y, w, 76, UI_PANEL, 240);
        ui_outline(R, x, y, w, 76, 1, UI_SEPARATOR);
        ui_rect(R, x + w / 2, y + 12, 1, 52, UI_SEPARATOR);
        char v[32];
        ui_text(R, 2, 13, 2, x + 18, y + 24, ui_ink(UI_SECONDARY), ui_upper(tr("MISSION")));
        std::snprintf(v, sizeof v, "%d", mission);
        ui_text(R, 0, 24, 0, x + 18, y + 52, ui_ink(UI_LIGHT), v);
        ui_text(R, 2, 13, 2, x + w / 2 + 18, y + 24, ui_ink(UI_SECONDARY), ui_upper(tr("SCORE")));
        std::snprintf(v, sizeof v, "%u", fe_score_p1());
        ui_text(R, 0, 24, 0, x + w / 2 + 18, y + 52, ui_ink(UI_LIGHT), v);
    }
}

// A filled body with an outlined shackle above it, all sizes multiplied by scale.
void padlock(float cx, float cy, float scale) {
    const float bw = 27.28f * scale, bh = 20.24f * scale, sw = 16.91f * scale, sh = 15.84f * scale;
    ui_outline(R, cx - sw / 2, cy - bh / 2 - sh + 3 * scale, sw, sh + 3 * scale, 3 * scale, UI_DISABLED);
    ui_rect(R, cx - bw / 2, cy - bh / 2 + 3 * scale, bw, bh, UI_DISABLED);
}

// The record a mode card shows in its box; false when there is none.
bool mode_record(int id, char* out, size_t size) {
    // Item 12 shows the arcade best score when records are supported and one exists. Item 14 shows
    // the rush time when one is recorded, or else the bosses defeated out of the total. Anything
    // else has no record box.
    if (id == 12) {
        if (!records_supported() || !records_arcade_has()) return false;
        std::snprintf(out, size, "%u", records_arcade_score());
        return true;
    }
    if (id == 14) {
        if (records_rush_frames() != 0) {
            records_time_text(records_rush_frames(), out, size);
            return true;
        }
        if (records_rush_defeated() == 0) return false;
        std::snprintf(out, size, "%d / %d", records_rush_defeated(), bossrush_total());
        return true;
    }
    return false;
}

// Right-aligned at the heading's height, uppercased.
void breadcrumb(const char* text) { ui_text_right(R, 2, 14, 2, VW - 64, 74, ui_ink(UI_SECONDARY), ui_upper(text)); }

// Each card's width splits the inner width among n cards with 32-unit gaps. Above 380 a card is
// capped at 380 and the row is centred. Example: VW 960 with 3 cards gives (832 - 64) / 3 = 256;
// VW 1600 gives 469, so 380 with x0 = (1600 - 1204) / 2 = 198.
void mode_cards(const MenuPage* p, const int* ids, int n) {
    hazard(VH - 56);
    ui_text(R, 0, 44, 2, 64, 70, ui_ink(UI_LIGHT), ui_upper(tr(p->title)));
    char crumb[160];
    std::snprintf(crumb, sizeof crumb, tr("%s › %s"), tr("Home"), tr("Modes"));
    breadcrumb(crumb);
    float cw = (VW - 128 - 32 * (n - 1)) / n;
    float x0 = 64;
    if (cw > 380) {
        cw = 380;
        x0 = (VW - (380 * n + 32 * (n - 1))) / 2;
    }
    const int sel = m.selection[m.depth];
    for (int i = 0; i < n; ++i) {
        const int id = ids[i];
        const float x = x0 + i * (cw + 32), y = 140;
        // Only item 14 can be locked, until the rush is unlocked.
        const bool locked = id == 14 && !progress_rush_unlocked();
        const bool selected = i == sel;
        menu_add_hit(x, y, cw, 440, 0, i, 0);
        ui_rect(R, x, y, cw, 440, locked ? UiRgb{18, 21, 24} : UI_PANEL, 245);
        ui_rect(R, x, y, cw, 200, UI_UNBOUND, 245);
        ui_rect(R, x, 340, cw, 1, UI_SEPARATOR);
        char fig[64] = {};
        const char* caption = "";
        // The big figure is item 12's value (continues), item 13's unlocked count out of the
        // profile's mission count, or else the boss total.
        if (id == 12) {
            menu_value(12, fig, sizeof fig);
            caption = "Continues";
        } else if (id == 13) {
            std::snprintf(fig, sizeof fig, "%d / %u", progress_unlocked(), unsigned(game_profile.mission_count));
            caption = "Unlocked";
        } else {
            std::snprintf(fig, sizeof fig, "%d", bossrush_total());
            caption = "Bosses";
        }
        // The locked word is chosen by cfg.language being 1, not passed through tr.
        if (locked) {
            padlock(x + cw / 2, 230, 1.0f);
            ui_text_centered(R, 2, 14, 2, x + cw / 2, 290, ui_ink(UI_DISABLED),
                             ui_upper(cfg.language == 1 ? "Bloqueado" : "Locked"));
        } else {
            float fs = 58;
            const float fw = ui_text_width(0, fs, 0, fig);
            // A figure wider than the card minus 100 is shrunk in proportion, and the same applies
            // to the name below at cw - 40.
            if (fw > cw - 100) fs = 58 * (cw - 100) / fw;
            ui_text_centered(R, 0, fs, 0, x + cw / 2, 230, ui_ink(selected ? UI_ACCENT : UI_LIGHT), fig);
            ui_text_centered(R, 2, 14, 2, x + cw / 2, 290, ui_ink(UI_SECONDARY), ui_upper(tr(caption)));
            // On the selected arcade card, arrows flank the figure at 26 units from its edge, and
            // each gets a kind-1 hit 40 × 60.
            if (id == 12 && selected) {
                const float half = ui_text_width(0, fs, 0, fig) / 2;
                ui_arrow(R, x + cw / 2 - half - 26, 230, 16, 1, UI_ACCENT);
                ui_arrow(R, x + cw / 2 + half + 26, 230, 16, 2, UI_ACCENT);
                menu_add_hit(x + cw / 2 - half - 46, 200, 40, 60, 1, i, 1);
                menu_add_hit(x + cw / 2 + half + 6, 200, 40, 60, 1, i, -1);
            }
        }
        const char* name = ui_upper(menu_label(id));
        float ls = 28;
        const float lw = ui_text_width(0, ls, 0, name);
        if (lw > cw - 40) ls = 28 * (cw - 40) / lw;
        ui_text(R, 0, ls, 0, x + 20, 370, ui_ink(UI_LIGHT), name);
        if (locked)
            wrap(15, x + 20, 404, cw - 40, 22, ui_ink(UI_DISABLED),
                 tr("Complete the game in Arcade or Mission mode to unlock it."));
        else
            wrap(15, x + 20, 404, cw - 40, 22, ui_ink(UI_SECONDARY), tr(menu_help_en(id)));
        char record[64];
        // The record box is drawn only when mode_record found one.
        if (mode_record(id, record, sizeof record)) {
            ui_rect(R, x + 20, 518, cw - 40, 42, UI_DARK, 245);
            ui_outline(R, x + 20, 518, cw - 40, 42, 1, UI_SEPARATOR);
            ui_text(R, 2, 13, 2, x + 34, 539, ui_ink(UI_SECONDARY), ui_upper(tr("Record")));
            ui_text_right(R, 3, 18, 0, x + cw - 34, 539, ui_ink(UI_LIGHT), record);
        }
        if (selected) ui_outline(R, x, y, cw, 440, 3, UI_ACCENT);
        else ui_outline(R, x, y, cw, 440, 1, UI_SEPARATOR);
    }
}

// Item ids from 35 up map to mission index k = id - 35, and U is the unlocked count. k < U is
// playable, and k + 1 < U is completed. Example with U 3: k 0 and 1 are completed, k 2 is
// available, and k 3 is locked. max(n, 1) keeps the width division away from zero.
void mission_cards(const MenuPage* p, const int* ids, int n) {
    hazard(VH - 56);
    ui_text(R, 0, 44, 2, 64, 70, ui_ink(UI_LIGHT), ui_upper(tr(p->title)));
    char crumb[200];
    std::snprintf(crumb, sizeof crumb, tr("%s › %s › %s"), tr("Home"), tr("Modes"), tr("Mission"));
    breadcrumb(crumb);
    const int U = progress_unlocked();
    const float cw = (VW - 128 - 20 * (n - 1)) / std::max(n, 1);
    const int sel = m.selection[m.depth];
    for (int i = 0; i < n; ++i) {
        const int k = ids[i] - 35;
        const float x = 64 + i * (cw + 20), y = 140;
        menu_add_hit(x, y, cw, 290, 0, i, 0);
        ui_rect(R, x, y, cw, 290, k < U ? UI_PANEL : UiRgb{18, 21, 24}, 245);
        ui_rect(R, x, y, cw, 180, UI_UNBOUND, 245);
        ui_rect(R, x, 320, cw, 1, UI_SEPARATOR);
        char num[16];
        std::snprintf(num, sizeof num, "%d", k + 1);
        if (k < U) ui_text_centered(R, 0, 64, 0, x + cw / 2, 230, ui_ink(i == sel ? UI_ACCENT : UI_LIGHT), num);
        else padlock(x + cw / 2, 230, 1.045f);
        ui_text_centered(R, 2, 13, 2, x + cw / 2, 350, ui_ink(UI_SECONDARY), ui_upper(tr("MISSION")));
        const char* state = k + 1 < U ? "Completed" : k < U ? "Available" : "Locked";
        const UiRgb sc = k + 1 < U ? UiRgb{156, 203, 107} : k < U ? UI_LIGHT : UI_DISABLED;
        ui_text_centered(R, 3, 15, 0, x + cw / 2, 390, ui_ink(sc), ui_upper(tr(state)));
        if (i == sel) ui_outline(R, x, y, cw, 290, 3, UI_ACCENT);
        else ui_outline(R, x, y, cw, 290, 1, UI_SEPARATOR);
    }
    // Below the cards, a panel describes the selected mission. The records columns sit at 330 and
    // 530 when records are supported, and the hint text follows when at least 240 units remain.
    if (n == 0) return;
    const int k = ids[sel] - 35;
    ui_rect(R, 64, 460, VW - 128, 96, UI_PANEL, 240);
    ui_outline(R, 64, 460, VW - 128, 96, 1, UI_SEPARATOR);
    ui_text(R, 2, 13, 2, 84, 488, ui_ink(UI_SECONDARY), ui_upper(tr("Selected")));
    ui_text(R, 0, 26, 0, 84, 524, ui_ink(UI_ACCENT), ui_upper(menu_label(ids[sel])));
    float tx = 330;
    if (records_supported()) {
        ui_rect(R, 330, 472, 1, 72, UI_SEPARATOR);
        ui_rect(R, 530, 472, 1, 72, UI_SEPARATOR);
        char score[24] = "-", time[32] = "-";
        // Records are looked up by the 1-based mission number.
        if (records_mission_has(k + 1)) {
            std::snprintf(score, sizeof score, "%u", records_mission_score(k + 1));
            records_time_text(records_mission_frames(k + 1), time, sizeof time);
        }
        ui_text(R, 2, 13, 2, 350, 488, ui_ink(UI_SECONDARY), ui_upper(tr("Best score")));
        ui_text(R, 3, 18, 0, 350, 524, ui_ink(UI_LIGHT), score);
        ui_text(R, 2, 13, 2, 550, 488, ui_ink(UI_SECONDARY), ui_upper(tr("Best time")));
        ui_text(R, 3, 18, 0, 550, 524, ui_ink(UI_LIGHT), time);
        tx = 730;
    }
    if (VW - 64 - tx - 48 >= 240) {
        ui_rect(R, tx, 472, 1, 72, UI_SEPARATOR);
        wrap(15, tx + 24, 490, VW - 64 - tx - 48, 22, ui_ink(UI_LIGHT),
             tr(k >= U ? "Complete the previous mission to unlock it."
                       : "When you finish it, the game goes on with the next mission."));
    }
}

// One bottom-bar hint: the cap text for gamepad hints and for keys, the label (translated when
// drawn), and the command its hit carries.
struct Hint {
    const char* pad;
    const char* key;
    const char* text;
    int command;
};

// The confirmation card over the page: the question, what it costs, and
// Yes and No (No chosen first). Only its buttons answer the mouse.
void confirm_card() {
    // Clearing the hits drops every hit of the page and bar drawn before it, so only the two
    // answers below react to the mouse.
    m.n_hits = 0;
    ui_rect(R, 0, 0, VW, VH, UI_DARK, 160);
    const int id = m.confirm;
    char question[160];
    const char* cost = tr("The game in progress is lost.");
    // The question depends on the item asking. Item 8 asks to quit. Item 7 asks to return to the
    // start screen, or to leave the online game while a session runs. Item 98 asks to reset. Item
    // 2 asks to save over cfg.slot. Any other item asks to load cfg.slot. The cost line defaults
    // to losing the game in progress.
    switch (id) {
    case 8: std::snprintf(question, sizeof question, "%s", tr("Quit the game?")); break;
    case 7:
        if (net_session_running()) {
            std::snprintf(question, sizeof question, "%s", tr("Leave the online game?"));
            cost = tr("The other player's game ends too.");
        } else {
            std::snprintf(question, sizeof question, "%s", tr("Back to the start screen?"));
        }
        break;
    case 98:
        std::snprintf(question, sizeof question, "%s", tr("Reset the machine?"));
        cost = tr("Like switching the machine off and on");
        break;
    case 2:
        std::snprintf(question, sizeof question, tr("Save over slot %d?"), cfg.slot);
        cost = tr("The game saved there is replaced.");
        break;
    default: std::snprintf(question, sizeof question, tr("Load slot %d?"), cfg.slot); break;
    }
    // The card is centred in the space above the bottom bar.
    const float w = 560, h = 212, x = (VW - w) / 2, y = (VH - 56 - h) / 2;
    ui_rect(R, x, y, w, h, UI_PANEL, 250);
    ui_outline(R, x, y, w, h, 1, UI_SEPARATOR);
    ui_rect(R, x, y, w, 3, UI_ACCENT);
    const float size = ui_fit_size(0, 26, 0, question, w - 48);
    ui_text(R, 0, size, 0, x + 24, y + 44, ui_ink(UI_LIGHT), question);
    wrap(16, x + 24, y + 84, w - 48, 22, ui_ink(UI_SECONDARY), cost);
    const char* names[2] = {tr("No"), tr("Yes")};
    // Yes (1) goes on the left and No (0) on the right. At VW 960 (x 200), Yes starts at 420 and
    // No at 586. The highlighted button follows confirm_yes, and each is a kind-4 hit carrying its
    // answer.
    for (int answer = 1; answer >= 0; --answer) {
        const float bw = 150, bx = answer ? x + w - 24 - 2 * bw - 16 : x + w - 24 - bw, by = y + h - 66;
        const bool chosen = (m.confirm_yes != 0) == (answer != 0);
        ui_rect(R, bx, by, bw, 44, chosen ? UI_ACCENT : UI_DARK);
        if (!chosen) ui_outline(R, bx, by, bw, 44, 1, UI_SEPARATOR);
        ui_text_centered(R, 3, 18, 0, bx + bw / 2, by + 22, ui_ink(chosen ? UI_DARK : UI_LIGHT),
                         ui_upper(names[answer]));
        menu_add_hit(bx, by, bw, 44, 4, answer, 0);
    }
}

// The first match picks the hints: card layouts, then typing, then capture, then a binding row,
// then the plain list. No branch adds more than four, so six is enough. The item comes from the
// selection clamped to the last row, or -1 on an empty page.
void bottom_bar(const MenuPage* p, const int* ids, int n) {
    ui_rect(R, 0, VH - 56, VW, 56, UI_BAR);
    ui_rect(R, 0, VH - 56, VW, 2, UI_ACCENT);
    Hint hints[6];
    int k = 0;
    const int item = n > 0 ? ids[std::min(m.selection[m.depth], n - 1)] : -1;
    if (p->layout >= 2) {
        hints[k++] = {"A", "ENTER", "Start", MC_ACCEPT};
        // The continues hint appears only while the arcade card (item 12) is selected.
        if (item == 12) hints[k++] = {"^v", "^v", "Continues", MC_DOWN};
        hints[k++] = {"B", "ESC", "Back", MC_BACK};
    } else if (m.typing >= 0) {
        hints[k++] = {"A", "ENTER", "Done", MC_ACCEPT};
        if (m.gamepad_hints) hints[k++] = {"^v", "^v", "Character", MC_UP};
        hints[k++] = {"Y", "DEL", "Delete", MC_CLEAR};
        hints[k++] = {"B", "ESC", "Cancel", MC_BACK};
    } else if (m.capture >= 0) {
        hints[k++] = {"ESC", "ESC", "Cancel", MC_BACK};
        // Clearing during capture is offered only on the keyboard tab.
        if (p != &P_GAMEPAD) hints[k++] = {"DEL", "DEL", "Clear", MC_CLEAR};
    } else if (menu_is_binding(item)) {
        hints[k++] = {"A", "ENTER", "Change", MC_ACCEPT};
        hints[k++] = {"Y", "DEL", "Clear", MC_CLEAR};
        hints[k++] = {"LB RB", "Q E", "Tab", MC_NEXT_TAB};
        hints[k++] = {"B", "ESC", "Back", MC_BACK};
    } else {
        hints[k++] = {"A", "ENTER", "Select", MC_ACCEPT};
        if (item >= 0 && menu_item_changes(item)) hints[k++] = {"‹ ›", "‹ ›", "Change", MC_RIGHT};
        if (p->tabbed) hints[k++] = {"LB RB", "Q E", "Tab", MC_NEXT_TAB};
        // The start screen has no Back hint; the pause menu's Back returns to the game.
        if (p != &P_START) hints[k++] = {"B", "ESC", p == &P_PAUSE ? "Back to the game" : "Back", MC_BACK};
    }
    float x = 40;
    const float cy = VH - 28;
    // Each hint is a cap, an 8-unit gap, then its label, followed by 28 units before the next
    // hint. The kind-3 hit covers the cap and label, 50 tall.
    for (int i = 0; i < k; ++i) {
        const float cw = keycap(x, cy, m.gamepad_hints ? hints[i].pad : hints[i].key);
        const float lw = ui_text(R, 2, 15, 0, x + cw + 8, cy, ui_ink(UI_LIGHT), tr(hints[i].text));
        menu_add_hit(x, cy - 25, cw + 8 + lw, 50, 3, hints[i].command, 0);
        x += cw + 8 + lw + 28;
    }
    // The game's name, where the hints leave room for it.
    const char* name = ui_upper(game_profile.title ? game_profile.title : "");
    // x - 28 removes the last gap; the name is drawn only if it clears the last hint by 24.
    if (x - 28 + 24 <= VW - 40 - ui_text_width(2, 14, 1, name))
        ui_text_right(R, 2, 14, 1, VW - 40, cy, ui_ink(UI_SECONDARY), name);
}

}  // namespace

// Does nothing while the menu is closed (depth below zero) or without a renderer.
void menu_draw(SDL_Renderer* r, int w, int h) {
    if (m.depth < 0 || !r) return;
    // The pages are laid out for 960 x 720. A small window keeps the text
    // readable: the page is laid out in the larger space that leaves, as far
    // as the page's rows still fit (the lists scroll, the cards need 448).
    const MenuPage* shown = menu_top();
    int shown_ids[MENU_MAX_ITEMS];
    const int rows = menu_page_ops(shown, shown_ids);
    float need = 448;
    // need is the page's height in virtual units: 448 for the cards, or for the start and pause
    // lists, their item top plus 52 per row plus 66. Example: a start screen with 5 rows needs 236
    // + 260 + 66 = 562.
    if (shown->layout == 0) need = (shown == &P_START ? 236 : 176) + rows * 52.0f + 66;
    // The fit to 960 × 720 is raised to at least 0.5, unless the page's height would then not fit
    // the window. Example: at 320 × 240 the fit is 0.333, and min(0.5, 240 / 562 ≈ 0.427) gives K
    // 0.427.
    float K = std::max(std::min(w / 960.0f, h / 720.0f), std::min(MENU_MIN_SCALE, h / need));
    // Larger text: as far as the page still fits the window's height and
    // leaves the width its row needs (the settings tabs: 900 units).
    const float larger = K * std::clamp(cfg.text_size, 100, 150) / 100.0f;
    // Text size is a percentage clamped to 100..150. Growth stops where the page's height or the
    // row width (900 for tabbed pages, 640 otherwise) would no longer fit. Example at 1920 × 1080
    // with 150 on a card page: min(2.25, 2.41, 3) gives K 2.25.
    K = std::max(K, std::min({larger, h / need, w / (shown->tabbed ? 900.0f : 640.0f)}));
    // !(K > 0) also rejects a NaN scale, and the size checks keep the virtual canvas positive.
    if (!(K > 0) || w <= 0 || h <= 0) return;
    R = r;
    m.scale = K;
    // The virtual canvas takes the window's shape, so wide windows give wider pages rather than
    // bars at the sides.
    VW = w / K;
    VH = h / K;
    // All drawing below is in virtual units through the render scale, which is set back to 1 at
    // the end so later drawing is unaffected.
    SDL_SetRenderScale(r, K, K);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    // Hits are rebuilt every frame in drawing order, so the mouse matches what was drawn last.
    m.n_hits = 0;
    const MenuPage* p = menu_top();
    // The game shows through more on the start screen (alpha 150) than on other pages (215).
    ui_rect(R, 0, 0, VW, VH, UI_DARK, p == &P_START ? 150 : 215);
    menu_capture_timeout();
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(p, ids);
    // A selection that no longer names a row (the page's items changed) goes back to the first
    // row, so helpers can index ids[sel] whenever n > 0.
    if (m.selection[m.depth] >= n || m.selection[m.depth] < 0) m.selection[m.depth] = 0;
    // Layout 0 is the start screen or the pause menu with the side column at its item top. 2 and 3
    // are the card pages, and every other layout is a list.
    switch (p->layout) {
    case 0:
        if (p == &P_START) start_screen(ids, n);
        else pause_screen(ids, n);
        layout0_side(p, ids, n, p == &P_START ? 236 : 176);
        break;
    case 2: mode_cards(p, ids, n); break;
    case 3: mission_cards(p, ids, n); break;
    default: draw_list(p, ids, n); break;
    }
    bottom_bar(p, ids, n);
    // The confirmation card goes last, over the page and the bar.
    if (m.confirm >= 0) confirm_card();
    SDL_SetRenderScale(r, 1, 1);
}

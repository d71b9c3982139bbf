/*
 * Keeps one notice in file-local state and draws it in the window's top-right corner until its
 * deadline passes. Posting a notice overwrites its text, slot and deadline together, and drawing
 * reads them each frame. Both the deadline and the expiry check use notice_now, so in stepped mode
 * a notice ends only after enough notice_clock_advance calls.
 */
#include "ui/notice.h"

#include <SDL3/SDL.h>

#include "ui/font.h"
#include "ui/menu.h"

namespace {

constexpr uint64_t NOTICE_NS = 2500000000ull;

struct Notice {
    char text[256] = {};
    uint64_t until = 0;
    int slot = 0;  // the save slot whose card shows under it, or 0
};

Notice shown;
bool stepped = false;
uint64_t stepped_now = 0;

}  // namespace

void notice_clock_stepped(bool on) {
    stepped = on;
    // Restarts the stepped clock at zero. Deadlines already set keep the base of the clock they
    // were set on.
    stepped_now = 0;
}

void notice_clock_advance(uint64_t ns) { stepped_now += ns; }

uint64_t notice_now() { return stepped ? stepped_now : SDL_GetTicksNS(); }

void notice_show(const char* text, uint64_t hold_ns, int slot) {
    // Text longer than 255 bytes is cut to fit the buffer with its NUL. A null text is stored as
    // empty, which notice_draw treats as no notice.
    SDL_strlcpy(shown.text, text ? text : "", sizeof shown.text);
    shown.slot = slot;
    // For example, posting at 1 s with hold_ns 0 gives until = 3.5 s.
    shown.until = notice_now() + (hold_ns ? hold_ns : NOTICE_NS);
}

const char* notice_text() { return shown.text; }

int notice_slot() { return shown.slot; }

uint64_t notice_until() { return shown.until; }

void notice_clear() { shown = Notice{}; }

void notice_draw(SDL_Renderer* r, int w, int h) {
    if (!shown.text[0] || notice_now() >= shown.until) return;
    float s = h / 720.0f;
    // The height sets the scale unless the width would then be narrower than 960 units. For 800 x
    // 720, s starts at 1, 800 < 960, so s becomes about 0.833.
    if (w / s < 960.0f) s = w / 960.0f;
    SDL_SetRenderScale(r, s, s);
    const float text_w = ui_text_width(2, 16, 0.5f, shown.text);
    // Puts the box's right edge 24 units from the scaled right side. The box is the text width
    // plus 18 units of padding on each side.
    const float x = w / s - 24 - text_w - 36;
    const float y = 20;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 10, 12, 13, 235);
    const SDL_FRect box{x, y, text_w + 36, 40};
    SDL_RenderFillRect(r, &box);
    SDL_SetRenderDrawColor(r, 242, 169, 0, 255);
    const SDL_FRect line{x, y + 38, text_w + 36, 2};
    SDL_RenderFillRect(r, &line);
    ui_text(r, 2, 16, 0.5f, x + 18, y + 19, 0xFFD8E6EC, shown.text);
    // A quick save during play shows what the slot now holds under its
    // notice (an open menu shows it on its own page).
    if (shown.slot > 0 && !menu_open()) {
        constexpr float CARD_W = 340;
        menu_slot_card(r, shown.slot, w / s - 24 - CARD_W, y + 48, CARD_W);
    }
    // Restores unit scale so later drawing is not shrunk or enlarged.
    SDL_SetRenderScale(r, 1, 1);
}

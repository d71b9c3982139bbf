/*
 * Draws the current boss's health gauge at the right of the game picture, scaled to the picture's
 * height in units of 224 lines. bossbar_current chooses the slot. The shared bossbar record keeps
 * the drawn fraction (shown), a slower trail that marks recent damage, the slot drawn last and the
 * frame it appeared on, so the easing carries over from one call to the next. The panel slides and
 * fades in over 30 frames and fades out as the slot's gone counter grows. It is drawn as a panel,
 * warning stripes, the banded gauge, then the name down its left side, and the renderer's clip
 * rect and blend mode are put back afterwards.
 */
#include "ui/bossbar_draw.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/board.h"
#include "features/bossbar.h"
#include "features/profile.h"
#include "ui/font.h"
#include "text/tr.h"

namespace {

// Clamps to 0..1 and rounds to 0..255: 0.5 gives 127.5 + 0.5, which is 128.
uint8_t alpha(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A part of zero or negative size draws nothing, e.g. the empty part of a full gauge.
void fill(SDL_Renderer* r, float x, float y, float w, float h, uint8_t red, uint8_t green, uint8_t blue,
          float a) {
    if (w <= 0 || h <= 0) return;
    SDL_SetRenderDrawColor(r, red, green, blue, alpha(a));
    const SDL_FRect box{x, y, w, h};
    SDL_RenderFillRect(r, &box);
}

// Packs alpha into the top byte, then blue, green and red in the lowest byte, the colour form the
// text calls below take.
uint32_t ink(uint8_t red, uint8_t green, uint8_t blue, float a) {
    return uint32_t(alpha(a)) << 24 | uint32_t(blue) << 16 | uint32_t(green) << 8 | red;
}

// One vertical colour stripe of the filled gauge; `width` is its share of 46, and the stripes are
// laid left to right.
struct Band {
    int width;  // of 46
    uint8_t r, g, b;
};
constexpr Band BANDS[9] = {
    {1, 255, 110, 98}, {5, 255, 93, 80}, {2, 255, 34, 14}, {16, 255, 0, 0}, {4, 225, 0, 0},
    {2, 177, 0, 1},    {4, 137, 0, 23},  {2, 118, 7, 30},  {10, 113, 9, 32},
};
// Checked at compile time: 1+5+2+16+4+2+4+2+10 = 46, so the stripes span the gauge's width
// exactly.
static_assert([] {
    int n = 0;
    for (const Band& b : BANDS) n += b.width;
    return n == 46;
}());

}  // namespace

void bossbar_draw(SDL_Renderer* r, const SDL_FRect& rect) {
    const int c = bossbar_current();
    // With no boss, the -1 values make the next boss start from its own health rather than ease
    // from the last one's.
    if (c < 0) {
        bossbar.shown = bossbar.trail = -1.0f;
        bossbar.shown_slot = -1;
        return;
    }
    const BossSlot& slot = bossbar.e[c];
    // Design units per pixel: a picture 672 pixels high gives s = 3.
    const float s = rect.h / 224.0f;
    // A slot with `full` of 0 reads as empty instead of dividing by zero.
    const float f = slot.full > 0 ? static_cast<float>(slot.health) / static_cast<float>(slot.full) : 0.0f;
    // A new slot, or the first one after a reset, jumps straight to its fraction and restarts the
    // entrance timer.
    if (c != bossbar.shown_slot || bossbar.shown < 0) {
        bossbar.shown = bossbar.trail = f;
        bossbar.shown_slot = c;
        bossbar.shown_at = vx.frame_counter;
    }
    // Moves 35% of the remaining gap on each call: from 1.0 towards 0.5 it reads 0.825, then about
    // 0.711.
    bossbar.shown += (f - bossbar.shown) * 0.35f;
    // The trail falls by 5% of its gap, at least 0.002 per call, and never below shown; when
    // health rises it snaps up. Trail 1.0 over shown 0.825 becomes 0.99125.
    if (bossbar.shown <= bossbar.trail)
        bossbar.trail = std::max(bossbar.shown,
                                 bossbar.trail - std::max(0.002f, (bossbar.trail - bossbar.shown) * 0.05f));
    else
        bossbar.trail = bossbar.shown;

    // The entrance eases out over 30 frames as a cubic: at 15 frames, 1 - 0.5^3 = 0.875.
    const float age = static_cast<float>(vx.frame_counter - bossbar.shown_at);
    const float a = 1.0f - std::pow(1.0f - std::min(1.0f, age / 30.0f), 3.0f);
    // A gone count of 0 means the boss is still present; as it counts up to BOSSBAR_FADE_FRAMES
    // the panel fades to nothing.
    const float v = slot.gone == 0 ? 1.0f : std::max(0.0f, 1.0f - static_cast<float>(slot.gone) / BOSSBAR_FADE_FRAMES);
    const float cv = v * a;

    // The panel is 9 by 132 units with its right edge 10 units inside the picture. Until `a`
    // reaches 1 it sits up to 16 units further right, which makes it slide in.
    const float W = 9 * s, H = 132 * s;
    const float x = rect.x + rect.w - W - 10 * s + (1 - a) * 16 * s;
    const float y = rect.y + 50 * s;
    SDL_BlendMode old_blend;
    // Saved here so the blend mode can be put back at the end.
    SDL_GetRenderDrawBlendMode(r, &old_blend);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    fill(r, x, y, W, H, 26, 26, 31, cv);

    // Diagonal warning stripes, clipped to the panel.
    SDL_Rect old_clip{};
    // The caller's clip is saved so it can be restored once the stripes are drawn.
    const bool had_clip = SDL_RenderClipEnabled(r);
    if (had_clip) SDL_GetRenderClipRect(r, &old_clip);
    // Rounds inwards (up at the left and top, down at the right and bottom) so no stripe spills
    // past the panel's pixels.
    const int cl = static_cast<int>(std::ceil(x)), ct = static_cast<int>(std::ceil(y));
    const SDL_Rect clip{cl, ct, static_cast<int>(x + W) - cl, static_cast<int>(y + H) - ct};
    SDL_SetRenderClipRect(r, &clip);
    const SDL_FColor stripe{1.0f, 188 / 255.0f, 61 / 255.0f, std::clamp(cv, 0.0f, 1.0f)};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // One stripe every 2.32 W. The first starts above the panel so the top corner is covered. Each
    // quad's left edge is 0.95 W tall and its right edge runs from 0.65 W to 1.6 W below t, so the
    // stripes slant downwards to the right.
    for (float t = y + 0.4f * W - 2.32f * W; t < y + H; t += 2.32f * W) {
        const SDL_Vertex q[4] = {
            {{x, t}, stripe, {0, 0}},
            {{x, t + 0.95f * W}, stripe, {0, 0}},
            {{x + W, t + 1.6f * W}, stripe, {0, 0}},
            {{x + W, t + 0.65f * W}, stripe, {0, 0}},
        };
        // The quad is drawn as two triangles through `indices`.
        SDL_RenderGeometry(r, nullptr, q, 4, indices, 6);
    }
    // Restores the saved clip, or turns clipping off if there was none.
    SDL_SetRenderClipRect(r, had_clip ? &old_clip : nullptr);

    // The gauge: empty part, recent damage, then the filled part in bands.
    const float u = W / 57;
    const float gx = x + 5 * u, gy = y + 5 * u, gw = W - 12 * u, gh = H - 13 * u;
    // Scaled by `a` so the gauge fills up from empty while the panel enters.
    const float S = bossbar.shown * a, T = bossbar.trail * a;
    // The top part down to the health level is drawn darkened. The damage strip sits just above
    // the fill, T - S high, and the bands fill from there to the bottom.
    const float empty = (1 - S) * gh;
    fill(r, gx, gy, gw, empty, 0, 0, 0, 150 / 255.0f * cv);
    const float damage = (T - S) * gh;
    fill(r, gx, gy + empty - damage, gw, damage, 255, 200, 190, 215 / 255.0f * cv);
    float bx = gx;
    for (const Band& b : BANDS) {
        const float bw = gw * static_cast<float>(b.width) / 46.0f;
        fill(r, bx, gy + empty, bw, gh - empty, b.r, b.g, b.b, cv);
        bx += bw;
    }

    // The name, one character per line down the panel's left side.
    const char* name = slot.entry && slot.entry->name ? slot.entry->name : tr("BOSS");
    // At least 1, so an empty name cannot divide by zero.
    const int n = std::max<int>(1, static_cast<int>(std::strlen(name)));
    // The pitch is capped at 9.5 units and shrinks so all characters fit in H. The glyph stays
    // within 8 units and leaves 15% of the pitch as a gap. With s = 3 and 20 characters, the pitch
    // is 19.8 and the size about 17.2.
    const float pitch = std::min(9.5f * s, H / static_cast<float>(n));
    const float size = std::min(8 * s, pitch / 1.15f);
    const float cx = x - 6 * s;
    for (int i = 0; name[i]; ++i) {
        // A space draws nothing but still uses a line, since `i` keeps counting.
        if (name[i] == ' ') continue;
        const char ch[2] = {name[i], 0};
        const float line = y + pitch / 2 + static_cast<float>(i) * pitch;
        // The shadow, 0.6 units down and to the right, is drawn first so the glyph covers it.
        ui_text_centered(r, UI_FONT_TITLE, size, 0, cx + 0.6f * s, line + 0.6f * s, ink(0, 0, 0, 200 / 255.0f * cv), ch);
        ui_text_centered(r, UI_FONT_TITLE, size, 0, cx, line, ink(255, 188, 61, cv), ch);
    }
    SDL_SetRenderDrawBlendMode(r, old_blend);
}

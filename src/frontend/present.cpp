#include "frontend/present.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "features/profile.h"
#include "frontend/crt.h"
#include "frontend/crt_cpu.h"
#include "frontend/platform.h"
#include "settings/settings.h"
#include "ui/menu.h"

namespace {

constexpr int FILTER_SHARP = 0, FILTER_SMOOTH = 1, FILTER_PIXEL = 2;
constexpr int MAX_BIG_SCALE = 24;

// k of `tex_big`, the enlargement of the sharp filter and the CRT.
int big_scale = 0;
SDL_FRect scanline_rects[VX_SCREEN_H];

int corner_size() { return std::min<int>(static_cast<int>(game_profile.corner_size), 16); }

// Blanks the corners some versions of the board leave blemished.
void cover_corners() {
    const int corner = corner_size();
    if (corner <= 0) return;
    static uint32_t fill[16 * 16];
    if (fill[0] == 0) std::fill(std::begin(fill), std::end(fill), 0xFF000000u);
    const SDL_Rect left{0, VX_SCREEN_H - corner, corner, corner};
    const SDL_Rect right{VX_SCREEN_W - corner, VX_SCREEN_H - corner, corner, corner};
    SDL_UpdateTexture(platform.tex, &left, fill, 16 * 4);
    SDL_UpdateTexture(platform.tex, &right, fill, 16 * 4);
}

// The board's picture with the corners covered, for the processor's CRT.
const uint32_t* covered_frame() {
    static uint32_t picture[VX_SCREEN_W * VX_SCREEN_H];
    std::copy(std::begin(vx.frame), std::end(vx.frame), picture);
    const int corner = corner_size();
    for (int y = VX_SCREEN_H - std::max(corner, 0); y < VX_SCREEN_H; ++y) {
        uint32_t* row = picture + y * VX_SCREEN_W;
        std::fill(row, row + corner, 0xFF000000u);
        std::fill(row + VX_SCREEN_W - corner, row + VX_SCREEN_W, 0xFF000000u);
    }
    return picture;
}

// How many times the picture is enlarged before it is scaled into `rect`.
int big_scale_for(const SDL_FRect& rect) {
    return std::clamp(static_cast<int>(std::ceil(std::max(rect.w / 320.0, rect.h / 224.0))), 1, MAX_BIG_SCALE);
}

// The picture enlarged a whole k times with nearest-neighbour sampling, so
// that scaling it down linearly afterwards gives even, square pixels whose
// edges blend only where the final size is not a whole multiple.
SDL_Texture* enlarged(const SDL_FRect& rect) {
    const int k = big_scale_for(rect);
    if (!platform.tex_big || k != big_scale) {
        if (platform.tex_big) SDL_DestroyTexture(platform.tex_big);
        big_scale = k;
        platform.tex_big = SDL_CreateTexture(platform.render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, VX_SCREEN_W * k,
                                    VX_SCREEN_H * k);
        if (!platform.tex_big) return nullptr;
        SDL_SetTextureScaleMode(platform.tex_big, SDL_SCALEMODE_LINEAR);
    }
    SDL_Texture* previous = SDL_GetRenderTarget(platform.render);
    SDL_SetTextureScaleMode(platform.tex, SDL_SCALEMODE_NEAREST);
    SDL_SetRenderTarget(platform.render, platform.tex_big);
    // Every pixel of tex_big is replaced: a plain copy, no blending.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(platform.tex, &blend);
    SDL_SetTextureBlendMode(platform.tex, SDL_BLENDMODE_NONE);
    SDL_RenderTexture(platform.render, platform.tex, nullptr, nullptr);
    SDL_SetTextureBlendMode(platform.tex, blend);
    SDL_SetRenderTarget(platform.render, previous);
    return platform.tex_big;
}

// The lower 45 % of every game line darkened.
void draw_scanlines(const SDL_FRect& rect) {
    const float p = rect.h / VX_SCREEN_H;
    for (int i = 0; i < VX_SCREEN_H; ++i)
        scanline_rects[i] = SDL_FRect{rect.x, rect.y + i * p + 0.55f * p, rect.w, 0.45f * p};
    SDL_SetRenderDrawBlendMode(platform.render, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 110);
    SDL_RenderFillRects(platform.render, scanline_rects, VX_SCREEN_H);
}

}  // namespace

PictureTiming picture_timing;

void picture_timing_add(PictureTiming& t, uint64_t ns) {
    if (ns > PICTURE_BUDGET_NS) {
        t.quick_run = 0;
        if (++t.slow_run >= 3) t.too_slow = true;
    } else {
        t.slow_run = 0;
        if (++t.quick_run >= 30) t.too_slow = false;
    }
}

SDL_FRect picture_rect(int w, int h, int aspect, int filter, bool integer_scale) {
    const bool square = aspect == 1;
    const double r = square ? 320.0 / 224.0 : 4.0 / 3.0;
    double width, height;
    if (h < w / r) {
        height = h;
        width = h * r;
    } else {
        width = w;
        height = w / r;
    }
    if (integer_scale || (filter == FILTER_PIXEL && square)) {
        const int n = static_cast<int>(height / 224.0);
        if (n >= 1) {
            height = 224.0 * n;
            width = square ? 320.0 * n : std::round(224.0 * n * 4.0 / 3.0);
        }
    }
    const double x = std::round((w - width) / 2.0);
    const double y = std::round((h - height) / 2.0);
    return SDL_FRect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(height)};
}

namespace {

void draw_picture(const SDL_FRect& rect) {
    SDL_UpdateTexture(platform.tex, nullptr, vx.frame, VX_SCREEN_W * 4);
    cover_corners();

    const bool crt = cfg.crt >= 1 && cfg.crt < CRT_STYLE_COUNT;
    // Without a GPU the processor does the CRT in one pass.
    if (crt && crt_cpu_wanted(platform.render) &&
        crt_cpu_draw(platform.render, covered_frame(), big_scale_for(rect), rect, cfg.crt, cfg.crt_curve != 0))
        return;
    if (crt || cfg.filter == FILTER_SHARP) {
        SDL_Texture* big = enlarged(rect);
        if (crt)
            crt_draw(platform.render, big, rect, cfg.crt, cfg.crt_curve != 0);
        else if (big) {
            // Onto the cleared black background: a copy is the same as
            // blending an opaque picture, and cheaper.
            SDL_SetTextureBlendMode(big, SDL_BLENDMODE_NONE);
            SDL_RenderTexture(platform.render, big, nullptr, &rect);
            SDL_SetTextureBlendMode(big, SDL_BLENDMODE_BLEND);
        } else {
            SDL_RenderTexture(platform.render, platform.tex, nullptr, &rect);
        }
        if (crt) return;
    } else {
        SDL_SetTextureScaleMode(platform.tex, cfg.filter == FILTER_PIXEL ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
        SDL_RenderTexture(platform.render, platform.tex, nullptr, &rect);
    }
    if (cfg.scanlines && rect.h >= 2 * VX_SCREEN_H) draw_scanlines(rect);
}

}  // namespace

SDL_FRect present_picture(int w, int h, bool draw) {
    const SDL_FRect rect = picture_rect(w, h, cfg.aspect, cfg.filter, cfg.integer_scale != 0);
    if (!draw || !platform.tex || !platform.render) return rect;
    const bool crt = cfg.crt >= 1 && cfg.crt < CRT_STYLE_COUNT;
    if (!crt) {
        picture_timing = PictureTiming{};
        menu_set_crt_slow(0);
        draw_picture(rect);
        return rect;
    }
    // The CRT's cost, with the renderer's queue run (a software renderer
    // draws only then).
    const uint64_t start = SDL_GetTicksNS();
    draw_picture(rect);
    SDL_FlushRenderer(platform.render);
    picture_timing_add(picture_timing, SDL_GetTicksNS() - start);
    menu_set_crt_slow(picture_timing.too_slow ? 1 : 0);
    return rect;
}

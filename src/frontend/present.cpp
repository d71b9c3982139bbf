#include "frontend/present.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "features/profile.h"
#include "frontend/frontend.h"
#include "settings/settings.h"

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
    if (integer_scale || (filter == 2 && square)) {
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

SDL_FRect present_picture(int w, int h, bool draw) {
    const SDL_FRect rect = picture_rect(w, h, cfg.aspect, cfg.filter, cfg.integer_scale != 0);
    if (!draw || !tex) return rect;
    SDL_UpdateTexture(tex, nullptr, vx.frame, VX_SCREEN_W * 4);
    const int corner = std::min<int>(static_cast<int>(game_profile.corner_size), 16);
    if (corner > 0) {
        // The board's picture has two blemished corners on some versions.
        static uint32_t fill[16 * 16];
        if (fill[0] == 0) std::fill(std::begin(fill), std::end(fill), 0xFF000000u);
        const SDL_Rect left{0, VX_SCREEN_H - corner, corner, corner};
        const SDL_Rect right{VX_SCREEN_W - corner, VX_SCREEN_H - corner, corner, corner};
        SDL_UpdateTexture(tex, &left, fill, 16 * 4);
        SDL_UpdateTexture(tex, &right, fill, 16 * 4);
    }
    SDL_SetTextureScaleMode(tex, cfg.filter == 2 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
    SDL_RenderTexture(render, tex, nullptr, &rect);
    return rect;
}

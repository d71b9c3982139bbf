/*
 * Draws the boss rush preparation screen from the bossrush and session state: a title, the boss
 * now being prepared, a progress bar and the elapsed time. Sizes are in units of h/224, centred
 * horizontally from 30% down the window.
 */
#include "ui/rush_prep.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>

#include "features/bossrush.h"
#include "features/session.h"
#include "ui/font.h"
#include "text/tr.h"

void rush_prep_draw(SDL_Renderer* r, int w, int h) {
    const float u = static_cast<float>(h) / 224.0f, cx = static_cast<float>(w) / 2.0f, y0 = 0.3f * static_cast<float>(h);
    ui_text_centered(r, 0, 16 * u, 0, cx, y0, 0xFF3DBCFF, tr("PREPARING BOSS RUSH"));
    ui_text_centered(r, 1, 7 * u, 0, cx, y0 + 18 * u, 0xFFF2F2F2,
                     tr("First time only: the game is played to each boss and saved there"));
    const int n = bossrush_total();
    // Keeps the index at or below the last boss. With n = 5 and a prepare index of 5, k is 4,
    // which reads "Boss 5 of 5".
    const int k = std::min(bossrush_prepare_boss(), n - 1);
    const char* name = bossrush_boss_name(k);
    char line[256];
    std::snprintf(line, sizeof line, tr("Boss %d of %d: %s"), k + 1, n, name ? name : tr("BOSS"));
    ui_text_centered(r, 2, 8 * u, 0, cx, y0 + 40 * u, 0xFFF2F2F2, line);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    const SDL_FRect back{cx - 100 * u, y0 + 52 * u, 200 * u, 6 * u};
    SDL_SetRenderDrawColor(r, 48, 48, 56, 255);
    SDL_RenderFillRect(r, &back);
    // Clamped so the bar never grows past or shrinks below its 200-unit background.
    const float done = std::clamp(bossrush_prepare_progress(), 0.0f, 1.0f);
    const SDL_FRect bar{back.x, back.y, done * 200 * u, back.h};
    SDL_SetRenderDrawColor(r, 255, 188, 61, 255);
    SDL_RenderFillRect(r, &bar);
    // Whole seconds since session.rush_prep_since. For example, 125 s prints as 2:05.
    const uint64_t seconds = (SDL_GetTicksNS() - session.rush_prep_since) / 1000000000ull;
    std::snprintf(line, sizeof line, tr("%d:%02d so far (a few minutes in all)"), static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    ui_text_centered(r, 1, 7 * u, 0, cx, y0 + 68 * u, 0xFFA8A0A0, line);
    ui_text_centered(r, 1, 7 * u, 0, cx, y0 + 82 * u, 0xFFA8A0A0, tr("Esc / Back: stop (the bosses ready are kept)"));
}

// A 1920 x 1080 frame full of text (a menu page's worth and more: titles,
// rows, help lines, in all four fonts, English and Spanish) on the offscreen
// video driver's software renderer. The atlases are made before timing, as
// they are after the first frame of a real run.

#include "ui/font.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char *const LINES[] = {
    "Less input lag: the game's reaction is shown sooner by emulating ahead",
    "Menos retraso de entrada: la reacci\xC3\xB3n del juego se ve antes \xC2\xBF\xC2\xA1\xC3\xB1\xC3\xBC",
    "Save or load the game in one of nine slots",
    "Boss Rush: best time          0:04:12.37",
    "MISSION 3 \xC2\xB7 PLAYER 1          SCORE 1234560",
};

// text = false times the same frame without its text: the clear and present
// that every frame pays, to tell the text's own share.
void run(benchmark::State &state, bool text) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    if (!SDL_Init(SDL_INIT_VIDEO) ||
        !SDL_CreateWindowAndRenderer("bench", 1920, 1080, 0, &window, &renderer) ||
        ui_font_init(renderer) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // The menus draw in a 960 x 720-like space scaled up to the window.
    SDL_SetRenderScale(renderer, 1.5f, 1.5f);
    long glyphs = 0;
    auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 10, 12, 14, 255);
        SDL_RenderClear(renderer);
        if (!text) {
            SDL_RenderPresent(renderer);
            return;
        }
        ui_text(renderer, 0, 44, 2, 64, 50, 0xFFECE6D8, "SETTINGS");
        float y = 110;
        for (int row = 0; row < 40; row++, y += 17) {
            const char *t = LINES[row % 5];
            ui_text(renderer, 1 + row % 3, 15, 0, 40, y, 0xFFECE6D8, t);
            ui_text_right(renderer, 3, 15, 0, 1240, y, 0xFF00A9F2, "Yes");
            glyphs += 3;
            for (const char *p = t; *p;) {
                ui_utf8_next(&p);
                glyphs++;
            }
        }
        font_text(renderer, 40, 800, 2, 1, "Enter/A listen   Del/Y stop   F2 rename");
        SDL_RenderPresent(renderer);
    };
    frame();
    glyphs = 0;
    for (auto _ : state) frame();
    if (text) state.counters["glyphs_per_frame"] = static_cast<double>(glyphs) / state.iterations();
    ui_font_destroy();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
void BM_ScreenOfText(benchmark::State &state) { run(state, true); }
void BM_EmptyFrame(benchmark::State &state) { run(state, false); }
BENCHMARK(BM_ScreenOfText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The busiest menu pages drawn over the game picture at 1920 x 1080 on the
// offscreen video driver's software renderer: the controls tabs with their
// keyboard and gamepad pictures, and a settings list. Atlases are made by the
// first frame, before timing, as in a real run.
#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

#include "settings/settings.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "ui/menu_state.h"
#include "text/tr.h"

namespace {

void run(benchmark::State& state, const MenuPage* page, int item, int language) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!SDL_Init(SDL_INIT_VIDEO) ||
        !SDL_CreateWindowAndRenderer("bench", 1920, 1080, 0, &window, &renderer) || font_create(renderer) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    config_defaults(cfg);
    cfg_path = "/dev/null";
    lang_set(static_cast<unsigned>(language));
    // A stand-in for the game picture: 320 x 224 of changing colours.
    SDL_Texture* game = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 224);
    std::vector<uint32_t> pixels(320 * 224);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    SDL_UpdateTexture(game, nullptr, pixels.data(), 320 * 4);
    menu_reset_all();
    menu_start();
    menu_state.page[0] = page ? page : &P_START;
    if (!page) menu_state.depth = -1;  // the game picture alone: what every frame pays anyway
    int ids[MENU_MAX_ITEMS];
    const int n = menu_page_ops(page, ids);
    for (int i = 0; i < n; ++i)
        if (ids[i] == item) menu_state.selection[0] = i;
    auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const SDL_FRect dst{240, 0, 1440, 1080};
        SDL_RenderTexture(renderer, game, nullptr, &dst);
        menu_draw(renderer, 1920, 1080);
        SDL_RenderPresent(renderer);
    };
    frame();
    const int builds = ui_font_atlas_builds();
    for (auto _ : state) frame();
    state.counters["atlases_built_while_open"] = ui_font_atlas_builds() - builds;
    SDL_DestroyTexture(game);
    font_destroy();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

void BM_GamepadTab(benchmark::State& state) { run(state, &P_GAMEPAD, 71, 1); }
void BM_KeyboardTab(benchmark::State& state) { run(state, &P_KEYBOARD, 71, 1); }
void BM_VideoTab(benchmark::State& state) { run(state, &P_VIDEO, 56, 1); }
void BM_StartScreen(benchmark::State& state) { run(state, &P_START, 0, 0); }
void BM_GameOnly(benchmark::State& state) { run(state, nullptr, 0, 0); }
BENCHMARK(BM_GamepadTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyboardTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One presented frame on the offscreen video driver's software renderer, in
// the default 960 x 672 window and at 1920 x 1080: the plain sharp picture,
// each CRT style flat and curved, and the smooth filter with scanlines.
// Every iteration uploads the picture, draws it and presents, as the main
// loop does.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/board.h"
#include "frontend/crt.h"
#include "frontend/platform.h"
#include "frontend/present.h"
#include "settings/settings.h"

namespace {

bool open_window(int w, int h) {
    if (platform.render) {
        SDL_SetWindowSize(platform.window, w, h);
        SDL_SyncWindow(platform.window);
        return true;
    }
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_getenv("SDL_RENDER_DRIVER")) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The window's own framebuffer in memory, not a GL texture.
    if (!SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_Init(SDL_INIT_VIDEO) || !SDL_CreateWindowAndRenderer("bench", w, h, 0, &platform.window, &platform.render))
        return false;
    platform.tex = SDL_CreateTexture(platform.render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, VX_SCREEN_W, VX_SCREEN_H);
    // A busy picture: colour bars with a fine checkerboard over them.
    for (int y = 0; y < VX_SCREEN_H; ++y)
        for (int x = 0; x < VX_SCREEN_W; ++x) {
            const uint32_t bar = 0xFF000000u | (uint32_t((x / 40) * 0x1F3A57u) & 0xFFFFFF);
            vx.frame[y * VX_SCREEN_W + x] = ((x ^ y) & 4) ? bar : bar ^ 0x00404040u;
        }
    return platform.tex != nullptr;
}

void present(benchmark::State& state, int filter, bool scanlines, int crt, bool curve) {
    const int w = int(state.range(0)), h = int(state.range(1));
    if (!open_window(w, h)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    config_defaults(cfg);
    cfg.aspect = 0;
    cfg.filter = filter;
    cfg.scanlines = scanlines;
    cfg.crt = crt;
    cfg.crt_curve = curve;
    int out_w = 0, out_h = 0;
    SDL_GetRenderOutputSize(platform.render, &out_w, &out_h);
    if (out_w != w || out_h != h) {
        state.SkipWithError("the window did not take the size");
        return;
    }
    auto frame = [w, h] {
        SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 255);
        SDL_RenderClear(platform.render);
        present_picture(w, h, true);
        SDL_RenderPresent(platform.render);
    };
    frame();  // textures made before timing, as after a real run's first frame
    for (auto _ : state) frame();
    state.SetLabel(SDL_GetRendererName(platform.render));
}

}  // namespace

// Window sizes: the default window, and a full-HD screen.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({960, 672})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(present, sharp, 0, false, 0, false)->Apply(sizes);
BENCHMARK_CAPTURE(present, smooth_scanlines, 1, true, 0, false)->Apply(sizes);
BENCHMARK_CAPTURE(present, crt_arcade_flat, 0, false, 1, false)->Apply(sizes);
BENCHMARK_CAPTURE(present, crt_arcade_curved, 0, false, 1, true)->Apply(sizes);
BENCHMARK_CAPTURE(present, crt_tv_curved, 0, false, 2, true)->Apply(sizes);
BENCHMARK_CAPTURE(present, crt_soft_curved, 0, false, 3, true)->Apply(sizes);

BENCHMARK_MAIN();

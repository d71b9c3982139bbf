// Line renderer speed: whole frames (264 line starts) of a worst-case and a
// typical screen. The chip is linked on its own with stand-ins for the board
// globals it uses.
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/board.h"
#include "board/video.h"
#include "files/romset.h"

BoardState vx;
CpuState vx_cpu;
RomSet vx_roms;
int rc_irq_level;

namespace {

constexpr int TILES = 4096;

void setup_board(int sprites_per_line, bool full_fix) {
    std::memset(&vx, 0, sizeof vx);
    vx_video_init();
    vx_roms = RomSet{};
    vx_roms.tiles.resize(TILES * 128);
    vx_roms.tile_count = TILES;
    // Opaque-ish tiles: every nibble non-zero except a few holes.
    for (size_t i = 0; i < vx_roms.tiles.size(); ++i)
        vx_roms.tiles[i] = static_cast<uint8_t>(((i * 7) % 15 + 1) | (((i * 11) % 15) << 4));
    vx_roms.fix_bios.resize(4096 * 32);
    for (size_t i = 0; i < vx_roms.fix_bios.size(); ++i)
        vx_roms.fix_bios[i] = static_cast<uint8_t>(i * 13 + 1);
    // Tile 0 is the blank tile, as in the board's own fix ROM.
    std::memset(vx_roms.fix_bios.data(), 0, 32);
    vx_roms.zoom.resize(0x20000);
    for (int vs = 0; vs < 256; ++vs)
        for (int v = 0; v < 256; ++v)
            vx_roms.zoom[vs * 256 + v] = static_cast<uint8_t>(v <= vs ? v * 256 / (vs + 1) : 255);
    for (int i = 0; i < 8192; ++i) vx_palette_write(i, static_cast<uint16_t>(i * 37));

    // Sprites 1..n, each 32 tiles tall (listed on every line), full width,
    // spread over the screen; a few chained to the one before.
    for (int s = 1; s <= sprites_per_line; ++s) {
        vx.vram[0x8000 + s] = 0x0FFF;
        vx.vram[0x8200 + s] = static_cast<uint16_t>((s % 5 == 0 ? 0x40 : 0) | 32);
        vx.vram[0x8400 + s] = static_cast<uint16_t>(((s * 53) % 304) << 7);
        for (int slot = 0; slot < 32; ++slot) {
            vx.vram[s * 64 + slot * 2] = static_cast<uint16_t>((s * 32 + slot) % TILES);
            vx.vram[s * 64 + slot * 2 + 1] = static_cast<uint16_t>((s << 8) | (slot & 3));
        }
    }
    for (int k = 0; k < 40; ++k)
        for (int r = 0; r < 32; ++r)
            vx.vram[0x7000 + k * 32 + r] =
                static_cast<uint16_t>(full_fix || (k + r) % 6 == 0 ? ((r % 16) << 12) | (k * 32 + r + 1) : 0);
}

void run_frames(benchmark::State& state) {
    for (auto _ : state) {
        for (int line = 0; line < VX_LINES_PER_FRAME; ++line) {
            vx_video_line_start(line);
            if (line == 256) vx_video_anim_tick();
        }
        benchmark::DoNotOptimize(vx.frame[320 * 100]);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// 96 full-width sprites on every visible line and a full fix layer.
void BM_VideoFrameWorst(benchmark::State& state) {
    setup_board(96, true);
    run_frames(state);
}
BENCHMARK(BM_VideoFrameWorst);

// 40 sprites a line, a sparse fix layer.
void BM_VideoFrameTypical(benchmark::State& state) {
    setup_board(40, false);
    run_frames(state);
}
BENCHMARK(BM_VideoFrameTypical);

}  // namespace

BENCHMARK_MAIN();

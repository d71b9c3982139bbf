// The per-frame fingerprint lines: a frame whose work RAM changed at its
// first byte (the whole RAM hash runs again), one whose RAM changed only
// near its end, and one where nothing but the picture changed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "features/fingerprint.h"

namespace {

void frame_lines(benchmark::State& state, size_t ram_offset) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::memset(vx.ram, 0x3C, sizeof vx.ram);
    for (int i = 0; i < 8192; ++i) vx.palette[i] = static_cast<uint16_t>(i * 7);
    uint64_t frame = 0;
    for (auto _ : state) {
        if (ram_offset < sizeof vx.ram) ++vx.ram[ram_offset];
        vx.frame[frame % std::size(vx.frame)] += 1;
        fingerprint_vblank_line(sink, frame + 1);
        fingerprint_frame_lines(sink, frame);
        ++frame;
    }
    std::fclose(sink);
}

void BM_FingerprintRamChangedAtStart(benchmark::State& state) { frame_lines(state, 0); }
void BM_FingerprintRamChangedNearEnd(benchmark::State& state) { frame_lines(state, 60000); }
void BM_FingerprintRamUnchanged(benchmark::State& state) { frame_lines(state, sizeof vx.ram); }

}  // namespace

BENCHMARK(BM_FingerprintRamChangedAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerprintRamChangedNearEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FingerprintRamUnchanged)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

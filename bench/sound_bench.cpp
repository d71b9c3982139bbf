// One emulated second of the sound board with every channel playing: FM,
// SSG, ADPCM-A (restarted every frame), ADPCM-B and both YM2610 timers with
// their interrupts, while the driver's main loop copies memory.
#include <benchmark/benchmark.h>

#include "board/sound.h"
#include "board/sound_board.h"
#include "board/sound_support.h"

using namespace sound_fixture;

namespace {

constexpr int FRAMES_PER_SECOND = 59;  // 59.1856 frames a second, whole frames

void start_busy_driver() {
    load_z80("driver");
    load_adpcm(0x10000);
    power_on();
    vx_sound_only_advance(2000);
    for (uint8_t command : {0x20, 0x30, 0x40, 0x50, 0x70, 0x71}) send(command);
}

void BM_SoundBoardOneSecond(benchmark::State& state) {
    start_busy_driver();
    std::vector<int16_t> buffer(2 * 2048);
    int64_t samples = 0;
    for (auto _ : state) {
        for (int f = 0; f < FRAMES_PER_SECOND; ++f) {
            vx_sound_only_command(0x40);
            vx_sound_only_advance(VX_CYCLES_PER_FRAME);
            size_t n;
            while ((n = vx_audio_read(buffer.data(), 2048)) > 0) samples += static_cast<int64_t>(n);
        }
        vx_sound_only_advance(12000000 - FRAMES_PER_SECOND * int64_t{VX_CYCLES_PER_FRAME});
        samples += static_cast<int64_t>(vx_audio_read(buffer.data(), 2048));
    }
    benchmark::DoNotOptimize(buffer.data());
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SoundBoardOneSecond)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

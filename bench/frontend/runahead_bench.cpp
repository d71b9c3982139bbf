// Run-ahead on the demo cartridge (build the `demo` target first): a plain
// frame, a frame followed by run-ahead of 1 and 2, and the snapshot save and
// load that every run-ahead pays.
#include <benchmark/benchmark.h>

#include <vector>

#include "settings/options.h"
#include "features/machine.h"
#include "board/board.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/romset.h"
#include "features/runahead.h"

namespace {

bool machine_ready() {
    static int ready = -1;
    if (ready < 0) {
        char error[1200] = {};
        ready = vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error) == 0;
        if (ready) {
            LaunchOptions options;
            machine_start(options);
            vx_audio_enabled = 1;
            // Past the boot, into the demo's moving picture.
            for (int i = 0; i < 400; ++i) vx_run_frame();
        }
    }
    return ready == 1;
}

void drain() {
    static int16_t samples[4096 * 2];
    while (vx_audio_read(samples, 4096) != 0) {
    }
}

void frames(benchmark::State& state) {
    if (!machine_ready()) {
        state.SkipWithError("no demo cartridge in " TARN_DEMO_DIR);
        return;
    }
    const int ahead = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vx.inputs.player[0] = (vx.frame_counter / 8) % 2 ? 0x10 : 0x08;
        vx_run_frame();
        drain();
        if (ahead > 0) runahead_frames(ahead);
    }
}

void snapshot_round_trip(benchmark::State& state) {
    if (!machine_ready()) {
        state.SkipWithError("no demo cartridge in " TARN_DEMO_DIR);
        return;
    }
    std::vector<uint8_t> buffer(vx_state_size());
    for (auto _ : state) {
        vx_state_copy_out(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(vx_state_copy_in(buffer.data(), buffer.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

}  // namespace

BENCHMARK(frames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
// The checked snapshot that slots and files use, for comparison.
void checked_round_trip(benchmark::State& state) {
    if (!machine_ready()) {
        state.SkipWithError("no demo cartridge in " TARN_DEMO_DIR);
        return;
    }
    std::vector<uint8_t> buffer(vx_state_size());
    for (auto _ : state) {
        vx_state_save_into(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(vx_state_load(buffer.data(), buffer.size()));
    }
}

BENCHMARK(checked_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(snapshot_round_trip)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

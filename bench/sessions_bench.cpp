// Quick save and quick load of a running stand-in game, each with its file
// written whole or read back, and the per-frame hooks of progress, records,
// the resume schedule and the Arcade rules, next to one emulated frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "features/modes.h"
#include "features/progress.h"
#include "features/records.h"
#include "features/session.h"
#include "features/slots.h"
#include "files/romset.h"
#include "settings/settings.h"
#include "posted_events.h"

namespace {

bool ready = false;

void drain() {
    int16_t samples[2 * 2048];
    while (vx_audio_read(samples, 2048) > 0) {}
}

void run(int frames) {
    for (int i = 0; i < frames; ++i) {
        vx_run_frame();
        drain();
    }
}

// A game in mission 1: boot, coin, start, right and fire.
bool setup() {
    if (ready) return true;
    char error[1200] = {};
    if (vx_roms_load(vx_roms, TARN_STANDIN_DIR, error, sizeof error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        return false;
    }
    rc_interpreter_init();
    vx_rtc_set(2026, 10, 25, 0, 12, 0, 0);
    vx_power_on();
    run(304);
    vx.inputs.control[0] = 0x04;
    run(4);
    vx.inputs.control[0] = 0;
    run(4);
    vx.inputs.control[0] = 0x01;
    run(4);
    vx.inputs.control[0] = 0;
    vx.inputs.player[0] = 0x18;
    run(60);
    const std::string dir = std::string(TARN_BENCH_DIR) + "/sessions_bench_files/";
    std::filesystem::create_directories(dir);
    pref_dir = dir;
    config_defaults(cfg);
    cfg.slot = 1;
    progress_load((dir + "progress.ini").c_str());
    records_load((dir + "records.ini").c_str());
    session.resume_writes = true;
    session.resume_next = ~0ull;
    ready = true;
    return true;
}

void BM_QuickSave(benchmark::State& state) {
    if (!setup()) return state.SkipWithError("no stand-in game");
    for (auto _ : state) fe_state_save();
    if (std::string(posted_notice()) != "State saved to slot 1") state.SkipWithError(posted_notice());
}
BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond);

// The snapshot alone, without the file: what the save costs before the disk.
void BM_Snapshot(benchmark::State& state) {
    if (!setup()) return state.SkipWithError("no stand-in game");
    for (auto _ : state) {
        size_t size = 0;
        uint8_t* bytes = vx_state_save(&size);
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

void BM_QuickLoad(benchmark::State& state) {
    if (!setup()) return state.SkipWithError("no stand-in game");
    fe_state_save();
    for (auto _ : state) fe_state_load();
    if (std::string(posted_notice()) != "State loaded from slot 1") state.SkipWithError(posted_notice());
}
BENCHMARK(BM_QuickLoad)->Unit(benchmark::kMillisecond);

void BM_EmulatedFrame(benchmark::State& state) {
    if (!setup()) return state.SkipWithError("no stand-in game");
    for (auto _ : state) {
        vx_run_frame();
        drain();
    }
}
BENCHMARK(BM_EmulatedFrame)->Unit(benchmark::kMicrosecond);

// The hooks of these features after one frame, as the frame step calls them.
void BM_FrameHooks(benchmark::State& state) {
    if (!setup()) return state.SkipWithError("no stand-in game");
    fe_arcade_start(-1);
    MissionResult result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(progress_frame());
        if (vx.frame_counter >= session.resume_next && fe_resume_due_ok(false)) resume_save();
        benchmark::DoNotOptimize(progress_take_completed());
        benchmark::DoNotOptimize(records_frame(result));
        fe_arcade_frame();
        ++vx.frame_counter;
    }
    fe_arcade_stop();
}
BENCHMARK(BM_FrameHooks)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

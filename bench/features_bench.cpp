// Boss bar tracking with 400 objects in the game's list (the most it walks),
// two of them bosses, against one emulated frame of the stand-in game in a
// mission; the tracking should stay under 1 % of the frame. And the Boss
// Rush preparation of every boss from nothing, with its emulated frame rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/bossrush.h"
#include "features/bossbar.h"
#include "features/profile.h"
#include "files/romset.h"

namespace {

bool load() {
    static int loaded = -1;
    if (loaded < 0) {
        char error[1200] = {};
        loaded = vx_roms_load(vx_roms, TARN_STANDIN_DIR, error, sizeof error) == 0 && profile_supported();
        if (!loaded) std::fprintf(stderr, "stand-in not loaded: %s\n", error);
    }
    return loaded == 1;
}

// Stores v big-endian into work RAM with the address masked to 16 bits; set32(0x102000, 0x1000)
// writes 00 00 10 00 at 0x2000..0x2003.
void set32(uint32_t a, uint32_t v) {
    for (int i = 0; i < 4; ++i) vx.ram[(a + i) & 0xFFFF] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void BM_BossbarFrame400(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    std::memset(vx.ram, 0, sizeof vx.ram);
    const GameProfile& p = game_profile;
    // Points the list head at the first object. Each object sits 0x60 bytes apart, holds its code
    // in its first long and the next object's address at +4, and the last links back to the list
    // itself, closing the ring.
    set32(p.object_list + 4, 0x102000);
    for (uint32_t i = 0; i < 400; ++i) {
        const uint32_t obj = 0x102000 + i * 0x60;
        // Only objects 150 and 390 are bosses, with the codes of bosses[1] and bosses[4]; their
        // health bytes are 0x0F, 0x64 against 0x00, 0x64 for every other object.
        const bool boss = i == 150 || i == 390;
        set32(obj, boss ? p.bosses[i == 150 ? 1 : 4].code_low : 0x1000);
        set32(obj + 4, i + 1 < 400 ? obj + 0x60 : p.object_list);
        vx.ram[(obj + p.health_offset) & 0xFFFF] = boss ? 0x0F : 0x00;
        vx.ram[(obj + p.health_offset + 1) & 0xFFFF] = 0x64;
    }
    bossbar_reset();
    for (auto _ : state) {
        // The frame counter moves on each iteration, as one emulated frame would move it.
        ++vx.frame_counter;
        bossbar_frame();
        benchmark::DoNotOptimize(bossbar.e[0].health);
    }
}
BENCHMARK(BM_BossbarFrame400);

void BM_StandinFrame(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    rc_interpreter_init();
    // A fixed clock and a fresh interpreter and power-on make every run start from the same state.
    vx_rtc_set(2026, 10, 25, 0, 12, 0, 0);
    vx_power_on();
    int16_t drain[2 * 2048];
    auto frame = [&drain] {
        vx_run_frame();
        // Reads the audio out until none is left, so no sound piles up across frames.
        while (vx_audio_read(drain, 2048) > 0) {
        }
    };
    // 320 untimed frames with two short presses on the control inputs, in frames 305-309 and
    // 315-317, bring the game into a mission before timing.
    for (int i = 0; i < 320; ++i) {
        vx.inputs.control[0] = (i >= 305 && i < 310) ? 0x04 : (i >= 315 && i < 318) ? 0x01 : 0;
        frame();
    }
    vx.inputs.control[0] = 0;
    vx.inputs.player[0] = 0x18;  // right and fire through the mission
    for (auto _ : state) frame();
}
BENCHMARK(BM_StandinFrame)->Unit(benchmark::kMicrosecond);

uint64_t vblanks = 0;
void count_vblank() { ++vblanks; }

void BM_BossRushPrepareAll(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    rc_interpreter_init();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarn_bossrush_bench";
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The folder is emptied, untimed, so each preparation starts from nothing.
        std::filesystem::remove_all(dir);
        bossrush_set_dir(dir.string().c_str());
        vblanks = 0;
        vx_on_vblank_ack = count_vblank;
        state.ResumeTiming();
        if (bossrush_prepare_begin() != 1) {
            state.SkipWithError("nothing to prepare");
            break;
        }
        int r;
        // Steps of 100 run while the result is 0; 1 means finished, and anything else is a failure
        // with its text.
        while ((r = bossrush_prepare_step(100)) == 0) {
        }
        if (r != 1) {
            state.SkipWithError(bossrush_prepare_error());
            break;
        }
        frames += vblanks;
    }
    // Unhooked so that no later run counts vblanks.
    vx_on_vblank_ack = nullptr;
    std::filesystem::remove_all(dir);
    // Frames are averaged over iterations, and as a rate they are divided by the elapsed time,
    // giving emulated frames per second.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BossRushPrepareAll)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Rollback's costs on the stand-in game in a two-player mission:
// - BM_Rollback8: going back 8 frames and running them again (the load, the
//   8 frames, each frame's state saved), as one late input costs;
// - BM_SessionCpuShare: a minute of play at 60 frames a second through the
//   rollback engine, the other player's inputs arriving 6 frames (100 ms)
//   late and changing every few frames; the counter is the share of one
//   processor core the frames take (the time of 60 frames over a second);
// - BM_LongestRoundTrip: with an input delay of 2, the other side's inputs
//   sent once a frame and arriving half a round trip later, the longest
//   round trip (in ms, in 4 ms steps) at which this side never has to wait:
//   from the first frame on, and once both sides run (the first inputs
//   of a session have a head start of nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "features/profile.h"
#include "files/romset.h"
#include "net/net_rollback.h"

namespace {

constexpr uint8_t RIGHT = 0x08, UP = 0x01, DOWN = 0x02, A = 0x10, B = 0x20;
constexpr uint8_t START = 0x01, COIN = 0x04;

std::vector<uint8_t> playing;  // both players in the first mission

void drain() {
    int16_t buffer[2 * 2048];
    while (vx_audio_read(buffer, 2048) > 0) {
    }
}

void hold(int frames, uint8_t p1, uint8_t c1, uint8_t p2, uint8_t c2) {
    for (int i = 0; i < frames; ++i) {
        vx.inputs.player[0] = p1;
        vx.inputs.control[0] = c1;
        vx.inputs.player[1] = p2;
        vx.inputs.control[1] = c2;
        vx_run_frame();
        drain();
    }
}

bool load() {
    static int loaded = -1;
    if (loaded >= 0) return loaded == 1;
    char error[1200] = {};
    loaded = vx_roms_load(vx_roms, TARN_STANDIN_DIR, error, sizeof error) == 0;
    if (!loaded) {
        std::fprintf(stderr, "stand-in not loaded: %s\n", error);
        return false;
    }
    rc_interpreter_only = 1;
    rc_interpreter_init();
    vx_rtc_set(2026, 10, 25, 0, 12, 0, 0);
    vx_power_on();
    hold(static_cast<int>(game_profile.boot_frames), 0, 0, 0, 0);
    hold(4, 0, COIN, 0, 0);
    hold(4, 0, 0, 0, COIN);
    hold(4, 0, COIN, 0, 0);
    hold(10, 0, 0, 0, 0);
    hold(6, 0, 0, 0, START);
    hold(240, RIGHT | A, 0, UP | A, 0);
    playing.resize(vx_state_size());
    vx_state_copy_out(playing.data(), playing.size());
    return true;
}

uint16_t local_input(uint32_t i) { return net_input_word(static_cast<uint8_t>(RIGHT | ((i / 4) % 2 ? A : 0)), 0); }
uint16_t remote_input(uint32_t i) {
    return net_input_word(static_cast<uint8_t>(((i / 9) % 2 ? UP : DOWN) | ((i / 5) % 3 == 0 ? B : A)), 0);
}

void BM_Rollback8(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    std::vector<uint8_t> slots[9];
    for (auto& s : slots) s.resize(playing.size());
    vx_state_copy_in(playing.data(), playing.size());
    for (auto _ : state) {
        vx_state_copy_in(playing.data(), playing.size());
        for (int f = 0; f < 8; ++f) {
            vx_state_copy_out(slots[f].data(), slots[f].size());
            vx.inputs.player[1] = static_cast<uint8_t>(remote_input(static_cast<uint32_t>(f)));
            vx_run_frame();
        }
        drain();
    }
}

// Plays `frames` frames as this side would, the other player's inputs
// `lag` frames late (delivered in order, a frame's worth at a time).
void play(uint32_t frames, uint32_t lag) {
    vx_state_copy_in(playing.data(), playing.size());
    net_rollback_start(0, NetRollbackHooks{});
    const uint32_t first = net_rollback_first();
    uint32_t delivered = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        net_rollback_add_local(local_input(i));
        for (; delivered + lag <= i; ++delivered) {
            const uint16_t word = remote_input(delivered);
            net_rollback_add_remote(first + delivered, &word, 1);
        }
        net_rollback_advance();
        drain();
    }
}

void BM_SessionCpuShare(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    constexpr uint32_t FRAMES = 3600;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        play(FRAMES, 6);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double per_frame = seconds / static_cast<double>(state.iterations() * FRAMES);
    state.counters["cpu_share_percent"] = per_frame * 60.0 * 100.0;
    state.counters["ms_per_frame"] = per_frame * 1000.0;
    state.counters["rollbacks"] = static_cast<double>(net_rollback_stats().rollbacks);
    state.counters["frames_run_again_per_frame"] =
        static_cast<double>(net_rollback_stats().frames_replayed) / FRAMES;
    net_rollback_stop();
}

// Whether `rtt_ms` makes this side wait within `frames` frames: the other
// side sends its inputs each frame, `delay` frames ahead, and they arrive
// half the round trip later; this side has a tick every 1000/60 ms and runs
// a frame on each unless it must wait. `steady`: the other side's first
// inputs left `delay` frames before this side's first tick, as every later
// frame's do (the session's start aside).
bool waits_at(double rtt_ms, int delay, uint32_t frames, bool steady) {
    vx_state_copy_in(playing.data(), playing.size());
    net_rollback_start(0, NetRollbackHooks{});
    const uint32_t first = net_rollback_first();
    const double frame_ms = 1000.0 / 60.0;
    uint32_t arrived = 0;  // the other side's inputs here
    for (uint32_t t = 0; t < frames; ++t) {
        const double now = t * frame_ms;
        // The other side's input for frame f leaves at its tick f - delay
        // (its first `delay` frames at once) and arrives rtt/2 later.
        while (arrived < frames + 16) {
            const double sent = arrived < static_cast<uint32_t>(delay) && !steady
                                    ? 0.0
                                    : (static_cast<double>(arrived) - delay) * frame_ms;
            if (sent + rtt_ms / 2 > now) break;
            const uint16_t word = remote_input(arrived);
            net_rollback_add_remote(first + arrived, &word, 1);
            ++arrived;
        }
        const uint32_t frame = net_rollback_frame();
        while (net_rollback_known(0) < frame + static_cast<uint32_t>(delay) + 1)
            net_rollback_add_local(local_input(net_rollback_known(0) - first));
        const bool waited = net_rollback_advance() != 0;
        drain();
        if (waited) return true;
    }
    return false;
}

// The largest round trip in 4 ms steps that never waits.
double longest_round_trip(bool steady) {
    int low = 0, high = 1000 / 4;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (waits_at(mid * 4.0, 2, 180, steady))
            high = mid - 1;
        else
            low = mid;
    }
    return low * 4.0;
}

void BM_LongestRoundTrip(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("stand-in not loaded");
        return;
    }
    double from_start = 0, steady = 0;
    for (auto _ : state) {
        from_start = longest_round_trip(false);
        steady = longest_round_trip(true);
    }
    state.counters["longest_rtt_ms"] = from_start;
    state.counters["longest_rtt_steady_ms"] = steady;
    net_rollback_stop();
}

}  // namespace

BENCHMARK(BM_Rollback8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionCpuShare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongestRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

// Speed of the board's 68000 side: whole frames of a busy program (bus,
// runtime, scheduler and the interpreter core), and the runtime's cost per
// step over calling the bare core on the same program and bus.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/irq.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "files/romset.h"

RomSet vx_roms;

// ---- idle stand-ins: the video chip only acknowledges interrupts ----
void (*vx_on_vblank_ack)();
VxDebug vx_dbg;
uint16_t vx_video_read(int) { return 0; }
void vx_video_write(int reg, uint16_t value) {
    if (reg == 6) vx_irq_acknowledge(value);
}
void vx_palette_write(int index, uint16_t value) { vx.palette[index & 0x1FFF] = value; }
void vx_video_line_start(int) {}
void vx_video_anim_tick() {}
void vx_video_init() { vx.timer_next = -1; }

int vx_audio_enabled;
void (*vx_on_sound_command)(uint8_t);
void vx_sound_init() {}
void vx_sound_reset() {}
void vx_sound_until(int64_t) {}
int64_t vx_sound_next_event() { return std::numeric_limits<int64_t>::max(); }
void vx_sound_command(uint8_t, int64_t) {}
uint8_t vx_sound_reply() { return 0; }
void vx_sound_state(StateStream&) {}
// Snapshots here hold no sound part, so the real field checks do not apply.
const char* vx_state_check_parts(const uint8_t*, size_t) { return nullptr; }

namespace {

constexpr uint32_t FRAME_LOOP = 0xC0010C;  // `frame` in board_bench.s
constexpr int BATCH = 1000;

bool load_program() {
    static bool loaded = false;
    if (loaded) return true;
    std::ifstream in(BOARD_BENCH_PROGRAM, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image.resize(128u << 10, 0xFF);
    vx_roms.bios = image;
    vx_roms.program.assign(5u << 20, 0);
    vx_roms.program_size = 5u << 20;
    rc_interpreter_only = 1;
    rc_interpreter_init();
    loaded = true;
    return true;
}

void BM_BoardFrame(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("benchmark program missing");
        return;
    }
    vx_power_on();
    for (int i = 0; i < 3; ++i) vx_run_frame();  // past the start-up code
    const uint64_t steps_before = rc_interpreted_steps;
    for (auto _ : state) vx_run_frame();
    state.SetItemsProcessed(state.iterations());
    state.counters["steps/frame"] =
        static_cast<double>(rc_interpreted_steps - steps_before) / static_cast<double>(state.iterations());
    state.counters["watchdog resets"] = vx.watchdog_resets;
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

// The main loop with interrupts masked: no events, no timed writes.
void start_loop() {
    vx_power_on();
    vx_cpu.pc = FRAME_LOOP;
    rc_cycle_limit = std::numeric_limits<int64_t>::max();
    rc_exit = 0;
}

void BM_RuntimeStep(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("benchmark program missing");
        return;
    }
    start_loop();
    for (auto _ : state)
        for (int i = 0; i < BATCH; ++i) rc_step(vx_cpu);
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_RuntimeStep);

void BM_BareCore(benchmark::State& state) {
    if (!load_program()) {
        state.SkipWithError("benchmark program missing");
        return;
    }
    start_loop();
    for (auto _ : state)
        for (int i = 0; i < BATCH; ++i) benchmark::DoNotOptimize(m68k_execute(vx_cpu));
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_BareCore);

}  // namespace

BENCHMARK_MAIN();

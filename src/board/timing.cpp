// The board's clock. There is no event queue: the next event is the
// earliest of a handful of times computed from the board record (the next
// line start, the vertical-blank interrupt and timer-reload points of this
// frame, the raster timer, the watchdog and the sound board's next timer).
// A frame ends at the start of line 240; the next one continues with that
// line's vertical-blank interrupt.
#include "board/timing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "board/board.h"
#include "board/bus.h"
#include "board/irq.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/video.h"

int32_t vblank_done;
int32_t reload_done;
int vx_reset_cycles = 34;

namespace {

inline int64_t line_start(int line) {
    return vx.frame_base + vx.line_offset + static_cast<int64_t>(line) * VX_CYCLES_PER_LINE;
}

uint32_t read_long(uint32_t address) {
    const uint32_t high = bus_r16(address);
    return (high << 16) | bus_r16(address + 2);
}

// The 68000's reset: stack pointer and program counter from the vectors the
// bus shows at 0 and 4 (the BIOS's after a bus reset).
void cpu_reset() {
    const int64_t cycles = vx_cpu.cycles;
    std::memset(&vx_cpu, 0, sizeof vx_cpu);
    vx_cpu.cycles = cycles;
    vx_cpu.supervisor = 1;
    vx_cpu.int_mask = 7;
    vx_cpu.opcode = 0x4E75;
    vx_cpu.insn_start = cycles;
    vx_cpu.a[7] = read_long(0);
    vx_cpu.pc = read_long(4) & 0xFFFFFF;
    vx_cpu.cycles += vx_reset_cycles;
}

void watchdog_reset() {
    ++vx.watchdog_resets;
    std::fprintf(stderr, "watchdog: machine reset (frame %" PRIu64 ", PC %06X)\n", vx.frame_counter, vx_cpu.pc);
    vx_cpu.cycles = vx.watchdog_deadline - 2;
    vx_bus_init();
    vx_sound_reset();
    vx.timer_control = 0;
    vx.timer_next = -1;
    vx.line_offset = -1;
    vx.last_reset_cycle = vx_cpu.cycles;
    cpu_reset();
}

}  // namespace

int64_t vx_next_limit() {
    const int64_t base = vx.frame_base;
    int64_t t = line_start(vx.next_line);
    if (!vblank_done) t = std::min(t, base + VX_VBLANK_TIME);
    if (!reload_done) t = std::min(t, base + VX_RELOAD_TIME);
    if (vx.timer_next >= 0) t = std::min(t, vx.timer_next);
    t = std::min(t, vx.watchdog_deadline);
    return std::min(t, vx_sound_next_event());
}

int process_event(int64_t t) {
    if (t >= vx.watchdog_deadline) {
        watchdog_reset();
        return 0;
    }
    if (vx.timer_next >= 0 && t >= vx.timer_next) {
        const int64_t fired = vx.timer_next;
        vx.timer_next = -1;
        if (vx.timer_control & 0x10) vx_irq_raise(2, fired);
        if (vx.timer_control & 0x80) vx_timer_load(fired);
        return 0;
    }
    const int64_t base = vx.frame_base;
    if (!vblank_done && t >= base + VX_VBLANK_TIME) {
        vblank_done = 1;
        vx_irq_raise(1, base + VX_VBLANK_TIME);
        return 0;
    }
    if (!reload_done && t >= base + VX_RELOAD_TIME) {
        reload_done = 1;
        if (vx.timer_control & 0x40) vx_timer_load(base + VX_RELOAD_TIME);
        return 0;
    }
    if (t >= line_start(vx.next_line)) {
        if (vx.next_line == VX_LINES_PER_FRAME) {
            vx.frame_base += VX_CYCLES_PER_FRAME;
            vx.next_line = 0;
            vblank_done = 0;
            reload_done = 0;
        }
        const int line = vx.next_line;
        // The debug panel's load figure: lines that start while the game
        // waits in its idle loop.
        if (vx_dbg.enabled && vx_cpu.pc >= vx_dbg.pc_from && vx_cpu.pc < vx_dbg.pc_to) ++vx_dbg.idle_counting;
        vx_video_line_start(line);
        if (line == 256) vx_video_anim_tick();
        ++vx.next_line;
        if (line == 240) {
            ++vx.frame_counter;
            if (vx_dbg.enabled) {
                vx_dbg.idle_lines = vx_dbg.idle_counting;
                vx_dbg.idle_counting = 0;
            }
            return 1;
        }
    }
    return 0;
}

void vx_catch_up(int64_t t) {
    for (;;) {
        const int64_t g = vx_next_limit();
        if (t < g) return;
        vx_sound_until(g);
        if (process_event(g)) rc_exit = 1;
    }
}

void vx_power_on() {
    std::memset(&vx, 0, sizeof vx);
    std::memset(&vx_cpu, 0, sizeof vx_cpu);
    vx_video_init();
    vx_bus_init();
    vx_rtc_init();
    vx_sound_init();
    // The reset line is held at power-on: level 3 pending, masked.
    vx_irq_power_on();
    // Time 0 is the start of line 240 of a frame whose vertical blank and
    // timer reload have already passed.
    vx.frame_base = -240 * VX_CYCLES_PER_LINE;
    vx.next_line = 241;
    vblank_done = 1;
    reload_done = 1;
    vx.last_reset_cycle = vx_cpu.cycles;
    cpu_reset();
}

void vx_run_frame() {
    rc_exit = 0;
    rc_cycle_limit = 0;
    rc_run(vx_cpu);
}

int vx_call68k(uint32_t address, const uint32_t d[8], const uint32_t a[8], int64_t max_steps) {
    const CpuState saved_cpu = vx_cpu;
    const int64_t saved_limit = rc_cycle_limit;
    const int saved_exit = rc_exit;
    // No event is processed and no interrupt taken while the routine runs.
    rc_cycle_limit = std::numeric_limits<int64_t>::max();
    rc_exit = 0;
    // With no event to look at, no step would notice a ROM set replaced
    // since the last frame: the core's fetch pages are checked here.
    bus_fetch_check();

    CpuState& cpu = vx_cpu;
    for (int i = 0; i < 8; ++i) cpu.d[i] = d[i];
    for (int i = 0; i < 7; ++i) cpu.a[i] = a[i];
    cpu.int_mask = 7;
    cpu.stopped = 0;
    // The routine returns with RTS to an address that no program uses.
    cpu.a[7] = a[7] - 4;
    bus_w16(cpu.a[7], 0x000F);
    bus_w16(cpu.a[7] + 2, 0xFFFE);
    cpu.pc = address & 0xFFFFFF;

    int returned = 0;
    for (int64_t step = 0; step < max_steps; ++step) {
        if (cpu.pc == 0x0FFFFE && cpu.a[7] == a[7]) {
            returned = 1;
            break;
        }
        if (cpu.a[7] > a[7]) break;
        rc_step(cpu);
        // Nothing can wake a STOP here: interrupts are not taken.
        if (cpu.stopped) break;
    }

    vx_cpu = saved_cpu;
    rc_cycle_limit = saved_limit;
    rc_exit = saved_exit;
    return returned;
}

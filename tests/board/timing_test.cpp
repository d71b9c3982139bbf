// The board's clock: power-on, frames and lines, the vertical blank, the
// raster timer, the watchdog, catch-up and host calls of game routines.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"
#include "board/video.h"
#include "board_doubles.h"

using namespace doubles;

namespace {

constexpr uint32_t RESET_PC = 0xC00400;
constexpr uint32_t RESET_SP = 0x10F300;

class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        doubles::reset();
        define_common_ops();
        vx_power_on();
        rc_exit = 0;
    }
    void TearDown() override {
        rc_trace = nullptr;
        cpu_turbo = 0;
    }
    // STOP #sr at a BIOS offset.
    static void put_stop(uint32_t offset, uint16_t sr) {
        put_bios16(offset, 0x4E72);
        put_bios16(offset + 2, sr);
    }
};

// Start time of line `line` in the frame based at `base`.
int64_t line_time(int64_t base, int line) { return base + static_cast<int64_t>(line) * 768; }

TEST_F(Timing, PowerOnStartsAtLine240WithResetPendingAndBiosVectors) {
    // A second power-on after the game switched to its own vectors.
    put_program32(0, 0x100000);
    put_program32(4, 0x000400);
    bus_w8(0x3A0013, 0);
    vx_cpu.cycles = 5000;
    vx_power_on();
    EXPECT_EQ(vx_cpu.cycles, 34);
    EXPECT_EQ(vx_cpu.insn_start, 0);
    EXPECT_EQ(vx_cpu.pc, RESET_PC);
    EXPECT_EQ(vx_cpu.a[7], RESET_SP);
    EXPECT_EQ(vx_cpu.supervisor, 1);
    EXPECT_EQ(vx_cpu.int_mask, 7);
    EXPECT_EQ(vx_cpu.opcode, 0x4E75);
    EXPECT_EQ(vx.cart_vectors, 0);
    EXPECT_EQ(vx.irq_pending[2], 1);
    EXPECT_EQ(rc_irq_level, 3);
    EXPECT_EQ(vx.next_line, 241);
    EXPECT_EQ(line_time(vx.frame_base, 240), 0);
    EXPECT_EQ(vblank_done, 1);
    EXPECT_EQ(reload_done, 1);
    EXPECT_EQ(vx.timer_next, -1);
    EXPECT_EQ(vx.watchdog_deadline, 1622015);
}

TEST_F(Timing, FirstFrameRuns264LinesFromCycle34To202752) {
    put_stop(0x400, 0x2700);
    static std::vector<std::pair<uint32_t, int64_t>> steps;
    steps.clear();
    rc_trace = [](const CpuState& cpu) { steps.emplace_back(cpu.pc, cpu.cycles); };
    vx_run_frame();

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], std::make_pair(RESET_PC, int64_t{34}));
    EXPECT_EQ(vx_cpu.cycles, 202752);
    EXPECT_EQ(vx.frame_counter, 1u);
    EXPECT_EQ(anim_ticks, 1);

    // Lines 241..263 of the power-on frame, then 0..240 of the next; with
    // the 68000 stopped every line is processed exactly at its start.
    std::vector<std::pair<int, int64_t>> expected;
    for (int line = 241; line < 264; ++line) expected.emplace_back(line, line_time(-184320, line));
    for (int line = 0; line <= 240; ++line) expected.emplace_back(line, line_time(18432, line));
    std::vector<std::pair<int, int64_t>> seen;
    for (const LineStart& l : lines) seen.emplace_back(l.line, l.cycle);
    EXPECT_EQ(seen, expected);
}

TEST_F(Timing, VerticalBlankIsRaisedAfterTheFrameEndsAndTakenEarlyInTheNext) {
    put_stop(0x400, 0x2000);
    put_bios32(0x64, 0xC00500);  // level 1 autovector
    put_stop(0x500, 0x2700);
    bus_w16(0x3C000C, 1);  // acknowledge the reset level
    static std::vector<std::pair<uint32_t, int64_t>> steps;
    steps.clear();
    rc_trace = [](const CpuState& cpu) { steps.emplace_back(cpu.pc, cpu.cycles); };

    vx_run_frame();
    EXPECT_EQ(vx_cpu.cycles, 202752);
    EXPECT_EQ(vx.irq_pending[0], 0);
    // An acknowledge before the interrupt does not prevent it.
    bus_w16(0x3C000C, 4);

    steps.clear();
    vx_run_frame();
    EXPECT_EQ(irq_since[1], 202752 + 29);
    ASSERT_FALSE(steps.empty());
    // STOP samples 4 cycles before its end: taken at +33, then the
    // acknowledge of the autovector (E clock phase 5: 50 cycles).
    EXPECT_EQ(steps[0], std::make_pair(uint32_t{0xC00500}, int64_t{202752 + 33 + 50}));
    EXPECT_EQ(vx_pc_vblank, 0xC00404u);
    EXPECT_EQ(vx_cpu.a[7], RESET_SP - 6);
    EXPECT_EQ(bus_r16(RESET_SP - 6), 0x2000);
    EXPECT_EQ(m68k_read_memory_32(RESET_SP - 4), 0xC00404u);
    EXPECT_EQ(vx.frame_counter, 2u);
    EXPECT_EQ(vx_cpu.cycles, 2 * 202752);
}

// Runs the scheduler alone up to `until`, returning the times at which
// level 2 was raised (acknowledging it each time).
std::vector<int64_t> level2_raises(int64_t until) {
    std::vector<int64_t> raises;
    for (;;) {
        const int64_t g = vx_next_limit();
        if (g > until) break;
        vx_cpu.cycles = g;
        vx_sound_until(g);
        process_event(g);
        if (vx.irq_pending[1]) {
            raises.push_back(irq_since[2]);
            vx.irq_pending[1] = 0;
        }
    }
    return raises;
}

struct TimerCase {
    const char* name;
    uint16_t control;
    uint32_t reload;
    int64_t first;  // timer_next at the start, -1 for none
    int64_t until;
    std::vector<int64_t> raises;
    int64_t next_after;  // timer_next once `until` is reached
};

TEST_F(Timing, RasterTimerModes) {
    // Frame 2 starts at 18,432: its reload point is at 18,432 + 184,893
    // and a timer reloaded there fires 2R + 2 cycles later.
    const TimerCase cases[] = {
        {"one shot", 0x10, 100, 1000, 3000, {1000}, -1},
        {"repeat every 2R + 2", 0x90, 100, 1000, 2000, {1000, 1202, 1404, 1606, 1808}, 2010},
        {"repeat without interrupt", 0x80, 100, 1000, 2000, {}, 2010},
        {"reload value 0 repeats every 2", 0x90, 0, 1000, 1006, {1000, 1002, 1004, 1006}, 1008},
        {"reload at the frame's reload point", 0x50, 100, -1, 450000, {203527, 406279}, -1},
        {"reload point and repeat", 0xD0, 1000, -1, 210000, {205327, 207329, 209331}, 211333},
        {"reload point ignored without bit 6", 0x90, 100, -1, 450000, {}, -1},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        doubles::reset();
        vx_power_on();
        vx.timer_control = c.control;
        vx.timer_reload = c.reload;
        vx.timer_next = c.first;
        EXPECT_EQ(level2_raises(c.until), c.raises);
        EXPECT_EQ(vx.timer_next, c.next_after);
    }
}

TEST_F(Timing, RaisingAPendingLevelKeepsItsFirstRaiseTime) {
    vx.timer_control = 0x90;
    vx.timer_reload = 100;
    vx.timer_next = 1000;
    vx_catch_up(1500);
    EXPECT_EQ(vx.irq_pending[1], 1);
    EXPECT_EQ(irq_since[2], 1000);
    EXPECT_EQ(rc_irq_level, 3);  // the reset level is still pending
    bus_w16(0x3C000C, 1);
    EXPECT_EQ(rc_irq_level, 2);
}

TEST_F(Timing, CatchUpRunsTheSoundBoardToEachEventFirst) {
    sound_next_event = 1000;
    vx_catch_up(1535);
    EXPECT_EQ(sound_until, (std::vector<int64_t>{768, 1000}));
    ASSERT_EQ(lines.size(), 1u);
    vx_catch_up(1536);
    EXPECT_EQ(sound_until, (std::vector<int64_t>{768, 1000, 1536}));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(rc_exit, 0);
}

TEST_F(Timing, WatchdogResetsTheCpuSoundAndLatchesButNotTheFrameTiming) {
    put_stop(0x400, 0x2700);
    put_program32(4, 0x000400);  // the cartridge's vectors must not be used
    bus_w8(0x3A0013, 0);
    bus_w8(0x3A001D, 0);
    vx.ram[0x1234] = 0x5A;
    vx.timer_control = 0x90;
    vx.timer_reload = 0xFFFFFF;
    vx.timer_next = 1LL << 40;

    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 9; ++frame) vx_run_frame();
    const std::string message = testing::internal::GetCapturedStderr();

    // Deadline 1,622,015 (set at cycle 0): one cycle before frame 8 ends.
    EXPECT_EQ(message, "watchdog: machine reset (frame 7, PC C00404)\n");
    EXPECT_EQ(vx.watchdog_resets, 1u);
    EXPECT_EQ(sound_resets, 1);
    EXPECT_EQ(vx.last_reset_cycle, 1622015 - 2);
    EXPECT_EQ(vx.watchdog_deadline, 1622013 + 1622015);
    EXPECT_EQ(vx.cart_vectors, 0);
    EXPECT_EQ(vx.backup_unlocked, 0);
    EXPECT_EQ(vx.timer_control, 0);
    EXPECT_EQ(vx.timer_next, -1);
    EXPECT_EQ(vx.ram[0x1234], 0x5A);
    EXPECT_EQ(vx_cpu.pc, 0xC00404u);
    EXPECT_EQ(vx_cpu.a[7], RESET_SP);
    // Frames keep counting; lines now start one cycle earlier.
    EXPECT_EQ(vx.frame_counter, 9u);
    EXPECT_EQ(vx.line_offset, -1);
    EXPECT_EQ(vx_cpu.cycles, 9 * 202752 - 1);
}

TEST_F(Timing, WatchdogKickPostponesTheReset) {
    // The game kicks the watchdog once per frame from the vertical blank.
    put_stop(0x400, 0x2000);
    bus_w16(0x3C000C, 1);
    put_bios32(0x64, 0xC00500);
    FakeOp kick;
    kick.base = kick.used = 20;
    kick.action = [](CpuState&) {
        bus_w8(0x300001, 0);
        bus_w16(0x3C000C, 4);
    };
    define_op(0x13FC, kick);
    put_bios16(0x500, 0x13FC);
    put_bios16(0x502, 0x4E73);  // returns through the stand-in below
    FakeOp rte;
    rte.base = rte.used = 20;
    rte.action = [](CpuState& cpu) {
        const uint16_t sr = bus_r16(cpu.a[7]);
        cpu.pc = m68k_read_memory_32(cpu.a[7] + 2);
        cpu.a[7] += 6;
        cpu.int_mask = (sr >> 8) & 7;
    };
    define_op(0x4E73, rte);

    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 20; ++frame) vx_run_frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(vx.watchdog_resets, 0u);
}

TEST_F(Timing, IdleLinesCountLineStartsInsideTheDebugRange) {
    // A stopped 68000: the PC stays at 0xC00404 all frame.
    struct Case {
        int32_t enabled;
        uint32_t from, to;
        int32_t idle_lines;
    };
    const Case cases[] = {
        {1, 0xC00400, 0xC00500, 264},
        {1, 0xC00404, 0xC00405, 264},
        {1, 0xC00400, 0xC00404, 0},  // the end of the range is outside
        {0, 0xC00400, 0xC00500, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from << "-" << c.to << " enabled " << c.enabled);
        doubles::reset();
        define_common_ops();
        put_stop(0x400, 0x2700);
        vx_power_on();
        rc_exit = 0;
        vx_dbg.enabled = c.enabled;
        vx_dbg.pc_from = c.from;
        vx_dbg.pc_to = c.to;
        vx_dbg.idle_lines = -1;
        vx_dbg.idle_counting = 0;
        vx_run_frame();
        EXPECT_EQ(vx_dbg.idle_lines, c.idle_lines);
        EXPECT_EQ(vx_dbg.idle_counting, 0);
    }
    vx_dbg = VxDebug{};
}

struct CallCase {
    const char* name;
    std::vector<uint16_t> routine;
    int64_t max_steps;
    int expected;
};

TEST_F(Timing, Call68kRunsARoutineWithinItsStepLimit) {
    // 0x7001 records the registers the routine sees.
    static CpuState seen;
    FakeOp probe;
    probe.action = [](CpuState& cpu) { seen = cpu; };
    define_op(0x7001, probe);
    const CallCase cases[] = {
        {"returns after three steps", {0x7001, 0x4E71, 0x4E75}, 4, 1},
        {"needs exactly the limit: not returned", {0x7001, 0x4E71, 0x4E75}, 3, 0},
        {"no steps at all", {0x4E75}, 0, 0},
        {"pops more than its return address", {0x588F, 0x588F, 0x4E75}, 100, 0},
        {"stops", {0x4E72, 0x2000, 0x4E75}, 100, 0},
    };
    const uint32_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t a[8] = {0x101, 0x102, 0x103, 0x104, 0x105, 0x108000, 0x107, 0x10F000};
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.routine.size(); ++i) put_program16(0x1000 + 2 * i, c.routine[i]);
        vx_cpu.d[0] = 0xDEAD;
        const CpuState before = vx_cpu;
        rc_cycle_limit = 5555;
        rc_exit = 0;
        EXPECT_EQ(vx_call68k(0x1000, d, a, c.max_steps), c.expected);
        EXPECT_EQ(std::memcmp(&vx_cpu, &before, sizeof before), 0);
        EXPECT_EQ(rc_cycle_limit, 5555);
        // The return address pushed for the routine stays in RAM.
        EXPECT_EQ(m68k_read_memory_32(0x10F000 - 4), 0x000FFFFEu);
    }
    EXPECT_EQ(seen.d[7], 8u);
    EXPECT_EQ(seen.a[5], 0x108000u);
    EXPECT_EQ(seen.a[7], 0x10F000u - 4);
    EXPECT_EQ(seen.int_mask, 7);
}

TEST_F(Timing, Call68kTakesNoInterruptAndProcessesNoEvent) {
    vx_cpu.int_mask = 0;  // level 3 pending and admitted
    vx_cpu.cycles = 10000;  // past the first line event
    const uint32_t d[8] = {};
    const uint32_t a[8] = {0, 0, 0, 0, 0, 0, 0, 0x10F000};
    put_program16(0x1000, 0x4E75);
    EXPECT_EQ(vx_call68k(0x1000, d, a, 10), 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(vx_cpu.pc, RESET_PC);
}

}  // namespace

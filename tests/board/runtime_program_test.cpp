// The whole board running small 68000 programs of the tests' own (see
// programs/board_bios.s) on the interpreter core: frame timing with a busy
// program, interrupts taken at the real instructions' sampling points,
// timed writes, the watchdog, the raster timer programmed through the video
// chip, cycle charges and host calls.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/runtime.h"
#include "board/timing.h"
#include "files/romset.h"

namespace {

// Addresses in the test BIOS.
constexpr uint32_t IDLE = 0xC00112;
constexpr uint32_t VBLANK = 0xC00200;
constexpr uint32_t TIMER = 0xC00240;
constexpr uint32_t TIMED = 0xC00400;
constexpr uint32_t ADD_ROUTINE = 0xC00500;
constexpr uint32_t POP_ROUTINE = 0xC00520;
constexpr uint32_t TIMER_SETUP = 0xC00600;
constexpr uint32_t TIMER_LOOP = 0xC00618;

struct Step {
    uint32_t pc;
    int64_t cycles;
};
std::vector<Step> steps;
std::vector<int64_t> level2_raises;
uint32_t stacked_pc;

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(TARN_TEST_BINARY_DIR "/board_bios.bin", std::ios::binary);
        ASSERT_TRUE(in) << "test BIOS not built";
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        image.resize(128u << 10, 0xFF);
        vx_roms = RomSet{};
        vx_roms.bios = image;
        vx_roms.program.assign(5u << 20, 0);
        vx_roms.program_size = 5u << 20;
        rc_interpreter_only = 1;
        rc_interpreter_init();
    }
    static void TearDownTestSuite() { vx_roms_free(vx_roms); }

    void SetUp() override {
        steps.clear();
        level2_raises.clear();
        rc_trace = nullptr;
        cpu_turbo = 0;
        vx_power_on();
        rc_exit = 0;
        rc_cycle_limit = 0;
    }
    void TearDown() override { rc_trace = nullptr; }

    static void trace_steps(const CpuState& cpu) { steps.push_back({cpu.pc, cpu.cycles}); }
    // Records the raise time of level 2 and the interrupted PC each time the
    // timer handler starts.
    static void trace_timer(const CpuState& cpu) {
        steps.push_back({cpu.pc, cpu.cycles});
        if (cpu.pc == TIMER) {
            level2_raises.push_back(irq_since[2]);
            stacked_pc = m68k_read_memory_32(cpu.a[7] + 2);
        }
    }
    // Starts the 68000 at `pc` with the reset level acknowledged.
    static void start_at(uint32_t pc) {
        bus_w16(0x3C000C, 1);
        vx_cpu.pc = pc;
    }
};

TEST_F(Program, BusyProgramFrameTimingAndVerticalBlank) {
    rc_trace = trace_steps;
    vx_run_frame();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].pc, 0xC00100u);
    EXPECT_EQ(steps[0].cycles, 34);
    EXPECT_EQ(vx.frame_counter, 1u);
    EXPECT_GE(vx_cpu.cycles, 202752);
    EXPECT_LT(vx_cpu.cycles, 202752 + 10);  // within the idle loop's longest instruction

    steps.clear();
    vx_run_frame();
    EXPECT_EQ(irq_since[1], 202752 + 29);
    int64_t entry = -1;
    for (const Step& s : steps)
        if (s.pc == VBLANK) entry = s.cycles;
    // Taken at the end of the instruction that sampled it, plus the
    // autovector acknowledge (45 to 55 cycles).
    EXPECT_GE(entry, 202781 + 45);
    EXPECT_LE(entry, 202781 + 18 + 55);  // at worst after the next loop instruction
    EXPECT_TRUE(vx_pc_vblank == IDLE || vx_pc_vblank == IDLE + 2);

    rc_trace = nullptr;
    testing::internal::CaptureStderr();
    for (int frame = 2; frame < 20; ++frame) vx_run_frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bus_r16(0x100010), 19);  // one vertical blank per frame after the first
    EXPECT_EQ(vx.watchdog_resets, 0u);
    EXPECT_EQ(vx.frame_counter, 20u);
}

// The core reads ROM code in place. A BIOS replaced between frames (a new
// buffer, the old one freed) without a power-on is what the next frame
// runs: here the idle loop counts in D6 instead of D7.
TEST_F(Program, ReplacedRomIsRunFromTheNextFrame) {
    vx_run_frame();
    const std::vector<uint8_t> original = vx_roms.bios;
    std::vector<uint8_t> patched = original;
    patched[IDLE - 0xC00000 + 1] = 0x86;  // ADDQ.L #1,D6
    vx_roms.bios = std::move(patched);
    vx_roms.bios.shrink_to_fit();
    const uint32_t d7 = vx_cpu.d[7];
    vx_cpu.d[6] = 0;
    vx_run_frame();
    EXPECT_EQ(vx_cpu.d[7], d7);
    EXPECT_GT(vx_cpu.d[6], 1000u);
    vx_roms.bios = original;
}

TEST_F(Program, WatchdogResetsAGameThatStopsKickingAndItRecovers) {
    for (int frame = 0; frame < 3; ++frame) vx_run_frame();
    bus_w16(0x100020, 1);  // the handler stops kicking
    const int64_t deadline = vx.watchdog_deadline;
    ASSERT_GT(deadline, vx_cpu.cycles);

    testing::internal::CaptureStderr();
    for (int frame = 3; frame < 24; ++frame) vx_run_frame();
    const std::string message = testing::internal::GetCapturedStderr();

    unsigned long long frame = 0;
    unsigned pc = 0;
    ASSERT_EQ(std::sscanf(message.c_str(), "watchdog: machine reset (frame %llu, PC %06X)\n", &frame, &pc), 2)
        << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1);  // exactly one reset
    EXPECT_EQ(frame, static_cast<unsigned long long>((deadline - 1) / 202752));
    EXPECT_GE(pc, 0xC00100u);
    EXPECT_LT(pc, 0xC00300u);
    EXPECT_EQ(vx.watchdog_resets, 1u);
    EXPECT_EQ(vx.last_reset_cycle, deadline - 2);
    EXPECT_EQ(vx.line_offset, -1);
    EXPECT_EQ(vx.frame_counter, 24u);
}

struct TimedCase {
    uint32_t pc;
    int64_t write;  // cycles from the instruction's start to its last word write
};

TEST_F(Program, WatchdogKickIsDatedAtTheInstructionsLastWrite) {
    const TimedCase cases[] = {
        {TIMED, 24},         // MOVE.L #,abs.L: 28 cycles, last word 4 before the end
        {TIMED + 0x0A, 28},  // MOVEM.L D0-D1,abs.L: four words 4 cycles apart
        {TIMED + 0x12, 16},  // MOVE.W #,abs.L
        {TIMED + 0x1A, 28},  // CLR.L abs.L: its last word at the end
        {TIMED + 0x20, 16},  // MOVE.B #,abs.L to the odd address
    };
    start_at(TIMED);
    rc_cycle_limit = INT64_MAX;
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pc);
        ASSERT_EQ(vx_cpu.pc, c.pc);
        const int64_t start = vx_cpu.cycles;
        rc_step(vx_cpu);
        EXPECT_EQ(vx.watchdog_deadline, start + c.write + 1622011);
    }
}

struct SampleCase {
    const char* name;
    uint32_t block;
    bool from_end;  // the sampling point counts back from the end...
    int offset;     // ...or forward from the start by this many cycles
};

TEST_F(Program, InterruptWaitsForTheSamplingPointOfTheRealInstruction) {
    const SampleCase cases[] = {
        {"NOP", 0xC01000, false, 0},          {"MULU.W D1,D0", 0xC01100, false, 4},
        {"MOVE.W (A0),D1", 0xC01200, true, 4}, {"LSL.W #1,D0", 0xC01300, false, 4},
        {"DIVU.W D1,D0", 0xC01400, false, 0}, {"ADD.L (A0),D0", 0xC01500, true, 2},
        {"CMPI.L #1,D0", 0xC01600, true, 2},  {"EXG D0,D2", 0xC01700, true, 2},
        {"MOVE.L D0,D2", 0xC01800, false, 0}, {"CLR.L D0", 0xC01900, true, 2},
        {"TST.W abs.L", 0xC01A00, true, 4},
    };
    constexpr size_t FIRST = 4 + 2;  // after the block's set-up, the third instruction
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A dry run gives the instructions' own start times and addresses.
        vx_power_on();
        start_at(c.block);
        steps.clear();
        rc_trace = trace_steps;
        rc_cycle_limit = 0;
        for (int i = 0; i < 10; ++i) rc_step(vx_cpu);
        ASSERT_EQ(steps.size(), 10u);
        const std::vector<Step> dry = steps;
        const Step insn = dry[FIRST];
        const int64_t end = dry[FIRST + 1].cycles;
        const int64_t sample = c.from_end ? end - c.offset : insn.cycles + c.offset;

        for (int late = 0; late <= 1; ++late) {
            SCOPED_TRACE(late ? "raised a cycle after the sampling point" : "raised at the sampling point");
            vx_power_on();
            start_at(c.block);
            steps.clear();
            level2_raises.clear();
            rc_trace = trace_timer;
            rc_cycle_limit = 0;
            vx.timer_control = 0x10;
            vx.timer_next = sample + late;
            for (int i = 0; i < 12 && level2_raises.empty(); ++i) rc_step(vx_cpu);
            ASSERT_EQ(level2_raises.size(), 1u);
            EXPECT_EQ(stacked_pc, late ? dry[FIRST + 2].pc : dry[FIRST + 1].pc);
        }
    }
}

struct ChargeCase {
    const char* name;
    uint32_t pc;
    uint32_t d0, d1;
    int64_t cycles;
};

TEST_F(Program, MultiplyAndDivideAreChargedTheHardwaresCycles) {
    const ChargeCase cases[] = {
        {"DIVU.W overflow", 0xC00700, 0x00100000, 1, 10},
        {"DIVU.W by zero: the exception's own count", 0xC00700, 1234, 0, 38},
        {"DIVS.W overflow", 0xC00710, 0x00100000, 1, 16},
        {"DIVS.W overflow, negative dividend", 0xC00710, 0xFFF00000, 1, 18},
        {"MULS.W by 0", 0xC00720, 1234, 0, 38},
        {"MULS.W by 1", 0xC00720, 1234, 1, 42},
        {"MULU.W by 0xFFFF", 0xC00730, 1234, 0xFFFF, 70},
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx_power_on();
        start_at(c.pc);
        vx_cpu.d[0] = c.d0;
        vx_cpu.d[1] = c.d1;
        rc_cycle_limit = INT64_MAX;
        const int64_t start = vx_cpu.cycles;
        rc_step(vx_cpu);
        EXPECT_EQ(vx_cpu.cycles - start, c.cycles);
    }
}

struct TimerCase {
    const char* name;
    uint16_t control;
    uint32_t reload;
    int frames;
    // Expected raise times: `after_write` ones every 2R + 2 cycles from the
    // reload write, then those at the frames' reload points.
    int after_write;
    int at_reload_points;
    int64_t first_entry_after;  // the handler first starts after this cycle
};

TEST_F(Program, RasterTimerProgrammedThroughTheVideoChip) {
    const TimerCase cases[] = {
        {"reload on write, repeat", 0xB0, 499, 1, 5, 0, 0},
        {"reload on write, once", 0x30, 499, 1, 1, 0, 0},
        // Frames 2 and 3 start at 18,432 + n * 202,752; the timer starts 2
        // cycles after their reload point (line 240 + 573).
        {"reload at the frame's reload point", 0x50, 99, 3, 0, 2, 0},
        {"no reload source", 0x90, 99, 2, 0, 0, 0},
        // Due before the scheduler's next event (the start of line 241,
        // cycle 768): it is still taken at its own time.
        {"programmed to fire before the next event", 0x30, 99, 1, 1, 0, 0},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx_power_on();
        start_at(TIMER_SETUP);
        vx_cpu.d[0] = c.control;
        vx_cpu.d[1] = c.reload;
        steps.clear();
        level2_raises.clear();
        rc_trace = trace_timer;
        for (int frame = 0; frame < c.frames; ++frame) vx_run_frame();

        // The reload write ends where the loop's first instruction starts.
        int64_t written = -1, first_entry = -1;
        for (const Step& s : steps) {
            if (s.pc == TIMER_LOOP && written < 0) written = s.cycles;
            if (s.pc == TIMER && first_entry < 0) first_entry = s.cycles;
        }
        ASSERT_GE(written, 0);
        const int64_t period = 2 * static_cast<int64_t>(c.reload) + 2;
        std::vector<int64_t> expected;
        for (int i = 0; i < c.after_write; ++i) expected.push_back(written + period * (i + 1));
        for (int i = 0; i < c.at_reload_points; ++i) expected.push_back(18432 + i * 202752 + 184895 + 2 * c.reload);
        std::vector<int64_t> seen(level2_raises.begin(),
                                  level2_raises.begin() + std::min(level2_raises.size(), expected.size()));
        EXPECT_EQ(seen, expected);
        if (c.control != 0xB0) {
            EXPECT_EQ(level2_raises.size(), expected.size());
        }
        if (!expected.empty()) {
            EXPECT_GT(first_entry, c.first_entry_after);
            // The handler starts once the instruction under way ends and the
            // acknowledge is over: well within 100 cycles of the raise.
            EXPECT_GT(first_entry, expected.front());
            EXPECT_LT(first_entry, expected.front() + 100);
        }
    }
}

struct CallCase {
    const char* name;
    uint32_t routine;
    int64_t max_steps;
    int expected;
};

TEST_F(Program, HostCallsRunGameRoutines) {
    const CallCase cases[] = {
        {"returns within the limit", ADD_ROUTINE, 100, 1},
        {"four instructions need five checks", ADD_ROUTINE, 4, 0},
        {"exactly enough", ADD_ROUTINE, 5, 1},
        {"pops its own return address", POP_ROUTINE, 100, 0},
    };
    for (int frame = 0; frame < 2; ++frame) vx_run_frame();
    const uint32_t d[8] = {5, 7, 0, 0, 0, 0, 0, 0};
    const uint32_t a[8] = {0, 0, 0, 0, 0, 0, 0, 0x10E000};
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        bus_w16(0x100040, 0);
        bus_w16(0x100042, 0);
        const CpuState before = vx_cpu;
        const BoardInputs inputs = vx.inputs;
        EXPECT_EQ(vx_call68k(c.routine, d, a, c.max_steps), c.expected);
        EXPECT_EQ(std::memcmp(&vx_cpu, &before, sizeof before), 0);
        EXPECT_EQ(std::memcmp(&vx.inputs, &inputs, sizeof inputs), 0);
        if (c.routine == ADD_ROUTINE && c.max_steps >= 4) {
            EXPECT_EQ(m68k_read_memory_32(0x100040), 12u);
        }
    }
    // The board carries on as if nothing had happened.
    vx_run_frame();
    EXPECT_EQ(vx.frame_counter, 3u);
}

// A host call made right after the ROM set was replaced runs the new code:
// here the routine adds D1 to itself instead of to D0.
TEST_F(Program, HostCallRunsAReplacedRom) {
    vx_run_frame();
    const std::vector<uint8_t> original = vx_roms.bios;
    std::vector<uint8_t> patched = original;
    patched[ADD_ROUTINE - 0xC00000 + 1] = 0x01;  // MOVE.L D1,D2
    vx_roms.bios = std::move(patched);
    vx_roms.bios.shrink_to_fit();
    const uint32_t d[8] = {5, 7, 0, 0, 0, 0, 0, 0};
    const uint32_t a[8] = {0, 0, 0, 0, 0, 0, 0, 0x10E000};
    EXPECT_EQ(vx_call68k(ADD_ROUTINE, d, a, 100), 1);
    EXPECT_EQ(m68k_read_memory_32(0x100040), 14u);
    vx_roms.bios = original;
}

}  // namespace

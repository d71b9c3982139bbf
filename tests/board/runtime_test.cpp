// The execution runtime: cycle charges, interrupt sampling inside the last
// instruction, interrupt entry, the translated-function registry and
// subroutine calls.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/runtime.h"
#include "board/timing.h"
#include "board_doubles.h"

using namespace doubles;

namespace {

class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        doubles::reset();
        define_common_ops();
        vx_power_on();
        bus_w16(0x3C000C, 1);  // the reset level is acknowledged
        rc_cycle_limit = 0;
        rc_exit = 0;
    }
    void TearDown() override {
        cpu_turbo = 0;
        rc_trace = nullptr;
        rc_interpreter_only = 0;
    }
};

struct ChargeCase {
    int base, used, k, turbo;
    int64_t during;  // cycles charged when the instruction's accesses happen
    int64_t total;
};

TEST_F(Runtime, InstructionChargeIsBasePlusCorrectionThenTheCoresOwnCount) {
    const ChargeCase cases[] = {
        {4, 4, 0, 0, 4, 4},
        {8, 9, 0, 1, 4, 4},       // (8 >> 1) + (9 >> 1) - (8 >> 1)
        {38, 42, 4, 0, 42, 46},   // MULS: core count 42 plus the correction
        {140, 140, -130, 0, 10, 10},
        {8, 8, 0, 2, 2, 2},
        {10, 14, 2, 1, 6, 8},
        {4, 40, 0, 0, 4, 40},     // an exception the core adds on its own
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << "/" << c.used << "/" << c.k << " turbo " << c.turbo);
        static int64_t during;
        FakeOp op;
        op.base = c.base;
        op.used = c.used;
        op.k = c.k;
        op.action = [](CpuState& cpu) { during = cpu.cycles - cpu.insn_start; };
        define_op(0xD234, op);
        put_bios16(0x400, 0xD234);
        vx_cpu.pc = 0xC00400;
        cpu_turbo = c.turbo;
        rc_cycle_limit = INT64_MAX;
        const int64_t start = vx_cpu.cycles;
        rc_step(vx_cpu);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(vx_cpu.cycles - start, c.total);
        EXPECT_EQ(vx_cpu.insn_start, start);
        EXPECT_EQ(vx_cpu.opcode, 0xD234);
    }
}

TEST_F(Runtime, StepMirrorsA7IntoTheCurrentModesStackPointer) {
    // After a step and after an interrupt entry, the field of the current
    // mode's stack pointer holds A7; the other one is left alone.
    FakeOp op;
    op.action = [](CpuState& cpu) { cpu.a[7] -= 4; };
    define_op(0xD234, op);
    put_bios16(0x400, 0xD234);
    rc_cycle_limit = INT64_MAX;
    for (uint8_t supervisor : {1, 0}) {
        SCOPED_TRACE(supervisor ? "supervisor" : "user");
        vx_cpu.pc = 0xC00400;
        vx_cpu.supervisor = supervisor;
        vx_cpu.a[7] = 0x10E000;
        vx_cpu.usp = 0x111111;
        vx_cpu.ssp = 0x222222;
        rc_step(vx_cpu);
        EXPECT_EQ(supervisor ? vx_cpu.ssp : vx_cpu.usp, 0x10DFFCu);
        EXPECT_EQ(supervisor ? vx_cpu.usp : vx_cpu.ssp, supervisor ? 0x111111u : 0x222222u);
    }
    put_bios32(0x64, 0xC00600);
    vx_cpu.supervisor = 1;
    vx_cpu.int_mask = 0;
    vx_cpu.a[7] = 0x10F000;
    vx.irq_pending[0] = 1;
    irq_since[1] = 0;
    vx_irq_update();
    rc_event(vx_cpu);
    EXPECT_EQ(vx_cpu.a[7], 0x10F000u - 6);
    EXPECT_EQ(vx_cpu.ssp, vx_cpu.a[7]);
}

TEST_F(Runtime, StepClearsTheHighBitsOfThePcBeforeTracingAndFetching) {
    static uint32_t traced;
    rc_trace = [](const CpuState& cpu) { traced = cpu.pc; };
    vx_cpu.pc = 0xAB000000 | 0xC00400;
    rc_cycle_limit = INT64_MAX;
    rc_step(vx_cpu);
    EXPECT_EQ(traced, 0xC00400u);
    EXPECT_EQ(vx_cpu.pc, 0xC00402u);
}

// The usual step leaves bits 24-31 of the pc as the instruction set them
// (a jump through a register with a high byte); they are cleared before an
// interrupt stacks the pc.
TEST_F(Runtime, HighPcBitsLeftByAStepAreClearedBeforeAnInterruptStacksThePc) {
    // A 16-cycle instruction that samples at 12 (TST.W abs.L's timing)
    // stands in for the jump.
    FakeOp jump;
    jump.base = jump.used = 16;
    jump.action = [](CpuState& cpu) { cpu.pc = 0xAB000000 | 0xC00500; };
    define_op(0x4A79, jump);
    put_bios16(0x400, 0x4E71);
    put_bios16(0x402, 0x4A79);
    for (uint32_t i = 0; i < 8; ++i) put_bios16(0x500 + 2 * i, 0x4E71);
    put_bios32(0x68, 0xC00800);
    put_bios16(0x800, 0x4E72);
    put_bios16(0x802, 0x2700);
    vx_cpu.pc = 0xC00400;
    vx_cpu.int_mask = 0;
    vx.timer_control = 0x10;
    vx.timer_next = vx_cpu.cycles + 8;  // raised before the jump samples
    rc_step(vx_cpu);                    // the NOP, after the due events
    rc_step(vx_cpu);                    // the jump, on the usual path
    ASSERT_EQ(vx_cpu.pc, 0xABC00500u);
    for (int i = 0; i < 8 && !vx_cpu.stopped; ++i) rc_step(vx_cpu);
    ASSERT_EQ(vx_cpu.pc, 0xC00804u) << "the level-2 handler ran";
    EXPECT_EQ(m68k_read_memory_32(vx_cpu.a[7] + 2), 0xC00500u);
}

struct SampleCase {
    const char* name;
    uint16_t opcode;
    int cycles;
    int sample;  // the sampling point, cycles after the instruction's start
};

// Runs instructions of one kind from 0xC00400 with a level-2 interrupt
// raised `raise` cycles after the start of the third one, and returns
// after how many instructions the interrupt was taken.
int instructions_before_interrupt(uint16_t opcode, int cycles, int raise) {
    doubles::reset();
    define_common_ops();
    FakeOp op;
    op.base = op.used = cycles;
    define_op(opcode, op);
    for (uint32_t i = 0; i < 16; ++i) put_bios16(0x400 + 2 * i, opcode);
    put_bios32(0x68, 0xC00800);
    put_bios16(0x800, 0x4E72);
    put_bios16(0x802, 0x2700);
    vx_power_on();
    bus_w16(0x3C000C, 1);
    vx_cpu.int_mask = 0;
    vx.timer_control = 0x10;
    vx.timer_next = 34 + 2 * cycles + raise;
    rc_cycle_limit = 0;
    rc_exit = 0;
    for (int i = 0; i < 20 && !vx_cpu.stopped; ++i) rc_step(vx_cpu);
    if (vx_cpu.pc != 0xC00804) return -1;  // the handler's STOP did not run
    return static_cast<int>((m68k_read_memory_32(vx_cpu.a[7] + 2) - 0xC00400) / 2);
}

TEST_F(Runtime, InterruptIsTakenAfterTheInstructionThatSampledIt) {
    const SampleCase cases[] = {
        {"NOP", 0x4E71, 4, 0},
        {"4-cycle instruction sampling at E - 4", 0x4A79, 4, 0},
        {"TST.W abs.L", 0x4A79, 16, 12},
        {"MOVE.W D0,D1", 0x3200, 4, 0},
        {"MOVE.L D0,A1", 0x2240, 4, 0},
        {"MOVE.W (A0),D1", 0x3210, 8, 4},
        {"MOVE.B D0,D1", 0x1200, 4, 0},
        {"MOVEQ", 0x7001, 4, 0},
        {"MULU.W D1,D0", 0xC0C1, 40, 4},
        {"MULS.W (A0),D0", 0xC1D0, 44, 8},
        {"MULU.W abs.L,D0", 0xC0F9, 52, 16},
        {"DIVU.W D1,D0", 0x80C1, 100, 0},
        {"DIVS.W d16(A0),D0", 0x81E8, 170, 8},
        {"LEA d8(A0,D0),A1", 0x43F0, 12, 6},
        {"LSL.W #1,D0", 0xE348, 8, 4},
        {"ASL.W (A0)", 0xE1D0, 12, 8},
        {"BNE.S not taken (8 cycles)", 0x6602, 8, 0},
        {"BRA.S taken (10 cycles)", 0x6002, 10, 6},
        {"BSR.S", 0x6102, 18, 14},
        {"SNE D0 true (6 cycles)", 0x56C0, 6, 4},
        {"SNE D0 false (4 cycles)", 0x56C0, 4, 0},
        {"ADDQ.W #1,D0", 0x5240, 4, 0},
        {"ADDQ.L #1,D0", 0x5280, 8, 4},
        {"CMPI.L #,D0", 0x0C80, 14, 12},
        {"BTST #n,D0", 0x0800, 10, 8},
        {"BSET #n,D0", 0x08C0, 12, 8},
        {"BCHG D1,D0", 0x0340, 8, 4},
        {"CLR.L D0", 0x4280, 6, 4},
        {"CLR.W D0", 0x4240, 4, 0},
        {"EXT.W D0", 0x4880, 4, 0},
        {"SWAP D0", 0x4840, 4, 0},
        {"EXG D0,D1", 0xC141, 6, 4},
        {"CMP.L D1,D0", 0xB081, 6, 4},
        {"ADD.L D1,D0", 0xD081, 8, 4},
        {"ADD.L (A0),D0", 0xD090, 14, 12},
        {"ADD.L #,D0", 0xD0BC, 16, 12},
        {"CMP.L #,D0", 0xB0BC, 14, 12},
        {"ADDA.W (A0),A1", 0xD2D0, 12, 8},
        {"ADDA.L (A0),A1", 0xD3D0, 14, 12},
        {"ADDA.L #,A1", 0xD3FC, 16, 12},
        {"ADDA.L D0,A1", 0xD3C0, 8, 4},
        {"CMPA.W D0,A1", 0xB2C0, 6, 4},
        {"EOR.W D1,D0", 0xB340, 4, 0},
        {"ADDX.W D1,D0", 0xD141, 4, 0},
        {"ABCD D1,D0", 0xC101, 6, 4},
        {"line A", 0xA000, 34, 30},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised at the sampling point: taken after the third instruction;
        // one cycle later: after the fourth.
        EXPECT_EQ(instructions_before_interrupt(c.opcode, c.cycles, c.sample), 3);
        EXPECT_EQ(instructions_before_interrupt(c.opcode, c.cycles, c.sample + 1), 4);
    }
}

TEST_F(Runtime, InterruptEntryFromUserModeSwitchesStacks) {
    put_bios32(0x64, 0xC00600);
    vx_cpu.supervisor = 0;
    vx_cpu.trace = 1;
    vx_cpu.int_mask = 0;
    vx_cpu.flag_x = vx_cpu.flag_c = 1;
    vx_cpu.a[7] = 0x10E000;
    vx_cpu.ssp = 0x10F300;
    vx_cpu.pc = 0x001234;
    vx_cpu.stopped = 1;
    vx_cpu.cycles = 100;
    vx_cpu.insn_start = 96;
    vx_cpu.opcode = 0x4E71;
    vx.irq_pending[0] = 1;
    irq_since[1] = 50;
    vx_irq_update();
    rc_event(vx_cpu);
    EXPECT_EQ(vx_cpu.usp, 0x10E000u);
    EXPECT_EQ(vx_cpu.a[7], 0x10F300u - 6);
    EXPECT_EQ(bus_r16(0x10F300 - 6), 0x8011);  // T, mask 0, X, C
    EXPECT_EQ(m68k_read_memory_32(0x10F300 - 4), 0x001234u);
    EXPECT_EQ(vx_cpu.supervisor, 1);
    EXPECT_EQ(vx_cpu.trace, 0);
    EXPECT_EQ(vx_cpu.int_mask, 1);
    EXPECT_EQ(vx_cpu.stopped, 0);
    EXPECT_EQ(vx_cpu.pc, 0xC00600u);
    EXPECT_EQ(vx_cpu.opcode, 0x4E75);
    EXPECT_EQ(vx_cpu.insn_start, 100);
    EXPECT_EQ(vx_pc_vblank, 0x001234u);
}

TEST_F(Runtime, InterruptAcknowledgeWaitsForTheEClock) {
    struct Case {
        int64_t cycles, last_reset;
        int turbo;
        int64_t added;
    };
    const Case cases[] = {
        {100, 0, 0, 55}, {103, 0, 0, 52}, {106, 0, 0, 49}, {107, 0, 0, 58},
        {109, 0, 0, 56}, {105, 2, 0, 52}, {100, 0, 1, 27}, {107, 0, 2, 14},
    };
    put_bios32(0x68, 0xC00600);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cycles << " reset " << c.last_reset << " turbo " << c.turbo);
        vx_cpu.int_mask = 0;
        vx_cpu.supervisor = 1;
        vx_cpu.a[7] = 0x10F300;
        vx_cpu.cycles = c.cycles;
        vx_cpu.insn_start = c.cycles;
        vx_cpu.opcode = 0x4E71;
        vx.last_reset_cycle = c.last_reset;
        cpu_turbo = c.turbo;
        vx.irq_pending[1] = 1;
        irq_since[2] = 0;
        vx_irq_update();
        rc_event(vx_cpu);
        EXPECT_EQ(vx_cpu.int_mask, 2);
        EXPECT_EQ(vx_cpu.cycles - c.cycles, c.added);
    }
}

TEST_F(Runtime, HigherLevelWinsAndMaskedLevelsWait) {
    put_bios32(0x64, 0xC00610);
    put_bios32(0x68, 0xC00620);
    put_bios32(0x6C, 0xC00630);
    struct Case {
        uint8_t mask;
        bool l1, l2, l3;
        int64_t since3;  // raise time of level 3
        uint32_t pc;     // where execution continues (0x001000 = not taken)
    };
    const Case cases[] = {
        {0, true, true, false, 0, 0xC00620},
        {1, true, false, false, 0, 0x001000},
        {2, false, true, true, 0, 0xC00630},
        {2, true, true, true, 200, 0x001000},  // level 3 raised after the sampling point
        {0, true, false, true, 200, 0xC00610},
        {3, false, false, true, 0, 0x001000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int{c.mask} << " since3 " << c.since3);
        vx_cpu.pc = 0x001000;
        vx_cpu.int_mask = c.mask;
        vx_cpu.a[7] = 0x10F300;
        vx_cpu.cycles = 100;
        vx_cpu.insn_start = 100;
        vx_cpu.opcode = 0x4E71;
        vx.irq_pending[0] = c.l1;
        vx.irq_pending[1] = c.l2;
        vx.irq_pending[2] = c.l3;
        irq_since[1] = irq_since[2] = 0;
        irq_since[3] = c.since3;
        vx_irq_update();
        const int64_t limit = rc_event(vx_cpu);
        EXPECT_EQ(vx_cpu.pc, c.pc);
        EXPECT_EQ(limit, rc_cycle_limit);
        if (c.pc == 0x001000 && c.since3 == 200 && c.mask < 3) {
            // Waiting for its sampling point keeps the limit at its raise time.
            EXPECT_EQ(rc_cycle_limit, 200);
        }
    }
}

TEST_F(Runtime, StoppedCpuWakesAtTheSamplingPointAfterTheRaise) {
    put_bios32(0x68, 0xC00600);
    put_bios16(0x400, 0x4E72);
    put_bios16(0x402, 0x2000);
    vx.timer_control = 0x10;
    vx.timer_next = 500;
    rc_step(vx_cpu);  // STOP
    ASSERT_EQ(vx_cpu.stopped, 1);
    rc_step(vx_cpu);  // jumps to the next limit
    EXPECT_EQ(vx_cpu.cycles, 500);
    rc_event(vx_cpu);  // raise at 500, sampled 4 cycles before STOP's end: 504
    EXPECT_EQ(vx_cpu.pc, 0xC00600u);
    EXPECT_EQ(vx_cpu.insn_start, 504);
    EXPECT_EQ(vx_cpu.stopped, 0);
}

TEST_F(Runtime, RegistryCoversTheFixedProgramAndTheBios) {
    auto f = [](CpuState&) {};
    struct Case {
        uint32_t address;
        int index;            // returned by rc_register
        uint32_t lookup;      // address looked up afterwards
        bool found;
    };
    const Case cases[] = {
        {0x000400, 0x200, 0x000400, true},
        {0x0FFFFF, 0x7FFFF, 0x0FFFFF, false},  // odd: never looked up
        {0x0FFFFF, 0x7FFFF, 0x0FFFFE, true},
        {0xC00000, 0, 0xC00000, true},
        {0xC1FFFE, 0xFFFF, 0xC1FFFE, true},
        {0xFFC00010, 8, 0xC00010, true},  // masked to 24 bits
        {0xC20000, 0xC20000, 0xC20000, false},
        {0x100000, 0x100000, 0x100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(rc_register(c.address, f), c.index);
        EXPECT_EQ(rc_lookup(c.lookup) != nullptr, c.found);
        rc_register(c.address, nullptr);
    }
}

TEST_F(Runtime, RegisteredFunctionRunsInsteadOfTheInterpreter) {
    static int calls;
    calls = 0;
    rc_register(0xC00400, [](CpuState& cpu) {
        ++calls;
        cpu.pc = 0xC00410;
        cpu.cycles += 100;
    });
    const uint64_t recompiled = rc_recompiled_steps;
    const uint64_t interpreted = rc_interpreted_steps;
    rc_cycle_limit = INT64_MAX;
    rc_step(vx_cpu);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vx_cpu.pc, 0xC00410u);
    EXPECT_EQ(rc_recompiled_steps - recompiled, 1u);

    rc_interpreter_only = 1;
    vx_cpu.pc = 0xC00400;
    rc_step(vx_cpu);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vx_cpu.pc, 0xC00402u);
    EXPECT_EQ(rc_interpreted_steps - interpreted, 1u);
    rc_register(0xC00400, nullptr);
}

TEST_F(Runtime, RegisteredFunctionIsNotCalledAtTheCycleLimit) {
    static int calls;
    calls = 0;
    rc_register(0xC00400, [](CpuState&) { ++calls; });
    // An admitted interrupt waiting for its sampling point keeps the limit
    // at or below the cycle counter: such steps are interpreted.
    vx_cpu.int_mask = 0;
    vx.timer_control = 0x10;
    vx.timer_next = 40;
    vx_cpu.cycles = 40;
    vx_cpu.insn_start = 30;
    vx_cpu.opcode = 0x4A79;  // samples at 36: too early for a raise at 40
    rc_cycle_limit = 0;
    rc_step(vx_cpu);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(vx_cpu.pc, 0xC00402u);
    rc_register(0xC00400, nullptr);
}

struct CallCase {
    const char* name;
    std::vector<uint16_t> callee;
    int expected;
    uint16_t return_high = 0x00C0;  // the high word of the stacked return address
};

TEST_F(Runtime, CallReturnsWhetherTheSubroutineCameBack) {
    const CallCase cases[] = {
        {"plain return", {0x4E71, 0x4E75}, 1},
        {"pops more than its return address", {0x588F, 0x4E75}, 0},
        {"returns through an address with bits 24-31 set", {0x4E71, 0x4E75}, 1, 0xABC0},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.callee.size(); ++i) put_bios16(0x700 + 2 * i, c.callee[i]);
        vx_cpu.a[7] = 0x10F000 - 4;
        bus_w16(0x10F000 - 4, c.return_high);
        bus_w16(0x10F000 - 2, 0x0410);
        rc_cycle_limit = INT64_MAX;
        EXPECT_EQ(rc_call(vx_cpu, 0xC00700, 0xC00410), c.expected);
        if (c.expected) {
            EXPECT_EQ(vx_cpu.pc, 0xC00410u);
        }
    }
}

TEST_F(Runtime, CallStopsWhenTheFrameEnds) {
    vx_cpu.a[7] = 0x10F000 - 4;
    rc_exit = 1;
    EXPECT_EQ(rc_call(vx_cpu, 0xC00700, 0xC00410), 0);
    rc_exit = 0;
}

}  // namespace

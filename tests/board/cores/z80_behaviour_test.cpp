// Behaviour of the Z80 core that single-instruction vectors do not show:
// interrupt responses in the three modes, the NMI edge, the EI delay, HALT,
// RETN/RETI and reset. The programs come from z80_programs.s.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/cores/z80.h"

namespace {

constexpr uint16_t LOOP = 0x0200;
constexpr uint16_t STACK = 0xF000;

// A flat 64 KiB memory, I/O reads as 0xFF, and the interrupt lines.
struct Rig {
    Z80 cpu{};
    uint64_t pins = 0;
    std::array<uint8_t, 65536> mem{};
    bool int_line = false;
    bool nmi_line = false;
    uint8_t ack_byte = 0xFF;  // what the interrupting device puts on the bus
    std::vector<uint64_t> acks;  // pins of every acknowledge cycle

    Rig() {
        std::FILE* f = std::fopen(TARN_TEST_BINARY_DIR "/z80_programs.bin", "rb");
        if (f) {
            size_t n = std::fread(mem.data(), 1, mem.size(), f);
            std::fclose(f);
            loaded = n > 0x1234;
        }
        pins = z80_init(cpu);
        cpu.sp = STACK;
    }
    bool loaded = false;

    void tick() {
        uint64_t in = pins & ~(Z80_INT | Z80_NMI);
        if (int_line) in |= Z80_INT;
        if (nmi_line) in |= Z80_NMI;
        pins = z80_tick(cpu, in);
        const uint16_t a = z80_addr(pins);
        if ((pins & Z80_MREQ) && (pins & Z80_RD)) {
            pins = z80_set_data(pins, mem[a]);
        } else if ((pins & Z80_MREQ) && (pins & Z80_WR)) {
            mem[a] = z80_data(pins);
        } else if ((pins & Z80_IORQ) && (pins & Z80_M1)) {
            acks.push_back(pins);
            pins = z80_set_data(pins, ack_byte);
        } else if ((pins & Z80_IORQ) && (pins & Z80_RD)) {
            pins = z80_set_data(pins, 0xFF);
        }
    }

    // Ticks up to the next instruction boundary; returns the clock cycles.
    int step() {
        int n = 0;
        do {
            tick();
            ++n;
        } while (!z80_opdone(cpu) && n < 1000);
        return n;
    }

    bool responding() const { return cpu.step == Z80_STEP_INT || cpu.step == Z80_STEP_NMI; }

    // Runs instructions until an interrupt response is about to start.
    bool run_to_response(int max_instructions = 64) {
        for (int i = 0; i < max_instructions; ++i) {
            step();
            if (responding()) return true;
        }
        return false;
    }

    void start(uint16_t pc, bool iff) {
        cpu.pc = pc;
        z80_set_iff(cpu, iff, iff);
    }

    uint16_t stacked() const { return static_cast<uint16_t>(mem[cpu.sp] | (mem[cpu.sp + 1] << 8)); }
};

TEST(Z80Interrupts, ResponseInEachMode) {
    struct Case {
        const char* name;
        uint8_t im, bus, i;
        uint16_t handler;
        int cycles;
    };
    const Case cases[] = {
        {"IM 0 runs RST 38h from the bus", 0, 0xFF, 0x00, 0x0038, 13},
        {"IM 0 runs RST 08h from the bus", 0, 0xCF, 0x00, 0x0008, 13},
        {"IM 1 ignores the bus", 1, 0x00, 0x00, 0x0038, 13},
        {"IM 2 jumps through the table at I:bus", 2, 0x34, 0x12, 0x0300, 19},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(LOOP, true);
        r.cpu.im = k.im;
        r.cpu.i = k.i;
        r.ack_byte = k.bus;
        r.int_line = true;
        ASSERT_TRUE(r.run_to_response());
        EXPECT_EQ(r.cpu.step, Z80_STEP_INT);
        const uint16_t ret = r.cpu.pc;
        EXPECT_EQ(r.step(), k.cycles);
        EXPECT_EQ(r.cpu.pc, k.handler);
        EXPECT_EQ(r.cpu.wz, k.handler);
        EXPECT_EQ(r.cpu.sp, STACK - 2);
        EXPECT_EQ(r.stacked(), ret);
        EXPECT_FALSE(z80_iff1(r.cpu));
        EXPECT_FALSE(z80_iff2(r.cpu));
        ASSERT_EQ(r.acks.size(), 1u);
        EXPECT_EQ(z80_addr(r.acks[0]), ret);
        EXPECT_EQ(r.acks[0] & (Z80_MREQ | Z80_RD | Z80_WR), 0u);
    }
}

TEST(Z80Interrupts, IntIsALevelSampledAtTheEndOfAnInstruction) {
    struct Case {
        const char* name;
        bool iff;
        int high_ticks;  // INT high for the first ticks of each 4-cycle NOP
        bool taken;
    };
    const Case cases[] = {
        {"masked by DI", false, 4, false},
        {"released before the last cycle", true, 3, false},
        {"held through the last cycle", true, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(LOOP, k.iff);
        bool taken = false;
        for (int instr = 0; instr < 40 && !taken; ++instr) {
            if (r.cpu.pc != LOOP) {  // only the NOP of the loop sees INT
                r.int_line = false;
                r.step();
                continue;
            }
            for (int t = 0; t < 4; ++t) {
                r.int_line = t < k.high_ticks;
                r.tick();
            }
            ASSERT_TRUE(z80_opdone(r.cpu));
            taken = r.cpu.step == Z80_STEP_INT;
        }
        EXPECT_EQ(taken, k.taken);
    }
}

TEST(Z80Interrupts, EiDelaysAcceptanceByOneInstruction) {
    struct Case {
        const char* name;
        uint16_t start, ret;
    };
    const Case cases[] = {
        {"single EI", 0x0100, 0x0106},
        {"chain of EIs", 0x0120, 0x0124},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(k.start, false);
        r.cpu.im = 1;
        r.int_line = true;
        ASSERT_TRUE(r.run_to_response());
        EXPECT_EQ(r.cpu.pc, k.ret);
    }
}

TEST(Z80Interrupts, NoAcceptanceBetweenPrefixAndOpcode) {
    Rig r;
    ASSERT_TRUE(r.loaded);
    r.start(0x0180, true);
    r.cpu.im = 1;
    r.int_line = true;
    EXPECT_EQ(r.step(), 14);  // DD 21 nn nn as one instruction
    EXPECT_EQ(r.cpu.ix, 0x1234);
    EXPECT_EQ(r.cpu.pc, 0x0184);
    EXPECT_EQ(r.cpu.step, Z80_STEP_INT);
}

TEST(Z80Interrupts, LdAIReportsIff2ClearedWhenInterrupted) {
    for (bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "not interrupted");
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(0x0160, true);
        r.cpu.im = 1;
        r.int_line = interrupted;
        r.step();
        EXPECT_EQ(r.cpu.step == Z80_STEP_INT, interrupted);
        EXPECT_EQ((r.cpu.af & 0x04) != 0, !interrupted);  // P/V
    }
}

TEST(Z80Nmi, TakenOnceForEachRisingEdge) {
    Rig r;
    ASSERT_TRUE(r.loaded);
    r.start(LOOP, true);
    // Phases of the NMI line: high (one rising edge), low (a falling edge
    // only), high again (a second rising edge).
    int responses[3] = {};
    for (int phase = 0; phase < 3; ++phase) {
        r.nmi_line = phase != 1;
        for (int i = 0; i < 60; ++i) {
            r.step();
            if (r.cpu.step != Z80_STEP_NMI) continue;
            ++responses[phase];
            EXPECT_EQ(r.step(), 11);
            EXPECT_EQ(r.cpu.pc, 0x0066);
            EXPECT_FALSE(z80_iff1(r.cpu));
            EXPECT_TRUE(z80_iff2(r.cpu));
            r.step();  // RETN
            EXPECT_TRUE(z80_iff1(r.cpu));
            EXPECT_EQ(r.cpu.sp, STACK);
        }
    }
    EXPECT_EQ(responses[0], 1);
    EXPECT_EQ(responses[1], 0);
    EXPECT_EQ(responses[2], 1);
}

TEST(Z80Nmi, ShortPulseIsLatchedUntilTheInstructionEnds) {
    struct Case {
        const char* name;
        bool discard;
        bool taken;
    };
    const Case cases[] = {{"latched pulse is taken", false, true}, {"discarded pulse is not", true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(0x0180, false);  // LD IX,nn: 14 cycles
        for (int t = 0; t < 14; ++t) {
            r.nmi_line = t == 5;
            if (t == 8 && k.discard) z80_discard_nmi(r.cpu);
            r.tick();
        }
        ASSERT_TRUE(z80_opdone(r.cpu));
        EXPECT_EQ(r.cpu.step == Z80_STEP_NMI, k.taken);
    }
}

TEST(Z80Nmi, WinsOverInt) {
    Rig r;
    ASSERT_TRUE(r.loaded);
    r.start(LOOP, true);
    r.cpu.im = 1;
    r.int_line = true;
    r.nmi_line = true;
    ASSERT_TRUE(r.run_to_response());
    EXPECT_EQ(r.cpu.step, Z80_STEP_NMI);
    r.step();
    EXPECT_EQ(r.cpu.pc, 0x0066);
    EXPECT_TRUE(r.acks.empty());
}

TEST(Z80Halt, FetchesWithoutAdvancingUntilAnInterrupt) {
    struct Case {
        const char* name;
        bool nmi;
        uint16_t handler;
    };
    const Case cases[] = {{"INT", false, 0x0038}, {"NMI", true, 0x0066}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.start(0x0140, true);
        r.cpu.im = 1;
        r.step();  // HALT
        const uint8_t refresh = r.cpu.r;
        for (int i = 0; i < 5; ++i) {
            int fetches = 0;
            for (int t = 0; t < 4; ++t) {
                r.tick();
                if ((r.pins & Z80_M1) && (r.pins & Z80_MREQ)) {
                    ++fetches;
                    EXPECT_EQ(z80_addr(r.pins), 0x0141);
                }
            }
            EXPECT_EQ(fetches, 1);
            EXPECT_TRUE(z80_opdone(r.cpu));
            EXPECT_EQ(r.cpu.pc, 0x0141);
        }
        EXPECT_EQ(r.cpu.r, static_cast<uint8_t>(refresh + 5));
        (k.nmi ? r.nmi_line : r.int_line) = true;
        ASSERT_TRUE(r.run_to_response(2));
        r.step();
        EXPECT_EQ(r.cpu.pc, k.handler);
        EXPECT_EQ(r.stacked(), 0x0141);
        EXPECT_EQ(r.cpu.halted, 0);
    }
}

TEST(Z80Returns, RetnAndRetiRestoreIff1FromIff2) {
    struct Case {
        const char* name;
        uint16_t at;
        bool iff2;
    };
    const Case cases[] = {
        {"RETN, IFF2 set", 0x01A0, true},
        {"RETN, IFF2 clear", 0x01A0, false},
        {"RETI, IFF2 set", 0x01B0, true},
        {"RETI, IFF2 clear", 0x01B0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig r;
        ASSERT_TRUE(r.loaded);
        r.cpu.pc = k.at;
        z80_set_iff(r.cpu, !k.iff2, k.iff2);
        r.cpu.sp = STACK - 2;
        r.mem[STACK - 2] = LOOP & 0xFF;
        r.mem[STACK - 1] = LOOP >> 8;
        EXPECT_EQ(r.step(), 14);
        EXPECT_EQ(r.cpu.pc, LOOP);
        EXPECT_EQ(z80_iff1(r.cpu), k.iff2);
        EXPECT_EQ(z80_iff2(r.cpu), k.iff2);
    }
}

TEST(Z80Reset, ClearsControlStateAndKeepsRegisterPairs) {
    Rig r;
    ASSERT_TRUE(r.loaded);
    r.start(0x0140, true);
    r.cpu.im = 2;
    r.cpu.i = 0x12;
    r.step();  // HALT
    z80_set(r.cpu, Z80_BC, 0x1234);
    z80_set(r.cpu, Z80_HL2, 0xBEEF);
    r.tick();
    r.nmi_line = true;
    r.tick();  // an NMI edge latched mid-fetch
    r.pins = z80_reset(r.cpu);
    EXPECT_TRUE(z80_opdone(r.cpu));
    EXPECT_EQ(r.cpu.pc, 0);
    EXPECT_EQ(r.cpu.im, 0);
    EXPECT_EQ(r.cpu.i, 0);
    EXPECT_FALSE(z80_iff1(r.cpu));
    EXPECT_EQ(z80_get(r.cpu, Z80_BC), 0x1234);
    EXPECT_EQ(z80_get(r.cpu, Z80_HL2), 0xBEEF);
    r.tick();
    r.tick();
    EXPECT_EQ(r.pins & (Z80_M1 | Z80_MREQ | Z80_RD), Z80_M1 | Z80_MREQ | Z80_RD);
    EXPECT_EQ(z80_addr(r.pins), 0);
    EXPECT_EQ(r.step(), 10);  // the rest of JR (12 cycles)...
    EXPECT_NE(r.cpu.step, Z80_STEP_NMI);  // ...and the pre-reset NMI is gone
}

// ---- Step numbers that survive a rebuild ---------------------------------

// Every clock cycle inside an instruction has its number written in the
// core's source, at the cycle or as the first of a machine-cycle macro that
// counts on by a fixed amount. Together they must cover
// [Z80_STEP_FIRST, Z80_STEP_END) once each: a gap would be a lost number, a
// duplicate two cycles resuming in one place.
TEST(Z80Steps, NumbersInTheSourceAreUniqueAndDense) {
    std::ifstream in(TARN_Z80_SOURCE);
    ASSERT_TRUE(in) << TARN_Z80_SOURCE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string src = text.str();
    const size_t start = src.find("inline uint64_t tick(Z80& c, uint64_t pins) {");
    ASSERT_NE(start, std::string::npos) << "the clock cycle body is not where this test looks";
    const std::string body = src.substr(start);
    const std::pair<const char*, int> sizes[] = {{"TICK", 1},     {"IDLE2", 2},      {"IDLE4", 4},
                                                 {"IDLE5", 5},    {"FETCH_M1", 4},   {"READ_NN", 6},
                                                 {"INDEX_ADDR", 8}, {"MREAD", 3},    {"MWRITE", 3},
                                                 {"INP", 4},      {"OUTP", 4}};
    std::vector<int> uses(Z80_STEP_END, 0);
    int sites = 0;
    // Every NAME(digits, or NAME(digits) of the macros above.
    for (size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '(' || at == 0 || !std::isdigit(static_cast<unsigned char>(body[at + 1]))) continue;
        size_t from = at;
        while (from > 0 && (std::isupper(static_cast<unsigned char>(body[from - 1])) ||
                            std::isdigit(static_cast<unsigned char>(body[from - 1])) || body[from - 1] == '_'))
            --from;
        const std::string name = body.substr(from, at - from);
        size_t to = at + 1;
        while (std::isdigit(static_cast<unsigned char>(body[to]))) ++to;
        if (body[to] != ',' && body[to] != ')') continue;
        for (const auto& [macro, n] : sizes) {
            if (name != macro) continue;
            ++sites;
            const int first = std::stoi(body.substr(at + 1, to - at - 1));
            for (int k = 0; k < n; ++k) {
                ASSERT_GE(first + k, Z80_STEP_FIRST) << name << "(" << first << ")";
                ASSERT_LT(first + k, Z80_STEP_END) << name << "(" << first << ")";
                ++uses[first + k];
            }
        }
    }
    EXPECT_GT(sites, 100);
    for (int s = Z80_STEP_FIRST; s < Z80_STEP_END; ++s) EXPECT_EQ(uses[s], 1) << "step " << s;
}

// A register block saved in the middle of an instruction by an earlier
// build holds these numbers; they must keep meaning the same cycles.
TEST(Z80Steps, CyclesKeepTheNumbersOfEarlierBuilds) {
    Rig rig;
    // LD HL,1234h; LD (IX+5),7; OUT (10h),A; LDIR (BC = 2); RL (HL); HALT
    const uint8_t prog[] = {0x21, 0x34, 0x12, 0xDD, 0x36, 0x05, 0x07, 0xD3,
                            0x10, 0xED, 0xB0, 0xCB, 0x16, 0x76};
    std::copy(std::begin(prog), std::end(prog), rig.mem.begin());
    rig.pins = z80_init(rig.cpu);
    rig.cpu.bc = 2;
    rig.cpu.de = 0x200;
    rig.cpu.ix = 0x300;
    const uint16_t want[] = {
        256, 257, 258, 315, 316, 317, 318, 319, 320, 0,                                 // LD HL,nn
        256, 257, 258, 585, 586, 587, 588, 433, 434, 435, 436, 437, 438, 439, 440, 441,  // LD (IX+d),n
        442, 443, 0,
        256, 257, 258, 516, 517, 518, 519, 520, 521, 522, 0,                            // OUT (n),A
        256, 257, 258, 593, 594, 595, 596, 703, 704, 705, 706, 707, 708, 709, 710, 711,  // LDIR, repeating
        712, 713, 714, 715, 0,
        256, 257, 258, 593, 594, 595, 596, 703, 704, 705, 706, 707, 708, 709, 710, 0,    // LDIR, last
        256, 257, 258, 597, 598, 599, 600, 605, 606, 607, 608, 609, 610};               // RL (HL)
    for (size_t i = 0; i < std::size(want); ++i) {
        rig.tick();
        ASSERT_EQ(rig.cpu.step, want[i]) << "tick " << i;
    }
}


// z80_run against z80_tick: the same program, one run in batches with the
// memory paged, the other cycle by cycle, must leave the same register
// block, pins and memory after every batch, and a batch may stop early only
// for an I/O request or at a spin the caller can skip.
struct RunCase {
    const char* name;
    uint8_t last_op;  // 0x18 (JR $) or 0x76 (HALT) after the loop
    uint32_t batch;
};

class Z80RunBatches : public ::testing::TestWithParam<RunCase> {};

TEST_P(Z80RunBatches, MatchTickByTick) {
    const RunCase& rc = GetParam();
    // A loop with memory writes across pages, stack traffic and I/O both ways.
    const uint8_t program[] = {
        0x31, 0x00, 0xF0,  // LD SP,F000
        0x21, 0xF0, 0x97,  // LD HL,97F0 (the stores cross into the next page)
        0x06, 0x30,        // LD B,30
        0x3E, 0x11,        // LD A,11
        0x77,              // loop: LD (HL),A
        0x23,              // INC HL
        0xC6, 0x07,        // ADD A,7
        0xDB, 0x04,        // IN A,(04)
        0xD3, 0x0C,        // OUT (0C),A
        0xE5,              // PUSH HL
        0xE1,              // POP HL
        0x10, 0xF4,        // DJNZ loop
        rc.last_op, 0xFE,  // JR $ or HALT
    };
    std::array<uint8_t, 65536> mem_a{}, mem_b{};
    std::copy(std::begin(program), std::end(program), mem_a.begin());
    mem_b = mem_a;
    Z80 a{}, b{};
    uint64_t pins_a = z80_init(a), pins_b = z80_init(b);
    uint8_t io_a = 0x40, io_b = 0x40;
    std::vector<uint8_t> out_a, out_b;

    // Answers an I/O request on the pins of the cycle that made it.
    auto io = [](uint64_t pins, uint8_t& counter, std::vector<uint8_t>& out) {
        if (!(pins & Z80_IORQ)) return pins;
        if (pins & Z80_RD) return z80_set_data(pins, counter++);
        if (pins & Z80_WR) out.push_back(z80_data(pins));
        return pins;
    };
    Z80Memory memory{};
    for (int p = 0; p < 32; ++p) {
        memory.read[p] = mem_b.data() + p * 2048;
        memory.write[p] = p < 16 ? nullptr : mem_b.data() + p * 2048;  // the low half is ROM
    }

    int early = 0;
    for (int round = 0; round < 4000; ++round) {
        uint32_t ran = rc.batch;
        pins_b = z80_run(b, pins_b, memory, ran);
        ASSERT_GE(ran, 1u);
        ASSERT_LE(ran, rc.batch);
        if (ran < rc.batch) {
            ++early;
            const bool spin = z80_opdone(b) && (b.halted || (b.opcode == 0x18 && b.dl == 0xFE));
            ASSERT_TRUE((pins_b & Z80_IORQ) || spin) << "round " << round;
        }
        pins_b = io(pins_b, io_b, out_b);
        for (uint32_t i = 0; i < ran; ++i) {
            pins_a = z80_tick(a, pins_a);
            const uint16_t ad = z80_addr(pins_a);
            if ((pins_a & Z80_MREQ) && (pins_a & Z80_RD))
                pins_a = z80_set_data(pins_a, mem_a[ad]);
            else if ((pins_a & Z80_MREQ) && (pins_a & Z80_WR) && ad >= 0x8000)
                mem_a[ad] = z80_data(pins_a);
            pins_a = io(pins_a, io_a, out_a);
        }
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "round " << round;
        ASSERT_EQ(pins_a, pins_b) << "round " << round;
    }
    EXPECT_TRUE(mem_a == mem_b);
    EXPECT_EQ(out_a, out_b);
    EXPECT_EQ(out_a.size(), 0x30u);
    if (rc.batch > 1) {
        EXPECT_GT(early, 0x30);  // at least every OUT and IN ended a batch
    }
    // Spinning at the end (PC moves inside JR $ while it runs).
    EXPECT_GE(a.pc, 0x16);
    EXPECT_LE(a.pc, 0x18);
}

INSTANTIATE_TEST_SUITE_P(Z80, Z80RunBatches,
                         ::testing::Values(RunCase{"jr_single", 0x18, 1}, RunCase{"jr_small", 0x18, 5},
                                           RunCase{"jr_long", 0x18, 64}, RunCase{"halt_small", 0x76, 7},
                                           RunCase{"halt_long", 0x76, 100}),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace

// Behaviour of the 68000 core that the single-instruction vectors do not
// show: the RESET line, the trace exception, and how an
// instruction's cycles split between the base table, the core's own count
// and the runtime's correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/rc_cycles.h"

namespace {

std::vector<uint8_t> mem(1u << 20);  // 1 MiB, mirrored over the 24-bit space
int reset_line = 0;
// The CPU whose clock the writes record, and what it showed at the first
// write since the record was cleared (-1: none yet).
const CpuState* clocked = nullptr;
int64_t cycles_at_write = -1;
// Word reads that reached the bus (program fetches included).
int bus_word_reads = 0;
// While set, every byte written is recorded with its old value first.
std::vector<std::pair<uint32_t, uint8_t>>* undo = nullptr;

uint32_t at(uint32_t a) { return a & 0xFFFFF; }

}  // namespace

uint8_t m68k_read_memory_8(uint32_t a) { return mem[at(a)]; }
uint16_t m68k_read_memory_16(uint32_t a) {
    ++bus_word_reads;
    return static_cast<uint16_t>(mem[at(a)] << 8 | mem[at(a + 1)]);
}
uint32_t m68k_read_memory_32(uint32_t a) {
    return static_cast<uint32_t>(m68k_read_memory_16(a)) << 16 | m68k_read_memory_16(a + 2);
}
void m68k_write_memory_8(uint32_t a, uint8_t v) {
    if (undo) undo->emplace_back(at(a), mem[at(a)]);
    mem[at(a)] = v;
}
void m68k_write_memory_16(uint32_t a, uint16_t v) {
    if (clocked && cycles_at_write < 0) cycles_at_write = clocked->cycles;
    m68k_write_memory_8(a, static_cast<uint8_t>(v >> 8));
    m68k_write_memory_8(a + 1, static_cast<uint8_t>(v));
}
void m68k_write_memory_32(uint32_t a, uint32_t v) {
    m68k_write_memory_16(a, static_cast<uint16_t>(v >> 16));
    m68k_write_memory_16(a + 2, static_cast<uint16_t>(v));
}
void m68k_reset_instruction() { ++reset_line; }

namespace {

constexpr uint32_t CODE = 0x1000;
constexpr uint32_t STACK = 0x8000;
constexpr uint32_t TRACE_HANDLER = 0x4000;

class M68k : public ::testing::Test {
protected:
    void SetUp() override {
        m68k_init();
        std::fill(mem.begin(), mem.end(), 0);
        reset_line = 0;
        // Every exception vector points at its own handler address.
        for (uint32_t v = 2; v < 64; ++v) m68k_write_memory_32(v * 4, 0x2000 + v * 0x10);
        m68k_write_memory_32(9 * 4, TRACE_HANDLER);
        cpu = CpuState{};
        cpu.supervisor = 1;
        cpu.int_mask = 7;
        cpu.a[7] = STACK;
        cpu.pc = CODE;
    }

    void code(std::initializer_list<uint16_t> words) {
        uint32_t a = CODE;
        for (uint16_t w : words) {
            m68k_write_memory_16(a, w);
            a += 2;
        }
    }

    // One instruction as the runtime charges it: the total, and the part
    // charged before it ran.
    struct Charge {
        int total;
        int base;
    };
    Charge step() {
        const uint16_t op = m68k_read_memory_16(cpu.pc);
        const int base = m68k_cycles(op);
        const int k = rc_cycle_correction(cpu, op);
        return {m68k_execute(cpu) + k, base};
    }

    CpuState cpu;
};

class M68kFetchPages : public M68k {
protected:
    void TearDown() override { map_pages(0); }

    // Fetch pages over the test memory (its mirrors included) for the
    // first `count` pages; the others go through the bus.
    static void map_pages(uint32_t count) {
        for (uint32_t page = 0; page < M68K_FETCH_PAGES; ++page)
            m68k_fetch_page[page] = page < count ? mem.data() + at(page << M68K_FETCH_PAGE_BITS) : nullptr;
    }

    struct Run {
        CpuState cpu;
        int cycles;
        std::vector<uint8_t> memory;
    };
    // `steps` instructions of `words` placed at `origin`, from `pc`.
    Run run(uint32_t origin, uint32_t pc, const std::vector<uint16_t>& words, int steps) {
        SetUp();
        uint32_t a = origin;
        for (uint16_t w : words) {
            m68k_write_memory_16(a, w);
            a += 2;
        }
        cpu.pc = pc;
        int cycles = 0;
        for (int i = 0; i < steps; ++i) cycles += m68k_execute(cpu);
        return {cpu, cycles, mem};
    }
};

// Reading program words in place must change nothing: the same programs
// run with every page mapped, with none, and with pages mapped up to an
// instruction that straddles into an unmapped one, must end in the same
// registers, memory and cycle count. The programs cover code that rewrites
// its own later opcodes and extension words (fetches see the writes), a
// jump to an odd address and an odd starting pc (address errors stacked the
// same way), and instructions whose extension words cross a page boundary.
TEST_F(M68kFetchPages, InPlaceFetchesMatchTheBus) {
    struct Case {
        const char* name;
        uint32_t origin;
        uint32_t pc;
        std::vector<uint16_t> words;
        int steps;
        uint32_t mapped_pages;  // pages mapped from 0 in the partial run
    };
    const Case cases[] = {
        {"rewrites a later opcode and an extension word", CODE, CODE,
         {0x31FC, 0x7005, 0x1010,   // MOVE.W #$7005,($1010).W
          0x31FC, 0x00AB, 0x1018,   // MOVE.W #$00AB,($1018).W
          0x4E71, 0x4E71,           // NOP, NOP
          0x7001,                   // $1010: MOVEQ #1,D0 (becomes MOVEQ #5,D0)
          0x4E71, 0x4E71,           // NOP, NOP
          0x323C, 0x0001},          // $1016: MOVE.W #1,D1 (becomes #$AB)
         8, 2},
        {"jump to an odd address", CODE, CODE, {0x4EF8, 0x1201}, 2, 2},  // JMP ($1201).W
        {"odd starting pc", CODE, CODE + 1, {0x4E71, 0x4E71}, 1, 2},
        {"extension words across a page end", 0x1FF8, 0x1FF8,
         {0x4E71, 0x4E71,                   // NOP, NOP
          0x2039, 0x0000, 0x0010,           // MOVE.L ($00000010).L,D0: the address's halves in two pages
          0x0640, 0x1234},                  // ADDI.W #$1234,D0
         4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto with_pages = [&](uint32_t count) {
            map_pages(count);
            return run(c.origin, c.pc, c.words, c.steps);
        };
        const Run bus = with_pages(0);
        const Run all = with_pages(M68K_FETCH_PAGES);
        const Run part = with_pages(c.mapped_pages);
        for (const Run* r : {&all, &part}) {
            EXPECT_EQ(0, std::memcmp(r->cpu.d, bus.cpu.d, sizeof bus.cpu.d));
            EXPECT_EQ(0, std::memcmp(r->cpu.a, bus.cpu.a, sizeof bus.cpu.a));
            EXPECT_EQ(r->cpu.pc, bus.cpu.pc);
            EXPECT_EQ(cpu_sr(r->cpu), cpu_sr(bus.cpu));
            EXPECT_EQ(r->cycles, bus.cycles);
            EXPECT_TRUE(r->memory == bus.memory);
        }
    }
    // What the programs themselves must show.
    map_pages(M68K_FETCH_PAGES);
    const Run rewritten = run(CODE, CODE, cases[0].words, cases[0].steps);
    EXPECT_EQ(rewritten.cpu.d[0], 5u) << "the rewritten opcode runs";
    EXPECT_EQ(rewritten.cpu.d[1], 0xABu) << "the rewritten immediate is read";
    EXPECT_EQ(run(CODE, CODE + 1, {0x4E71}, 1).cpu.pc, 0x2000u + 3 * 0x10) << "odd pc: address error";
    EXPECT_EQ(run(CODE, CODE, cases[1].words, 1).cpu.pc, 0x2000u + 3 * 0x10) << "odd target: address error";
}

// The core reads an instruction's extension words ahead, through the bus,
// when they are not all on one mapped page, so its table of lengths must
// give exactly what each instruction reads. Every opcode runs over
// extension words that keep its operands harmless: in place, where
// wherever it neither jumps nor takes an exception the program counter
// must have moved past the opcode and exactly that many words; and through
// the bus right after an instruction that left other words in the core's
// read-ahead, where it must end the same way (a table that gave too few
// words would hand it those).
TEST_F(M68kFetchPages, ExtensionWordCountIsWhatEachInstructionReads) {
    const auto flow = [](uint32_t op) {
        return (op & 0xF000) == 0x6000 || (op & 0xF0F8) == 0x50C8 || (op & 0xFF80) == 0x4E80 ||
               (op & 0xFFC0) == 0x4EC0 || op == 0x4E73 || op == 0x4E75 || op == 0x4E77;
    };
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    // One instruction at CODE over extension words of `ext`; memory is put
    // back afterwards.
    const auto once = [&](uint32_t op, uint16_t ext) {
        m68k_write_memory_16(CODE, static_cast<uint16_t>(op));
        for (uint32_t i = 1; i <= 4; ++i) m68k_write_memory_16(CODE + 2 * i, ext);
        cpu = CpuState{};
        cpu.supervisor = 1;
        cpu.int_mask = 7;
        for (int r = 0; r < 8; ++r) cpu.d[r] = 2;
        for (int r = 0; r < 7; ++r) cpu.a[r] = 0x6000;
        cpu.a[7] = STACK;
        cpu.usp = 0x7000;
        cpu.pc = CODE;
        writes.clear();
        undo = &writes;
        const int cycles = m68k_execute(cpu);
        undo = nullptr;
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) mem[it->first] = it->second;
        return cycles;
    };
    int checked = 0;
    int mismatches = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        const int n = m68k_extension_words(static_cast<uint16_t>(op));
        ASSERT_LE(n, 4) << std::hex << op;
        // Displacements, indices, addresses and immediates of 2: even
        // addresses, a non-zero divisor, one register in a MOVEM mask.
        map_pages(M68K_FETCH_PAGES);
        const int cycles = once(op, 0x0002);
        const CpuState in_place = cpu;
        map_pages(0);
        once(0x23FC, 0x4444);  // MOVE.L #$44444444,($44444444).L: four words read ahead
        const int bus_cycles = once(op, 0x0002);
        const bool same = cpu.pc == in_place.pc && cpu_sr(cpu) == cpu_sr(in_place) && bus_cycles == cycles &&
                          std::memcmp(cpu.d, in_place.d, sizeof cpu.d) == 0 &&
                          std::memcmp(cpu.a, in_place.a, sizeof cpu.a) == 0;
        if (!same && ++mismatches <= 10)
            ADD_FAILURE() << "opcode " << std::hex << op << ": through the bus, pc " << cpu.pc << " against "
                          << in_place.pc;
        if (flow(op) || (in_place.pc >= 0x2020 && in_place.pc < 0x2400)) continue;  // jumped, or an exception
        ++checked;
        if (in_place.pc != CODE + 2 + 2 * static_cast<uint32_t>(n) && ++mismatches <= 10)
            ADD_FAILURE() << "opcode " << std::hex << op << ": " << n << " extension words, pc moved by "
                          << in_place.pc - CODE;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, 40000) << "most opcodes must run to their end here";
}

// A mapped page is read in place; an unmapped one goes through the bus.
TEST_F(M68kFetchPages, OnlyUnmappedPagesReachTheBus) {
    const std::vector<uint16_t> program{0x303C, 0x1234,  // MOVE.W #$1234,D0
                                        0x4E71};         // NOP
    bus_word_reads = 0;
    run(CODE, CODE, program, 2);
    EXPECT_EQ(bus_word_reads, 3) << "no pages: opcode, immediate, opcode";
    map_pages((CODE >> M68K_FETCH_PAGE_BITS) + 1);
    bus_word_reads = 0;
    const Run r = run(CODE, CODE, program, 2);
    EXPECT_EQ(bus_word_reads, 0);
    EXPECT_EQ(r.cpu.d[0], 0x1234u);
}

TEST_F(M68k, ResetInstructionDrivesTheResetLineOnlyInSupervisorMode) {
    code({0x4E70});
    EXPECT_EQ(step().total, 132);
    EXPECT_EQ(reset_line, 1);
    EXPECT_EQ(cpu.pc, CODE + 2);

    SetUp();
    code({0x4E70});
    cpu.supervisor = 0;
    cpu.ssp = STACK;
    cpu.a[7] = 0x6000;
    step();
    EXPECT_EQ(reset_line, 0);
    EXPECT_EQ(cpu.pc, 0x2000u + 8 * 0x10) << "privilege violation";
    EXPECT_EQ(cpu.supervisor, 1);
    EXPECT_EQ(cpu.usp, 0x6000u);
}

// T set at the start of an instruction: the trace exception follows it,
// stacking the SR and pc the instruction left; refused instructions are not
// traced.
TEST_F(M68k, TraceFollowsTheInstructionThatStartedWithTSet) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
        bool traced;
        uint32_t stacked_pc;  // pc in the trace frame
    };
    const Row rows[] = {
        {"NOP", {0x4E71}, true, CODE + 2},
        {"MOVEQ #-1,D0", {0x70FF}, true, CODE + 2},
        {"BRA.S +6", {0x6006}, true, CODE + 8},
        {"TRAP #3: trace after the trap, from its handler", {0x4E43}, true, 0x2000 + 35 * 0x10},
        {"STOP #$2700: traced STOP does not stop", {0x4E72, 0x2700}, true, CODE + 4},
        {"ILLEGAL", {0x4AFC}, false, 0},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.trace = 1;
        const int cycles = m68k_execute(cpu);
        if (!r.traced) {
            EXPECT_NE(cpu.pc, TRACE_HANDLER) << r.what;
            continue;
        }
        EXPECT_EQ(cpu.pc, TRACE_HANDLER) << r.what;
        EXPECT_EQ(cpu.trace, 0) << r.what;
        EXPECT_EQ(cpu.stopped, 0) << r.what;
        EXPECT_EQ(m68k_read_memory_32(cpu.a[7] + 2), r.stacked_pc) << r.what;
        EXPECT_GE(cycles, 34 + 4) << r.what;
    }
}

TEST_F(M68k, StopWaitsWithTheNewStatusRegister) {
    code({0x4E72, 0x2300});
    EXPECT_EQ(step().total, 4);
    EXPECT_EQ(cpu.stopped, 1);
    EXPECT_EQ(cpu.int_mask, 3);
    EXPECT_EQ(cpu.pc, CODE + 4) << "an interrupt returns after the STOP";
}

// Hardware cycle counts of instructions whose count the core's table does not
// know alone: the runtime's correction completes them, and the part charged
// up front is the table's.
TEST_F(M68k, CorrectionsCompleteTheHardwareCount) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t d0;
        int total;
        int above_base;  // total - base
    };
    const Row rows[] = {
        {"MULS.W #1,D0: two bit changes", {0xC1FC, 0x0001}, 7, 46, 4},
        {"MULS.W #0,D0", {0xC1FC, 0x0000}, 7, 42, 0},
        {"MULS.W #$FFFF,D0: one change", {0xC1FC, 0xFFFF}, 7, 44, 2},
        {"MULU.W #$FFFF,D0: sixteen ones", {0xC0FC, 0xFFFF}, 7, 74, 32},
        {"DIVU.W #1,D0 overflows", {0x80FC, 0x0001}, 0x00010000, 14, 14 - 144},
        {"DIVS.W #1,D0 overflows", {0x81FC, 0x0001}, 0x7FFFFFFF, 20, 20 - 162},
        {"DIVS.W #1,D0 overflows, negative dividend", {0x81FC, 0x0001}, 0x80000000, 22, 22 - 162},
        {"DIVU.W #7,D0", {0x80FC, 0x0007}, 100, 134, 134 - 144},
        {"ADDA.L D0,A0", {0xD1C0}, 1, 8, 2},
        {"ADD.L D1,D0", {0xD081}, 1, 8, 2},
        {"ADDA.W #2,A0", {0xD0FC, 0x0002}, 0, 12, -2},
        {"ANDI.L #-1,D0", {0x0280, 0xFFFF, 0xFFFF}, 1, 16, 2},
        {"ADDQ.W #1,A0", {0x5248}, 0, 8, 4},
        {"BCHG #3,D0", {0x0840, 0x0003}, 0, 10, -2},
        {"BCHG #20,D0", {0x0840, 0x0014}, 0, 12, 0},
        {"BCLR D1,D0 with D1 = 4", {0x0380}, 0, 8, -2},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.d[0] = r.d0;
        cpu.d[1] = 4;
        const Charge ch = step();
        EXPECT_EQ(ch.total, r.total) << r.what;
        EXPECT_EQ(ch.total - ch.base, r.above_base) << r.what;
    }
}

TEST_F(M68k, DivideByZeroKeepsTheCoresCount) {
    code({0x80FC, 0x0000});  // DIVU.W #0,D0
    EXPECT_EQ(rc_cycle_correction(cpu, 0x80FC), 0);
    m68k_execute(cpu);
    EXPECT_EQ(cpu.pc, 0x2000u + 5 * 0x10);
    EXPECT_EQ(m68k_read_memory_32(cpu.a[7] + 2), CODE + 4);
}

// Instructions whose time does not depend on their data: the table's base
// is exactly what the core counts, so the up-front charge is the whole one.
TEST_F(M68k, BaseTableMatchesFixedTimeInstructions) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
    };
    const Row rows[] = {
        {"MOVE.L (A0)+,(A1)+", {0x22D8}},
        {"MOVE.W D1,-(A1)", {0x3301}},
        {"MOVE.B 4(A0,D1.W),D2", {0x1430, 0x1004}},
        {"MOVE.L #imm,$8000.L", {0x23FC, 0x1234, 0x5678, 0x0000, 0x8000}},
        {"MOVEA.W $10(PC),A2", {0x347A, 0x0010}},
        {"ADD.W (A0),D1", {0xD250}},
        {"ADD.L -(A0),D1", {0xD2A0}},
        {"SUB.B D1,(A0)", {0x9310}},
        {"CMP.L #1,D0", {0xB0BC, 0x0000, 0x0001}},
        {"CMPA.W D0,A1", {0xB2C0}},
        {"ORI.W #1,6(A0)", {0x0068, 0x0001, 0x0006}},
        {"SUBI.L #1,D3", {0x0483, 0x0000, 0x0001}},
        {"ADDQ.L #2,(A0)", {0x5490}},
        {"NEG.L D4", {0x4484}},
        {"CLR.W (A0)+", {0x4258}},
        {"TST.B -(A0)", {0x4A20}},
        {"LEA 8(A0,D1.L),A3", {0x47F0, 0x1808}},
        {"PEA (A0)", {0x4850}},
        {"JMP 6(PC)", {0x4EFA, 0x0004}},
        {"JSR (A0)", {0x4E90}},
        {"BSR.S", {0x6102}},
        {"BRA.W", {0x6000, 0x0010}},
        {"LSL.W #5,D0", {0xEB48}},
        {"ROXR.L #8,D1", {0xE091}},
        {"ASR.W (A0)", {0xE0D0}},
        {"BTST #1,(A0)", {0x0810, 0x0001}},
        {"BSET D1,(A0)", {0x03D0}},
        {"MOVEM.L (A0),none", {0x4CD0, 0x0000}},
        {"MOVEM.W none,-(A0)", {0x48A0, 0x0000}},
        {"MOVEP.L D0,2(A0)", {0x01C8, 0x0002}},
        {"EXG D0,A0", {0xC188}},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}},
        {"UNLK A6", {0x4E5E}},
        {"MOVE SR,(A0)", {0x40D0}},
        {"MOVE (A0),CCR", {0x44D0}},
        {"ORI #4,CCR", {0x003C, 0x0004}},
        {"ABCD -(A0),-(A1)", {0xC308}},
        {"SUBX.L D1,D2", {0x9581}},
        {"CMPM.W (A0)+,(A1)+", {0xB348}},
        {"CHK D1,D0 in range", {0x4181}},
        {"NBCD (A0)", {0x4810}},
        {"TAS D0", {0x4AC0}},
        {"SWAP D0", {0x4840}},
        {"EXT.L D0", {0x48C0}},
        {"NOP", {0x4E71}},
        {"TRAP #0", {0x4E40}},
        {"line A", {0xA123}},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.a[0] = 0x6000;
        cpu.a[1] = 0x7000;
        cpu.a[6] = 0x7800;
        cpu.d[1] = 4;
        m68k_write_memory_32(0x6000, 0x7400);  // a return address for UNLK
        const uint16_t op = m68k_read_memory_16(CODE);
        EXPECT_EQ(m68k_execute(cpu), m68k_cycles(op)) << r.what;
    }
}

// Branches that do not branch, and shifts by a register count, cost what
// the hardware takes on top of the table's taken-branch or zero-count base.
TEST_F(M68k, DataDependentTimes) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint32_t d0;
        int total;
    };
    const Row rows[] = {
        {"BEQ.S not taken", {0x6702}, 0, 8},
        {"BEQ.W not taken", {0x6700, 0x0002}, 0, 12},
        {"DBRA D0 expired", {0x51C8, 0xFFFE}, 0, 14},
        {"DBRA D0 loops", {0x51C8, 0xFFFE}, 5, 10},
        {"DBT D0", {0x50C8, 0xFFFE}, 5, 12},
        {"LSL.L D0,D1 by 10", {0xE1A9}, 10, 28},
        {"LSL.L D0,D1 by 63", {0xE1A9}, 63, 134},
        {"ASL.W D0,D1 by 0", {0xE161}, 64, 6},
        {"SEQ D0 false", {0x57C0}, 0, 4},
        {"ST D0", {0x50C0}, 0, 6},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.d[0] = r.d0;
        cpu.flag_z = 0;
        EXPECT_EQ(step().total, r.total) << r.what;
    }
}

// Exceptions while stacking an address-error frame halt the processor.
TEST_F(M68k, AddressErrorWithAnOddStackHalts) {
    code({0x3010});  // MOVE.W (A0),D0
    cpu.a[0] = 0x6001;
    cpu.a[7] = 0x7001;
    m68k_execute(cpu);
    EXPECT_EQ(cpu.stopped, 1);

    SetUp();
    code({0x3010});
    cpu.a[0] = 0x6001;
    m68k_execute(cpu);
    EXPECT_EQ(cpu.stopped, 0);
    EXPECT_EQ(cpu.pc, 0x2000u + 3 * 0x10);
    EXPECT_EQ(m68k_read_memory_32(cpu.a[7] + 2), 0x6001u) << "access address";
}

// A MOVE.L whose write faults stacks the flags as far as the processor has
// set them: that depends on the destination mode and on whether the source
// was read from memory. All flags start set; the value is 0x80001234.
TEST_F(M68k, FaultingMoveLongStacksTheFlagsSetSoFar) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
        uint16_t ccr;  // XNZVC stacked
    } rows[] = {
        // Tested whole while the address word was fetched: N and Z of the
        // value, V and C cleared.
        {"MOVE.L D0,(xxx).W", {0x21C0, 0x6001}, 0x18},
        // The high word tested: N and Z, V and C kept.
        {"MOVE.L D0,d16(A0)", {0x2140, 0x0000}, 0x1B},
        // The high word tested as a word: V and C cleared.
        {"MOVE.L (A1),(xxx).W", {0x21D1, 0x6001}, 0x18},
        {"MOVE.L D0,-(A0)", {0x2100}, 0x18},
        // Nothing tested yet.
        {"MOVE.L D0,(A0)", {0x2080}, 0x1F},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.d[0] = 0x80001234;
        cpu.a[0] = 0x6001;
        cpu.a[1] = 0x5000;
        m68k_write_memory_32(0x5000, 0x80001234);
        cpu.flag_x = cpu.flag_n = cpu.flag_z = cpu.flag_v = cpu.flag_c = 1;
        m68k_execute(cpu);
        ASSERT_EQ(cpu.pc, 0x2000u + 3 * 0x10) << r.what;
        EXPECT_EQ(m68k_read_memory_16(cpu.a[7] + 8) & 0x1F, r.ccr) << r.what;
    }
}

// The runtime's step through the core: the whole expected time is on the
// clock before the instruction's bus accesses (the board times its writes
// from it), the core's own count completes it afterwards, and with turbo
// each part is shifted on its own.
TEST_F(M68k, ChargedStepPutsTheExpectedEndOnTheClockFirst) {
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> words;
        int turbo;
        int64_t total;     // cycles added by the step
        int64_t at_write;  // cycles after the start seen by the first write, -1 for none
    };
    const Row rows[] = {
        {"MOVE.W D0,(A1)", {0x3280}, 0, 8, 8},
        {"MOVE.L D0,-(A1)", {0x2300}, 0, 12, 12},
        {"ADDQ.W #1,A0: corrected from the opcode", {0x5248}, 0, 8, -1},
        {"MULS.W #1,D0: corrected from the operand", {0xC1FC, 0x0001}, 0, 46, -1},
        {"MULS.W #1,D0 at turbo 1: (42 + 2) / 2 + 44 / 2 - 42 / 2", {0xC1FC, 0x0001}, 1, 23, -1},
        {"MOVE.W D0,(A1) at turbo 1", {0x3280}, 1, 4, 4},
        {"NOP at turbo 2", {0x4E71}, 2, 1, -1},
    };
    for (const Row& r : rows) {
        SetUp();
        code(r.words);
        cpu.a[1] = 0x6000;
        cpu.cycles = 1000;
        clocked = &cpu;
        cycles_at_write = -1;
        m68k_execute_charged(cpu, r.turbo);
        clocked = nullptr;
        EXPECT_EQ(cpu.cycles - 1000, r.total) << r.what;
        EXPECT_EQ(cpu.insn_start, 1000) << r.what;
        EXPECT_EQ(cpu.opcode, *r.words.begin()) << r.what;
        EXPECT_EQ(cycles_at_write < 0 ? -1 : cycles_at_write - 1000, r.at_write) << r.what;
    }
}

// At an odd program counter there is no instruction to charge: the address
// error's own count is the whole charge.
TEST_F(M68k, ChargedStepAtAnOddAddressChargesTheAddressErrorOnly) {
    code({0xC1FC, 0x0001});
    cpu.pc = CODE + 1;
    CpuState bare = cpu;
    const int64_t error_cycles = m68k_execute(bare);
    cpu.cycles = 500;
    m68k_execute_charged(cpu, 0);
    EXPECT_EQ(cpu.cycles - 500, error_cycles);
    EXPECT_EQ(cpu.pc, 0x2000u + 3 * 0x10);
    EXPECT_EQ(cpu.opcode, 0xC1FC) << "the word the bus gives around the odd pc";
}

// After a step the program counter is 24 bits wide and the stack pointer of
// the mode the instruction left mirrors A7.
TEST_F(M68k, ChargedStepMasksThePcAndMirrorsTheStackPointer) {
    code({0x4ED0});  // JMP (A0)
    cpu.a[0] = 0xFF004000;
    m68k_execute_charged(cpu, 0);
    EXPECT_EQ(cpu.pc, 0x004000u);
    EXPECT_EQ(cpu.ssp, STACK);

    SetUp();
    code({0x46FC, 0x0000});  // MOVE #0,SR: to user mode
    cpu.usp = 0x5000;
    m68k_execute_charged(cpu, 0);
    EXPECT_EQ(cpu.supervisor, 0);
    EXPECT_EQ(cpu.a[7], 0x5000u);
    EXPECT_EQ(cpu.usp, 0x5000u);
    EXPECT_EQ(cpu.ssp, STACK);

    // Entered with address bits 24-31 set, the step runs the instruction at
    // the 24-bit address and charges it as usual.
    SetUp();
    code({0x7005});  // MOVEQ #5,D0
    cpu.pc = 0xAB000000 | CODE;
    cpu.cycles = 100;
    m68k_execute_charged(cpu, 0);
    EXPECT_EQ(cpu.d[0], 5u);
    EXPECT_EQ(cpu.pc, CODE + 2);
    EXPECT_EQ(cpu.cycles, 104);
    EXPECT_EQ(cpu.opcode, 0x7005);
}

// The back-to-back step may leave bits 24-31 of the pc as the processor has
// them (it does for an instruction read in place); the next step clears
// them before it fetches.
TEST_F(M68kFetchPages, BackToBackStepLeavesHighPcBitsForTheNextStepToClear) {
    for (const uint32_t pages : {0u, 16u}) {
        SCOPED_TRACE(pages ? "read in place" : "read through the bus");
        SetUp();
        map_pages(pages);
        code({0x4ED0});  // JMP (A0)
        cpu.a[0] = 0xFF000000 | (CODE + 0x100);
        m68k_write_memory_16(CODE + 0x100, 0x7005);  // MOVEQ #5,D0
        cpu.cycles = 0;
        m68k_execute_charged_back_to_back(cpu, 0);
        if (pages) {
            EXPECT_EQ(cpu.pc, 0xFF000000 | (CODE + 0x100));
        }
        EXPECT_EQ(cpu.ssp, STACK);
        m68k_execute_charged_back_to_back(cpu, 0);
        EXPECT_EQ(cpu.d[0], 5u);
        EXPECT_EQ(cpu.pc, CODE + 0x102);
        EXPECT_EQ(cpu.cycles, 8 + 4);  // JMP (An), then MOVEQ
    }
}

// The base table and the handlers read their timing from one description:
// every instruction whose time does not depend on its data, run where the
// data cannot change it (registers and operands zero, addresses even, all
// flags clear), counts exactly its base. Excluded are the instructions whose
// time depends on the data by nature: branches not taken from clear flags,
// DBcc, Scc to a register, the divides (by zero here), and encodings the
// processor refuses.
TEST_F(M68k, EveryFixedTimeInstructionCountsItsBase) {
    auto excluded = [](uint32_t op) {
        if ((op & 0xF000) == 0x6000) {
            const uint32_t cc = (op >> 8) & 15;
            if ((op & 1) || (cc != 1 && (cc & 1))) return true;  // odd target, or not taken
        }
        if ((op & 0xF0F8) == 0x50C8) return true;                                // DBcc
        if ((op & 0xF0C0) == 0x50C0 && ((op >> 3) & 7) == 0) return true;        // Scc Dn
        if ((op & 0xF0C0) == 0x80C0) return true;                                // DIVU, DIVS
        return false;
    };
    int checked = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        if (excluded(op)) continue;
        std::fill(mem.begin(), mem.begin() + 0x10000, 0);
        for (uint32_t v = 2; v < 64; ++v) m68k_write_memory_32(v * 4, 0x2000 + v * 0x10);
        m68k_write_memory_16(CODE, static_cast<uint16_t>(op));
        cpu = CpuState{};
        cpu.supervisor = 1;
        cpu.int_mask = 7;
        for (int r = 0; r < 7; ++r) cpu.a[r] = 0x6000 + 0x100 * static_cast<uint32_t>(r);
        cpu.a[7] = STACK;
        cpu.ssp = STACK;
        cpu.usp = 0x7800;
        cpu.pc = CODE;
        const int used = m68k_execute(cpu);
        // Refused encodings (illegal, line A, line F) are not instructions.
        if (cpu.pc == 0x2000 + 4 * 0x10 || cpu.pc == 0x2000 + 10 * 0x10 || cpu.pc == 0x2000 + 11 * 0x10) continue;
        ++checked;
        EXPECT_EQ(used, m68k_cycles(static_cast<uint16_t>(op))) << std::hex << "opcode 0x" << op;
    }
    EXPECT_GT(checked, 40000);
}

}  // namespace

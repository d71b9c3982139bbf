// The 68000 core: decode table, the execute step, exception processing.
#include "board/cores/m68k.h"

#include "board/cores/m68k_internal.h"
#include "board/rc_cycles.h"

#include <cstddef>
#include <cstring>

const uint8_t* m68k_fetch_page[M68K_FETCH_PAGES];
void (*m68k_on_status_change)(const CpuState& cpu);

namespace m68k {

Run cur;
Handler table[65536];

// Per opcode, in one load: the base cycle count charged before the
// instruction runs, and its correction when the opcode alone settles it.
struct Charge {
    uint16_t base;
    int8_t k;
    uint8_t operand_dependent;  // the correction is worked out from the operands
    int16_t upfront;            // base + k, when the opcode settles k
    int16_t counted;            // where the core's count starts: the opcode's prefetch less the base
};
static Charge charge_table[65536];

// Per opcode, the extension words that follow it (0 for illegal encodings).
static uint8_t extension_count[65536];

namespace {

void op_illegal(CpuState& c, uint32_t op) { illegal(c, op); }

void enter_supervisor(CpuState& c) {
    if (!c.supervisor) {
        c.usp = c.a[7];
        c.a[7] = c.ssp;
        c.supervisor = 1;
    }
    c.trace = 0;
}

// The processor halts on an address error while it stacks a group 0 frame
// (double fault); only a reset restarts it. The core parks it in STOP.
[[noreturn]] void halt(CpuState& c) {
    c.stopped = 1;
    c.int_mask = 7;
    cur.trace = 0;
    if (m68k_on_status_change) m68k_on_status_change(c);
    throw AddressErrorTaken{};
}

bool in_group0 = false;

}  // namespace

void illegal(CpuState& c, uint32_t op) {
    int vector = 4;
    if ((op & 0xF000) == 0xA000) vector = 10;
    else if ((op & 0xF000) == 0xF000) vector = 11;
    cur.clk += EXCEPTION_IDLE;
    exception(c, vector, cur.start);
    cur.trace = 0;
}

void privilege_violation(CpuState& c) {
    cur.clk += EXCEPTION_IDLE;
    exception(c, 8, cur.start);
    cur.trace = 0;
}

void exception(CpuState& c, int vector, uint32_t return_pc) {
    const uint16_t sr = cpu_sr(c);
    enter_supervisor(c);
    const uint32_t sp = c.a[7] - 6;
    if (sp & 1) [[unlikely]] address_error(c, sp, false, Fault{});
    c.a[7] = sp;
    m68k_write_memory_16((sp + 4) & ADDR, static_cast<uint16_t>(return_pc));
    m68k_write_memory_16(sp & ADDR, sr);
    m68k_write_memory_16((sp + 2) & ADDR, static_cast<uint16_t>(return_pc >> 16));
    c.pc = m68k_read_memory_32(static_cast<uint32_t>(vector) * 4);
    if (c.pc & 1) [[unlikely]] {
        // The first prefetch from the handler faults.
        address_error(c, c.pc, true, Fault{.pc = 0, .clk = -8, .ir = 0, .program = true});
    }
}

void address_error(CpuState& c, uint32_t address, bool read, Fault f) {
    if (in_group0) halt(c);
    in_group0 = true;
    const uint32_t pushed_pc = (f.at_start ? cur.start : c.pc) + static_cast<uint32_t>(f.pc);
    const uint16_t ir = f.ir == 0 ? cur.ir : m68k_read_memory_16((pushed_pc - 2) & ADDR);
    const uint16_t sr = cpu_sr(c);
    const uint16_t fc = static_cast<uint16_t>((c.supervisor ? 4 : 0) | (f.program ? 2 : 1));
    const uint16_t status = static_cast<uint16_t>((ir & 0xFFE0) | (read ? 0x10 : 0) | fc);
    enter_supervisor(c);
    const uint32_t sp = c.a[7] - 14;
    if (sp & 1) halt(c);
    c.a[7] = sp;
    m68k_write_memory_16((sp + 12) & ADDR, static_cast<uint16_t>(pushed_pc));
    m68k_write_memory_16((sp + 8) & ADDR, sr);
    m68k_write_memory_16((sp + 10) & ADDR, static_cast<uint16_t>(pushed_pc >> 16));
    m68k_write_memory_16((sp + 6) & ADDR, ir);
    m68k_write_memory_16((sp + 4) & ADDR, static_cast<uint16_t>(address));
    m68k_write_memory_16(sp & ADDR, status);
    m68k_write_memory_16((sp + 2) & ADDR, static_cast<uint16_t>(address >> 16));
    c.pc = m68k_read_memory_32(12);
    cur.clk += 54 + f.clk;
    cur.trace = 0;
    if (c.pc & 1) halt(c);
    in_group0 = false;
    throw AddressErrorTaken{};
}

}  // namespace m68k

using namespace m68k;

namespace {

// The extension words of an instruction, from its opcode alone (on the
// 68000 the opcode settles the length): immediates, displacements,
// absolute addresses, register masks and branch displacements.
constexpr int extension_words(uint16_t op) {
    const int m = mode_of(op & 0x3F);
    const auto ea = [m](bool lng) { return valid_mode(m) ? ext_words(m, lng) : 0; };
    const int size = (op >> 6) & 3;  // 0 byte, 1 word, 2 long where the field is a size
    switch (op >> 12) {
    case 0x0:
        if ((op & 0xFFBF) == 0x003C || (op & 0xFFBF) == 0x023C || (op & 0xFFBF) == 0x0A3C) return 1;  // to CCR/SR
        if ((op & 0xF138) == 0x0108) return 1;  // MOVEP: displacement
        if (op & 0x100) return ea(false);       // BTST/BCHG/BCLR/BSET Dn,<ea>
        if ((op & 0xFF00) == 0x0800) return 1 + ea(false);  // the same with #bit
        return (size == 2 ? 2 : 1) + ea(size == 2);        // ORI ANDI SUBI ADDI EORI CMPI
    case 0x1: case 0x2: case 0x3: {  // MOVE: source, then destination
        const bool lng = (op >> 12) == 2;
        const int dest = mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7));
        return ea(lng) + (valid_mode(dest) ? ext_words(dest, lng) : 0);
    }
    case 0x4:
        if ((op & 0xFFC0) == 0x4E40) return (op & 0xFFF8) == 0x4E50 || op == 0x4E72 ? 1 : 0;  // TRAP..RTR, LINK, STOP
        if ((op & 0xFB80) == 0x4880 && ((op >> 3) & 7) >= 2) return 1 + ea(false);  // MOVEM: the mask
        if ((op & 0xF1C0) == 0x4180) return ea(false);                                // CHK is word-sized
        return ea(size == 2);
    case 0x5:
        if ((op & 0xF0F8) == 0x50C8) return 1;  // DBcc
        return ea(size == 2);
    case 0x6: return (op & 0xFF) == 0 ? 1 : 0;  // Bcc/BSR with a word displacement
    case 0x8: case 0x9: case 0xB: case 0xC: case 0xD: {
        const int opmode = (op >> 6) & 7;
        const bool address_long = opmode == 7 && ((op >> 12) == 0x9 || (op >> 12) == 0xB || (op >> 12) == 0xD);
        return ea((opmode & 3) == 2 || address_long);
    }
    case 0xE: return (op & 0xC0) == 0xC0 ? ea(false) : 0;  // memory shifts
    default: return 0;
    }
}

}  // namespace

int m68k_extension_words(uint16_t opcode) { return extension_count[opcode]; }

void m68k_init() {
    static bool done = false;
    if (done) return;
    for (auto& h : table) h = op_illegal;
    build_move(table);
    build_alu(table);
    build_bits(table);
    build_flow(table);
    for (int op = 0; op < 65536; ++op) {
        const Timing t = timing_of(static_cast<uint16_t>(op));
        const uint16_t base = table[op] == op_illegal ? BUS + EXCEPTION_IDLE : t.base;
        const int8_t k = t.term == T_NONE ? t.k : int8_t{0};
        charge_table[op] = {base, k, static_cast<uint8_t>(t.term != T_NONE), static_cast<int16_t>(base + k),
                            static_cast<int16_t>(BUS - base)};
        extension_count[op] =
            table[op] == op_illegal ? 0 : static_cast<uint8_t>(extension_words(static_cast<uint16_t>(op)));
    }
    done = true;
}

int m68k_cycles(uint16_t opcode) { return charge_table[opcode].base; }

namespace {

// The trace exception after an instruction begun with T set (after STOP
// too, which then does not stop).
[[gnu::noinline]] void trace_exception() {
    CpuState& c = *cur.cpu;
    c.stopped = 0;
    cur.clk += BUS + EXCEPTION_IDLE;
    exception(c, 9, c.pc);
}

// The instruction at pc in place on its fetch page, when it is wholly there
// (the longest is 10 bytes); else nullptr, and the bus gives its words (an
// odd pc faults).
constexpr uint32_t LONGEST = 10;
[[gnu::always_inline]] inline const uint8_t* opcode_in_place(uint32_t pc) {
    const uint8_t* const page = m68k_fetch_page[(pc & ADDR) >> M68K_FETCH_PAGE_BITS];
    const uint32_t offset = pc & (M68K_FETCH_PAGE_BYTES - 1);
    if ((pc & 1) || offset > M68K_FETCH_PAGE_BYTES - LONGEST || !page) [[unlikely]] return nullptr;
    return page + offset;
}

// The extension words of `op` at pc: in place, or read through the bus
// into the instruction's own buffer before it starts.
[[gnu::always_inline]] inline const uint8_t* stream_for(uint32_t pc, uint16_t op) {
    if (const uint8_t* const p = opcode_in_place(pc)) return p + 2;
    const int n = extension_count[op];
    for (int i = 0; i < n; ++i) {
        const uint16_t w = m68k_fetch_word((pc + 2 + 2 * static_cast<uint32_t>(i)) & ADDR);
        cur.words[2 * i] = static_cast<uint8_t>(w >> 8);
        cur.words[2 * i + 1] = static_cast<uint8_t>(w);
    }
    return cur.words;
}

// One instruction at `pc` (the core's pc, up to 32 bits); with Fetched,
// `given` is the word at the (even) pc, already read by the caller. Leaves
// in cur.clk the cycles it used, counted from clk0 (4, the opcode's
// prefetch, for the whole count). Nothing of its own is kept across the
// handler's call. Traced instructions (T set at the start) take the Traced
// form.
template <bool Fetched, bool Traced = false>
[[gnu::always_inline]] inline void execute(CpuState& c, uint32_t pc, uint16_t given, const uint8_t* stream = nullptr,
                                           int clk0 = 4) {
    cur.clk = clk0;
    cur.start = pc;
    // Only a traced instruction reads these afterwards.
    if constexpr (Traced) {
        cur.cpu = &c;
        cur.trace = 1;
    }
    try {
        if (!Fetched && (pc & 1)) [[unlikely]] {
            cur.ir = 0;
            address_error(c, pc, true, Fault{.pc = 0, .clk = -4, .ir = 0, .program = true});
        }
        const uint32_t op = Fetched ? given : m68k_fetch_word(pc & ADDR);
        cur.ir = op;
        cur.ip = stream ? stream : stream_for(pc, op);
        c.pc = pc + 2;
        table[op](c, op);
        if (Traced && cur.trace) trace_exception();
    } catch (const AddressErrorTaken&) {
        in_group0 = false;
    }
}

}  // namespace

namespace {

// Through the bus, or traced.
[[gnu::noinline]] int execute_slow(CpuState& c) {
    if (c.trace) execute<false, true>(c, c.pc, 0);
    else execute<false>(c, c.pc, 0);
    return cur.clk;
}

}  // namespace

// The usual path makes no call but the handler's, so that it keeps nothing
// across it.
int m68k_execute(CpuState& c) {
    const uint32_t pc = c.pc;
    const uint8_t* const p = opcode_in_place(pc);
    if (!p || c.trace) [[unlikely]] return execute_slow(c);
    execute<true>(c, pc, stream_word(p), p + 2);
    return cur.clk;
}

namespace {

// The stack pointer of the current mode mirrored from A7 after every step,
// so that a saved machine never holds a stale one. usp and ssp are
// neighbours (pinned in board.h), so the S bit picks the field without a
// branch.
inline void mirror_stack_pointer(CpuState& c) {
    static_assert(offsetof(CpuState, ssp) == offsetof(CpuState, usp) + 4);
    std::memcpy(reinterpret_cast<char*>(&c) + offsetof(CpuState, usp) + 4 * c.supervisor, &c.a[7], sizeof c.a[7]);
}

// After a step: the program counter kept to 24 bits and the stack pointer
// mirrored.
inline void finish_step(CpuState& c) {
    // Mostly nothing to clear: testing first keeps the next opcode's
    // address off a second store.
    if (c.pc > ADDR) [[unlikely]] c.pc &= ADDR;
    mirror_stack_pointer(c);
}

// With turbo, each part of the charge is shifted on its own; a correction
// may depend on the operands; at an odd pc there is no opcode to charge and
// the address error's own count stands.
[[gnu::noinline]] void execute_charged_slow(CpuState& c, uint32_t pc, uint16_t opcode, int turbo) {
    c.pc = pc;
    c.opcode = opcode;
    const int64_t start = c.cycles;
    c.insn_start = start;
    if (pc & 1) {
        if (c.trace) execute<false, true>(c, pc, 0);
        else execute<false>(c, pc, 0);
        c.cycles = start + (cur.clk >> turbo);
    } else {
        const Charge charge = charge_table[opcode];
        const int base = charge.base;
        const int k = charge.operand_dependent ? rc_cycle_correction(c, opcode) : charge.k;
        c.cycles = start + ((base + k) >> turbo);
        if (c.trace) execute<true, true>(c, pc, opcode);
        else execute<true>(c, pc, opcode);
        c.cycles += (cur.clk >> turbo) - (base >> turbo);
    }
    finish_step(c);
}

[[gnu::noinline]] void execute_charged_through_bus(CpuState& c, uint32_t pc, int turbo) {
    // At an odd pc there is no instruction: the recorded opcode is the word
    // the bus gives around it.
    execute_charged_slow(c, pc, m68k_read_memory_16(pc & ~1u), turbo);
}

// The charged step. BackToBack, the runtime's usual step, leaves the pc as
// the processor has it (the next step's first test sends bits 24-31 to the
// slow path, which clears them).
template <bool BackToBack>
[[gnu::always_inline]] inline void execute_charged(CpuState& c, int turbo) {
    const uint32_t pc = c.pc;
    // One test for an odd pc and for address bits 24-31, which the slow
    // path clears first.
    const uint8_t* const page = m68k_fetch_page[(pc >> M68K_FETCH_PAGE_BITS) & (M68K_FETCH_PAGES - 1)];
    const uint32_t offset = pc & (M68K_FETCH_PAGE_BYTES - 1);
    if ((pc & (~ADDR | 1)) || offset > M68K_FETCH_PAGE_BYTES - LONGEST || !page) [[unlikely]]
        return execute_charged_through_bus(c, pc & ADDR, turbo);
    const uint8_t* const p = page + offset;
    const uint32_t opcode = stream_word(p);
    const Charge& charge = charge_table[opcode];
    if (turbo | c.trace | charge.operand_dependent) [[unlikely]]
        return execute_charged_slow(c, pc, static_cast<uint16_t>(opcode), turbo);
    c.opcode = static_cast<uint16_t>(opcode);
    const int64_t start = c.cycles;
    c.insn_start = start;
    c.cycles = start + charge.upfront;
    // The core counts on from the base already charged. The processor is
    // found again through cur after the handler, so that this frame keeps
    // nothing across the call.
    cur.cpu = &c;
    execute<true>(c, pc, opcode, p + 2, charge.counted);
    CpuState& after = *cur.cpu;
    after.cycles += cur.clk;
    if constexpr (BackToBack) mirror_stack_pointer(after);
    else finish_step(after);
}

}  // namespace

void m68k_execute_charged(CpuState& c, int turbo) { execute_charged<false>(c, turbo); }

void m68k_execute_charged_back_to_back(CpuState& c, int turbo) { execute_charged<true>(c, turbo); }

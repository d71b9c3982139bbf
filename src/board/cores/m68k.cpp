// The 68000 core: decode table, the execute step, exception processing.
#include "board/cores/m68k.h"

#include "board/cores/m68k_internal.h"
#include "board/rc_cycles.h"

const uint8_t* m68k_fetch_page[M68K_FETCH_PAGES];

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
    cur.no_trace = 1;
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
    cur.no_trace = 1;
}

void privilege_violation(CpuState& c) {
    cur.clk += EXCEPTION_IDLE;
    exception(c, 8, cur.start);
    cur.no_trace = 1;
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
    cur.no_trace = 1;
    if (c.pc & 1) halt(c);
    in_group0 = false;
    throw AddressErrorTaken{};
}

}  // namespace m68k

using namespace m68k;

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
    }
    done = true;
}

int m68k_cycles(uint16_t opcode) { return charge_table[opcode].base; }

namespace {

// One instruction; with Fetched, `given` is the word at the (even) pc,
// already read by the caller. Returns the cycles used, counted from clk0
// (4, the opcode's prefetch, for the whole count).
template <bool Fetched>
[[gnu::always_inline]] inline int execute(CpuState& c, uint16_t given, int clk0 = 4) {
    cur.clk = clk0;
    cur.no_trace = 0;
    const uint32_t pc = c.pc;
    cur.start = pc;
    const bool traced = c.trace;
    try {
        if (!Fetched && (pc & 1)) [[unlikely]] {
            cur.ir = 0;
            address_error(c, pc, true, Fault{.pc = 0, .clk = -4, .ir = 0, .program = true});
        }
        const uint16_t op = Fetched ? given : m68k_fetch_word(pc & ADDR);
        cur.ir = op;
        c.pc = pc + 2;
        table[op](c, op);
        if (traced && !cur.no_trace) [[unlikely]] {
            // Trace: after the instruction (after STOP too, which then does
            // not stop).
            c.stopped = 0;
            cur.clk += BUS + EXCEPTION_IDLE;
            exception(c, 9, c.pc);
        }
    } catch (const AddressErrorTaken&) {
        in_group0 = false;
    }
    return cur.clk;
}

}  // namespace

int m68k_execute(CpuState& c) { return execute<false>(c, 0); }

namespace {

// After every step: the program counter kept to 24 bits, and the stack
// pointer of the current mode mirrored from A7, so that a saved machine
// never holds a stale one.
inline void finish_step(CpuState& c) {
    c.pc &= ADDR;
    (c.supervisor ? c.ssp : c.usp) = c.a[7];
}

// With turbo, each part of the charge is shifted on its own; a correction
// may depend on the operands; at an odd pc there is no opcode to charge and
// the address error's own count stands.
[[gnu::noinline]] void execute_charged_slow(CpuState& c, uint16_t opcode, int turbo) {
    const uint32_t pc = c.pc;
    c.opcode = opcode;
    const int64_t start = c.cycles;
    c.insn_start = start;
    if (pc & 1) {
        c.cycles = start + (execute<false>(c, 0) >> turbo);
    } else {
        const Charge charge = charge_table[opcode];
        const int base = charge.base;
        const int k = charge.operand_dependent ? rc_cycle_correction(c, opcode) : charge.k;
        c.cycles = start + ((base + k) >> turbo);
        const int used = execute<true>(c, opcode);
        c.cycles += (used >> turbo) - (base >> turbo);
    }
    finish_step(c);
}

}  // namespace

void m68k_execute_charged(CpuState& c, int turbo) {
    const uint32_t pc = c.pc & ADDR;
    c.pc = pc;
    // At an odd pc there is no instruction: the recorded opcode is the word
    // the bus gives around it.
    if (pc & 1) [[unlikely]] return execute_charged_slow(c, m68k_read_memory_16(pc & ~1u), turbo);
    const uint16_t opcode = m68k_fetch_word(pc);
    const Charge charge = charge_table[opcode];
    if (turbo | charge.operand_dependent) [[unlikely]] return execute_charged_slow(c, opcode, turbo);
    c.opcode = opcode;
    const int64_t start = c.cycles;
    c.insn_start = start;
    c.cycles = start + charge.upfront;
    // The core counts on from the base already charged.
    c.cycles += execute<true>(c, opcode, charge.counted);
    finish_step(c);
}

// Program flow: branches, jumps, subroutine calls and returns, traps, the
// status-register immediates, STOP, RESET and NOP.
#include "board/cores/m68k_internal.h"

namespace m68k {
namespace {

// A jump, branch or return to an odd address faults on the first prefetch
// there; the processor stacks the address after the opcode.
constexpr Fault BRANCH{.pc = 2, .clk = 0, .ir = 0, .program = true, .at_start = true};

template <Fault F = BRANCH> inline void jump(CpuState& c, uint32_t target) {
    if (target & 1) [[unlikely]] address_error(c, target, true, F);
    c.pc = target;
}

// Displacement word already in the processor's prefetch queue: reading it
// costs no bus cycle of this instruction.
inline int16_t queued_word(const CpuState&) { return static_cast<int16_t>(stream_word(cur.ip)); }

// Branches are instantiated per condition, which then folds to a flag test.
template <int cc> void op_bcc(CpuState& c, uint32_t op) {
    int32_t disp = static_cast<int8_t>(op & 0xFF);
    const bool word = disp == 0;
    if (word) disp = queued_word(c);
    const uint32_t base = c.pc;
    if (cc == 1) {  // BSR
        const uint32_t ret = word ? base + 2 : base;
        cur.clk += BRANCH_IDLE;
        push32(c, ret);
        // BSR has already loaded the target when its prefetch faults.
        c.pc = base + static_cast<uint32_t>(disp);
        if (c.pc & 1) [[unlikely]] address_error(c, c.pc, true, Fault{.program = true});
        cur.clk += BUS;
        return;
    }
    if (condition(c, cc)) {
        cur.clk += BRANCH_IDLE;
        jump(c, base + static_cast<uint32_t>(disp));
        cur.clk += BUS;
    } else {
        if (word) {
            c.pc += 2;
            cur.clk += 8;
        } else {
            cur.clk += 4;
        }
    }
}

template <int cc> void op_dbcc(CpuState& c, uint32_t op) {
    const int16_t disp = queued_word(c);
    if (condition(c, cc)) {
        c.pc += 2;
        cur.clk += 8;
        return;
    }
    uint32_t& d = c.d[op & 7];
    const uint32_t w = (d - 1) & 0xFFFF;
    if (w != 0xFFFF) {
        cur.clk += BRANCH_IDLE;
        // A faulting target leaves the count alone.
        jump<Fault{.pc = 4, .clk = 0, .ir = 0, .program = true, .at_start = true}>(
            c, c.pc + static_cast<uint32_t>(static_cast<int32_t>(disp)));
        d = (d & 0xFFFF0000u) | w;
        cur.clk += BUS;
    } else {
        d = (d & 0xFFFF0000u) | w;
        c.pc += 2;
        cur.clk += 10;
    }
}

// A faulting jump target: the modes with one displacement word find the
// word already prefetched, (xxx).L fetches only its second word. JMP stacks
// the address after the opcode, JSR its return address.
template <int M, bool Jsr = false> constexpr Fault jump_fault() {
    Fault f = BRANCH;
    if constexpr (Jsr) {
        f.at_start = false;
        f.pc = 0;
    }
    if constexpr (M == DI || M == AW || M == PCD) f.clk = -2;
    else if constexpr (M == AL) f.clk = -4;
    return f;
}

template <int S, int M> struct Jmp {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 4 || !is_control(M)) {
            illegal(c, op);
        } else {
            const uint32_t a = ea_address<4, M>(c, op & 7);
            jump<jump_fault<M>()>(c, a);
            cur.clk += jump_idle(M);
        }
    }
};

// JSR checks the target before it stacks the return address.
template <int S, int M> struct Jsr {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 4 || !is_control(M)) {
            illegal(c, op);
        } else {
            const uint32_t a = ea_address<4, M>(c, op & 7);
            if (a & 1) [[unlikely]] address_error(c, a, true, jump_fault<M, true>());
            push32(c, c.pc);
            c.pc = a;
            cur.clk += jump_idle(M);
        }
    }
};

void op_rts(CpuState& c, uint32_t) {
    const uint32_t pc = read<4>(c, c.a[7]);
    c.a[7] += 4;
    jump(c, pc);
    cur.clk += RETURN_IDLE;
}

void op_rtr(CpuState& c, uint32_t) {
    const uint32_t ccr = read<2>(c, c.a[7]);
    const uint32_t pc = read<4>(c, c.a[7] + 2);
    c.a[7] += 6;
    set_ccr(c, static_cast<uint16_t>(ccr));
    jump(c, pc);
    cur.clk += RETURN_IDLE;
}

void op_rte(CpuState& c, uint32_t) {
    if (!c.supervisor) {
        privilege_violation(c);
        return;
    }
    const uint32_t sr = read<2>(c, c.a[7]);
    const uint32_t pc = read<4>(c, c.a[7] + 2);
    c.a[7] += 6;
    set_sr(c, static_cast<uint16_t>(sr));
    jump(c, pc);
    cur.clk += RETURN_IDLE;
}

void op_trap(CpuState& c, uint32_t op) {
    cur.clk += EXCEPTION_IDLE;
    exception(c, 32 + static_cast<int>(op & 15), c.pc);
}

void op_trapv(CpuState& c, uint32_t) {
    if (c.flag_v) {
        cur.clk += EXCEPTION_IDLE;
        exception(c, 7, c.pc);
    }
}

void op_nop(CpuState&, uint32_t) {}

void op_stop(CpuState& c, uint32_t) {
    if (!c.supervisor) {
        privilege_violation(c);
        return;
    }
    const uint16_t sr = static_cast<uint16_t>(queued_word(c));
    c.pc += 2;
    // Stopped first, so that the status change reports both at once.
    c.stopped = 1;
    set_sr(c, sr);
}

void op_reset(CpuState& c, uint32_t) {
    if (!c.supervisor) {
        privilege_violation(c);
        return;
    }
    m68k_reset_instruction();
    cur.clk += RESET_IDLE;
}

// ORI/ANDI/EORI to CCR and SR.
template <int K, bool Sr> void op_sr_imm(CpuState& c, uint32_t) {
    if (Sr && !c.supervisor) {
        privilege_violation(c);
        return;
    }
    const uint16_t imm = fetch16(c);
    const uint16_t old = cpu_sr(c);
    uint16_t v = K == 0 ? (old | imm) : K == 1 ? (old & imm) : (old ^ imm);
    cur.clk += SR_IMM_IDLE;
    if (Sr) set_sr(c, v);
    else set_ccr(c, v & 0x1F);
}

}  // namespace

void build_flow(Handler* t) {
    const auto per_condition = []<int... cc>(std::integer_sequence<int, cc...>) {
        return std::array<std::array<Handler, 2>, 16>{{{op_bcc<cc>, op_dbcc<cc>}...}};
    }(std::make_integer_sequence<int, 16>{});
    for (uint32_t op = 0x6000; op < 0x7000; ++op) t[op] = per_condition[(op >> 8) & 15][0];
    for (uint32_t cc = 0; cc < 16; ++cc)
        for (uint32_t r = 0; r < 8; ++r) t[0x50C8 | cc << 8 | r] = per_condition[cc][1];
    for (uint32_t op = 0x4E80; op < 0x4F00; ++op) {
        const int m = mode_of(op & 0x3F);
        if (!valid_mode(m)) continue;
        t[op] = (op & 0x40) ? by_size_mode<Jmp>(2, m) : by_size_mode<Jsr>(2, m);
    }
    for (uint32_t v = 0; v < 16; ++v) t[0x4E40 | v] = op_trap;
    t[0x4E70] = op_reset;
    t[0x4E71] = op_nop;
    t[0x4E72] = op_stop;
    t[0x4E73] = op_rte;
    t[0x4E75] = op_rts;
    t[0x4E76] = op_trapv;
    t[0x4E77] = op_rtr;
    t[0x003C] = op_sr_imm<0, false>;
    t[0x007C] = op_sr_imm<0, true>;
    t[0x023C] = op_sr_imm<1, false>;
    t[0x027C] = op_sr_imm<1, true>;
    t[0x0A3C] = op_sr_imm<2, false>;
    t[0x0A7C] = op_sr_imm<2, true>;
}

}  // namespace m68k

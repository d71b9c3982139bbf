// Arithmetic and logic: ADD/SUB/AND/OR/EOR/CMP in all their forms, the
// immediate and quick forms, the extended and BCD forms, the one-operand
// instructions, multiply, divide, CHK and Scc.
#include "board/cores/m68k_internal.h"

namespace m68k {
namespace {

// Picks the operation at compile time. ADD and SUB go to alu_add and alu_sub. CMP only sets flags
// through alu_cmp and hands d back unchanged, and callers skip the write for it. AND, OR and EOR
// compute inline and set the flags through flags_logic.
template <int K, int S> inline uint32_t apply(CpuState& c, uint32_t s, uint32_t d) {
    if constexpr (K == K_ADD) return alu_add<S>(c, s, d);
    else if constexpr (K == K_SUB) return alu_sub<S>(c, s, d);
    else if constexpr (K == K_CMP) {
        alu_cmp<S>(c, s, d);
        return d;
    } else {
        uint32_t r;
        if constexpr (K == K_AND) r = s & d;
        else if constexpr (K == K_OR) r = s | d;
        else r = s ^ d;
        // The destination can be a whole data register, so bits above the operand size must be
        // dropped before the flags are set. Example: a byte AND of 0x12 with a register holding
        // 0xFFFFFF34 gives 0x10, not 0xFFFFFF10.
        r &= MASK<S>;
        flags_logic<S>(c, r);
        return r;
    }
}

// ---------------------------------------------------------------------------
// <ea>,Dn

template <int K, int S, int M> struct EaToDn {
    // Address register direct is accepted only for word and long ADD, SUB and CMP. For example, a
    // byte ADD from A0 decodes here but runs illegal.
    static constexpr bool valid =
        valid_mode(M) && !(M == AR && (S == 1 || K == K_AND || K == K_OR));
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!valid) {
            illegal(c, op);
        } else {
            // The source is read before the destination register number is taken from bits 9..11.
            // The idle time depends on the kind, on whether the size is long, and on the mode.
            const uint32_t v = read_ea<S, M>(c, op & 7);
            const int dr = (op >> 9) & 7;
            cur.clk += ea_to_dn_idle(K, S == 4, M);
            const uint32_t r = apply<K, S>(c, v, c.d[dr]);
            // CMP leaves the data register untouched; every other kind writes back only the sized
            // result.
            if constexpr (K != K_CMP) set_dreg<S>(c, dr, r);
        }
    }
};
template <int S, int M> using AddEaDn = EaToDn<K_ADD, S, M>;
template <int S, int M> using SubEaDn = EaToDn<K_SUB, S, M>;
template <int S, int M> using AndEaDn = EaToDn<K_AND, S, M>;
template <int S, int M> using OrEaDn = EaToDn<K_OR, S, M>;
template <int S, int M> using CmpEaDn = EaToDn<K_CMP, S, M>;

// ---------------------------------------------------------------------------
// Dn,<ea>

template <int K, int S, int M> struct DnToEa {
    // EOR accepts any data-alterable destination. The other kinds need a memory-alterable one, so
    // the M == DR branch below is taken only when this test admits DR.
    static constexpr bool valid = K == K_EOR ? is_data_alt(M) : is_mem_alt(M);
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!valid) {
            illegal(c, op);
        } else {
            const uint32_t s = c.d[(op >> 9) & 7];
            if constexpr (M == DR) {
                const uint32_t r = apply<K, S>(c, s, c.d[op & 7]);
                cur.clk += dn_to_dn_idle(S == 4);
                set_dreg<S>(c, op & 7, r);
            } else {
                // This is a read-modify-write at one address, computed once. pi_finish runs only
                // after the read, so a fault on the read comes before it.
                const uint32_t a = ea_address<S, M>(c, op & 7);
                const uint32_t d = read<S, read_fault<S, M>()>(c, a);
                pi_finish<S, M>(c, op & 7);
                write<S>(c, a, apply<K, S>(c, s, d));
            }
        }
    }
};
template <int S, int M> using AddDnEa = DnToEa<K_ADD, S, M>;
template <int S, int M> using SubDnEa = DnToEa<K_SUB, S, M>;
template <int S, int M> using AndDnEa = DnToEa<K_AND, S, M>;
template <int S, int M> using OrDnEa = DnToEa<K_OR, S, M>;
template <int S, int M> using EorDnEa = DnToEa<K_EOR, S, M>;

// ---------------------------------------------------------------------------
// ADDA, SUBA, CMPA (S is the source size, 2 or 4)

template <int K, int S, int M> struct AddrOp {
    static void run(CpuState& c, uint32_t op) {
        // S is the source size. A word source is sign-extended and then added to, subtracted from
        // or compared with the whole 32-bit address register. ADDA and SUBA leave the flags alone.
        // Example: a word source of 0xFFFF becomes 0xFFFFFFFF, so ADDA lowers the register by 1.
        if constexpr (S == 1 || !valid_mode(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = static_cast<uint32_t>(sext<S>(read_ea<S, M>(c, op & 7)));
            uint32_t& a = c.a[(op >> 9) & 7];
            cur.clk += address_op_idle(K, S == 4, M);
            if constexpr (K == K_CMP) alu_cmp<4>(c, v, a);
            else a = K == K_ADD ? a + v : a - v;
        }
    }
};
template <int S, int M> using Adda = AddrOp<K_ADD, S, M>;
template <int S, int M> using Suba = AddrOp<K_SUB, S, M>;
template <int S, int M> using Cmpa = AddrOp<K_CMP, S, M>;

// ---------------------------------------------------------------------------
// ORI, ANDI, SUBI, ADDI, EORI, CMPI

template <int K, int S, int M> struct Immediate {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!is_data_alt(M)) {
            illegal(c, op);
        } else {
            // A byte or word immediate comes from one extension word, masked to size; a long takes
            // two. Example: a byte immediate stored as the word 0x1234 yields 0x34. It precedes
            // any destination extension words in the instruction stream, so it is fetched before
            // ea_address.
            const uint32_t imm = S == 4 ? fetch32(c) : fetch16(c) & MASK<S>;
            if constexpr (M == DR) {
                cur.clk += immediate_dn_idle(K, S == 4);
                const uint32_t r = apply<K, S>(c, imm, c.d[op & 7]);
                if constexpr (K != K_CMP) set_dreg<S>(c, op & 7, r);
            } else {
                const uint32_t a = ea_address<S, M>(c, op & 7);
                const uint32_t d = read<S, read_fault<S, M>()>(c, a);
                pi_finish<S, M>(c, op & 7);
                const uint32_t r = apply<K, S>(c, imm, d);
                // CMPI to memory reads the operand and sets flags but never writes.
                if constexpr (K != K_CMP) write<S>(c, a, r);
            }
        }
    }
};
template <int S, int M> using Ori = Immediate<K_OR, S, M>;
template <int S, int M> using Andi = Immediate<K_AND, S, M>;
template <int S, int M> using Subi = Immediate<K_SUB, S, M>;
template <int S, int M> using Addi = Immediate<K_ADD, S, M>;
template <int S, int M> using Eori = Immediate<K_EOR, S, M>;
template <int S, int M> using Cmpi = Immediate<K_CMP, S, M>;

// ---------------------------------------------------------------------------
// ADDQ, SUBQ

template <int K, int S, int M> struct Quick {
    static void run(CpuState& c, uint32_t op) {
        // Any alterable mode is allowed, except that An is refused for byte size.
        if constexpr (!is_alterable(M) || (M == AR && S == 1)) {
            illegal(c, op);
        } else {
            uint32_t q = (op >> 9) & 7;
            // The 3-bit data field encodes 1..7 directly, and 0 stands for 8.
            if (q == 0) q = 8;
            if constexpr (M == DR) {
                cur.clk += quick_dn_idle(S == 4);
                set_dreg<S>(c, op & 7, apply<K, S>(c, q, c.d[op & 7]));
            } else if constexpr (M == AR) {
                cur.clk += quick_an_idle(K == K_ADD, S == 4);
                uint32_t& a = c.a[op & 7];
                a = K == K_ADD ? a + q : a - q;
            } else {
                const uint32_t a = ea_address<S, M>(c, op & 7);
                const uint32_t d = read<S, read_fault<S, M>()>(c, a);
                pi_finish<S, M>(c, op & 7);
                write<S>(c, a, apply<K, S>(c, q, d));
            }
        }
    }
};
template <int S, int M> using Addq = Quick<K_ADD, S, M>;
template <int S, int M> using Subq = Quick<K_SUB, S, M>;

// ---------------------------------------------------------------------------
// BCD arithmetic on bytes

uint32_t bcd_add(CpuState& c, uint32_t s, uint32_t d) {
    // bin is the plain binary sum with X. The low digit gets +6 when its digit sum exceeds 9, and
    // the high digit gets +0x60 when bin passes 0x99. Example: 0x45 + 0x38 with X clear gives bin
    // 0x7D, the low digits 5 + 8 = 13 > 9, so the result is 0x83.
    const uint32_t bin = d + s + c.flag_x;
    uint32_t res = bin;
    if ((d & 0xF) + (s & 0xF) + c.flag_x > 9) res += 6;
    const bool carry = bin > 0x99;
    if (carry) res += 0x60;
    // Example: 0x99 + 0x01 gives bin 0x9A, then 0xA0 after the low fix. Since bin > 0x99 the high
    // fix makes 0x100, so the byte is 0x00 and C and X are set.
    c.flag_c = c.flag_x = carry;
    c.flag_v = (~bin & res & 0x80) != 0;
    res &= 0xFF;
    c.flag_n = (res & 0x80) != 0;
    // Z is only ever cleared, never set. A chain of bytes therefore leaves Z set only if every
    // byte was zero, provided Z was set beforehand.
    if (res) c.flag_z = 0;
    return res;
}

uint32_t bcd_sub(CpuState& c, uint32_t s, uint32_t d) {
    // The 9-bit wrap keeps the borrow in bit 8. Example: 0x00 - 0x01 with X clear gives bin 0x1FF.
    // The low fix gives 0x1F9 and the high fix 0x199, so the byte is 0x99 with C and X set.
    const uint32_t bin = (d - s - c.flag_x) & 0x1FF;
    uint32_t res = bin;
    const bool low_borrow = static_cast<int>(d & 0xF) - static_cast<int>(s & 0xF) - c.flag_x < 0;
    if (low_borrow) res -= 6;
    const bool borrow = static_cast<int>(d) - static_cast<int>(s) - c.flag_x < 0;
    if (borrow) res -= 0x60;
    // C and X are also set when the corrections carry into bit 8, not only on a decimal borrow.
    c.flag_c = c.flag_x = borrow || (res & 0x100) != 0;
    c.flag_v = (bin & ~res & 0x80) != 0;
    res &= 0xFF;
    c.flag_n = (res & 0x80) != 0;
    if (res) c.flag_z = 0;
    return res;
}

// ---------------------------------------------------------------------------
// ADDX, SUBX, ABCD, SBCD: Dy,Dx or -(Ay),-(Ax)

enum XKind { X_ADD, X_SUB, X_ABCD, X_SBCD };

template <int K, int S> inline uint32_t apply_x(CpuState& c, uint32_t s, uint32_t d) {
    // The BCD forms see only the low byte of each operand, because the register forms pass whole
    // data registers.
    if constexpr (K == X_ADD) return alu_addx<S>(c, s, d);
    else if constexpr (K == X_SUB) return alu_subx<S>(c, s, d);
    else if constexpr (K == X_ABCD) return bcd_add(c, s & 0xFF, d & 0xFF);
    else return bcd_sub(c, s & 0xFF, d & 0xFF);
}

// -(An) operand of the two-register forms. A long one is read low word
// first: a fault reports An - 2 and leaves An unchanged.
template <int S> inline uint32_t read_predec(CpuState& c, int r) {
    constexpr Fault F{.pc = 2};
    if constexpr (S == 4) {
        // The new address is checked before the register is updated, so on an odd address An keeps
        // its old value.
        const uint32_t a = c.a[r] - 4;
        if (a & 1) [[unlikely]] address_error(c, a + 2, true, F);
        c.a[r] = a;
        return read<4, F>(c, a);
    } else {
        // A byte predecrement of A7 steps by 2, so the stack pointer stays even. Example: A7 =
        // 0x1000 becomes 0x0FFE.
        c.a[r] -= (S == 1 && r == 7) ? 2 : S;
        return read<S, F>(c, c.a[r]);
    }
}

template <int K, int S> void op_x(CpuState& c, uint32_t op) {
    const int ry = op & 7, rx = (op >> 9) & 7;
    // Bit 3 selects the form: clear for data registers (Dy,Dx), set for -(Ay),-(Ax).
    if (!(op & 8)) {
        cur.clk += extended_dn_idle(K == X_ABCD || K == X_SBCD, S == 4);
        set_dreg<S>(c, rx, apply_x<K, S>(c, c.d[ry], c.d[rx]));
    } else {
        cur.clk += EXTENDED_MEM_IDLE;
        // The source is decremented and read before the destination. When rx equals ry, the
        // register steps twice, so the two operands are adjacent. Example: a word op on
        // -(A0),-(A0) with A0 = 0x1004 reads from 0x1002 and from 0x1000, then writes to 0x1000.
        const uint32_t s = read_predec<S>(c, ry);
        const uint32_t d = read_predec<S>(c, rx);
        // c.a[rx] already holds the decremented destination address, so the result lands where the
        // destination was read.
        write<S>(c, c.a[rx], apply_x<K, S>(c, s, d));
    }
}

template <int S> void op_cmpm(CpuState& c, uint32_t op) {
    const int ry = op & 7, rx = (op >> 9) & 7;
    // What a fault leaves in the address registers: the source has stepped
    // (a long by one word), the destination has not.
    constexpr Fault F{.pc = 2};
    const uint32_t sa = c.a[ry];
    if (S == 4 && (sa & 1)) [[unlikely]] {
        c.a[ry] += 2;
        address_error(c, sa, true, F);
    }
    // A7 steps by 2 for bytes. The source register advances before the destination is read, so
    // with rx equal to ry the second read takes the next element. Example: a word op with A0 =
    // 0x2000 reads 0x2000 and 0x2002 and leaves A0 = 0x2004.
    c.a[ry] += (S == 1 && ry == 7) ? 2 : S;
    const uint32_t s = read<S, F>(c, sa);
    const uint32_t d = read<S, F>(c, c.a[rx]);
    c.a[rx] += (S == 1 && rx == 7) ? 2 : S;
    alu_cmp<S>(c, s, d);
}

// ---------------------------------------------------------------------------
// One-operand instructions

enum UKind { U_NEGX, U_CLR, U_NEG, U_NOT };

template <int K, int S> inline uint32_t apply_u(CpuState& c, uint32_t d) {
    // NEGX and NEG pass the operand as the source with 0 as the destination, giving 0 - d - X and
    // 0 - d.
    if constexpr (K == U_NEGX) return alu_subx<S>(c, d, 0);
    else if constexpr (K == U_NEG) return alu_sub<S>(c, d, 0);
    else if constexpr (K == U_NOT) {
        const uint32_t r = ~d & MASK<S>;
        flags_logic<S>(c, r);
        return r;
    } else {
        // CLR sets the flags for a zero result whatever the operand held.
        flags_logic<S>(c, 0);
        return 0;
    }
}

template <int K, int S, int M> struct Unary {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!is_data_alt(M)) {
            illegal(c, op);
        } else if constexpr (M == DR) {
            cur.clk += unary_dn_idle(S == 4);
            set_dreg<S>(c, op & 7, apply_u<K, S>(c, c.d[op & 7]));
        } else {
            const uint32_t a = ea_address<S, M>(c, op & 7);
            // Even CLR reads its memory operand before it writes.
            const uint32_t d = read<S, read_fault<S, M>()>(c, a);
            pi_finish<S, M>(c, op & 7);
            write<S>(c, a, apply_u<K, S>(c, d));
        }
    }
};
template <int S, int M> using Negx = Unary<U_NEGX, S, M>;
template <int S, int M> using Clr = Unary<U_CLR, S, M>;
template <int S, int M> using Neg = Unary<U_NEG, S, M>;
template <int S, int M> using Not = Unary<U_NOT, S, M>;

template <int S, int M> struct Tst {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!is_data_alt(M)) {
            illegal(c, op);
        } else {
            // Only the flags come from the operand; nothing is written.
            flags_logic<S>(c, read_ea<S, M>(c, op & 7));
        }
    }
};

template <int S, int M> struct Tas {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 1 || !is_data_alt(M)) {
            illegal(c, op);
        } else if constexpr (M == DR) {
            // The flags come from the low byte before bit 7 is set, and only bit 7 of the register
            // changes.
            flags_logic<1>(c, c.d[op & 7] & 0xFF);
            c.d[op & 7] |= 0x80;
        } else {
            const uint32_t a = ea_address<1, M>(c, op & 7);
            // The flags are taken from the value read, before the write sets bit 7.
            const uint32_t v = read<1>(c, a);
            flags_logic<1>(c, v);
            cur.clk += TAS_IDLE;
            write<1>(c, a, v | 0x80);
        }
    }
};

template <int S, int M> struct Nbcd {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 1 || !is_data_alt(M)) {
            illegal(c, op);
        } else if constexpr (M == DR) {
            cur.clk += NBCD_DN_IDLE;
            // bcd_sub with 0 as the destination computes 0 - operand - X, the decimal negation.
            set_dreg<1>(c, op & 7, bcd_sub(c, c.d[op & 7] & 0xFF, 0));
        } else {
            const uint32_t a = ea_address<1, M>(c, op & 7);
            const uint32_t d = read<1>(c, a);
            write<1>(c, a, bcd_sub(c, d, 0));
        }
    }
};

// ---------------------------------------------------------------------------
// Multiply and divide

template <int S, int M> struct Mulu {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = read_ea<2, M>(c, op & 7);
            uint32_t& d = c.d[(op >> 9) & 7];
            // Only the low word of Dn is used, and the 32-bit product replaces the whole register.
            // It cannot overflow, since 0xFFFF * 0xFFFF = 0xFFFE0001. Example: 300 * 200 = 60000 =
            // 0x0000EA60.
            d = (d & 0xFFFF) * v;
            flags_logic<4>(c, d);
            // The timing term depends on the bits of the 16-bit source.
            cur.clk += MUL_IDLE + mulu_term(static_cast<uint16_t>(v));
        }
    }
};

template <int S, int M> struct Muls {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = read_ea<2, M>(c, op & 7);
            uint32_t& d = c.d[(op >> 9) & 7];
            // Both operands are sign-extended from 16 bits. Example: -2 * 3 = -6 leaves
            // 0xFFFFFFFA.
            d = static_cast<uint32_t>(static_cast<int16_t>(d) * static_cast<int16_t>(v));
            flags_logic<4>(c, d);
            // The reference table's term where the runtime can read the
            // operand and correct it, the hardware's where it cannot.
            const uint16_t src = static_cast<uint16_t>(v);
            cur.clk += MUL_IDLE + ((M == PI || M == PD) ? muls_term(src) : muls_table_term(src));
        }
    }
};

void divide_by_zero(CpuState& c) {
    // Vector 5 is raised with the current pc. Callers clear C first and leave the destination
    // register unchanged.
    cur.clk += BUS + EXCEPTION_IDLE;
    exception(c, 5, c.pc);
}

template <int S, int M> struct Divu {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = read_ea<2, M>(c, op & 7);
            uint32_t& d = c.d[(op >> 9) & 7];
            // A zero divisor is caught before any timing is added or the quotient is computed.
            if (v == 0) {
                c.flag_c = 0;
                divide_by_zero(c);
                return;
            }
            // The core counts the reference table's time where the runtime
            // can read the divisor, and the exact count elsewhere.
            cur.clk += ((M == PI || M == PD) ? divu_time(d, static_cast<uint16_t>(v)) : DIVU_TABLE) - BUS;
            const uint32_t q = d / v;
            // The quotient must fit in 16 bits. Otherwise V and N are set, Z and C are cleared,
            // and Dn keeps its dividend. Example: 0x00100000 / 1 overflows.
            if (q > 0xFFFF) {
                c.flag_v = 1;
                c.flag_c = 0;
                c.flag_n = 1;
                c.flag_z = 0;
                return;
            }
            const uint32_t rem = d % v;
            // The remainder goes to the high word and the quotient to the low word, and the flags
            // come from the quotient. Example: 100 / 7 gives q = 14 and rem = 2, so Dn becomes
            // 0x0002000E.
            d = (rem << 16) | q;
            flags_logic<2>(c, q);
        }
    }
};

template <int S, int M> struct Divs {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = read_ea<2, M>(c, op & 7);
            uint32_t& d = c.d[(op >> 9) & 7];
            if (v == 0) {
                c.flag_c = 0;
                divide_by_zero(c);
                return;
            }
            const int32_t dividend = static_cast<int32_t>(d);
            const int16_t divisor = static_cast<int16_t>(v);
            cur.clk += ((M == PI || M == PD) ? divs_time(dividend, divisor) : DIVS_TABLE) - BUS;
            // Dividing in 64 bits keeps 0x80000000 / -1 defined. That case gives 2147483648, which
            // fails the range test below.
            const int64_t q = static_cast<int64_t>(dividend) / divisor;
            if (q > 32767 || q < -32768) {
                c.flag_v = 1;
                c.flag_c = 0;
                c.flag_n = 1;
                c.flag_z = 0;
                return;
            }
            const int64_t rem = static_cast<int64_t>(dividend) % divisor;
            // C++ truncates toward zero, so the remainder takes the dividend's sign. Example: -7 /
            // 2 gives q = -3 and rem = -1, so Dn becomes 0xFFFFFFFD.
            d = (static_cast<uint32_t>(rem) << 16) | (static_cast<uint32_t>(q) & 0xFFFF);
            flags_logic<2>(c, static_cast<uint32_t>(q));
        }
    }
};

// ---------------------------------------------------------------------------
// CHK <ea>,Dn

template <int S, int M> struct Chk {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            // Both the bound and the register are compared as signed 16-bit values.
            const int16_t bound = static_cast<int16_t>(read_ea<2, M>(c, op & 7));
            const int16_t v = static_cast<int16_t>(c.d[(op >> 9) & 7]);
            c.flag_z = v == 0;
            c.flag_v = 0;
            c.flag_c = 0;
            c.flag_n = v < 0;
            cur.clk += CHK_IDLE;
            // The trap (vector 6) is taken when the register is below zero or above the bound.
            // Otherwise only the flags and the idle time remain.
            if (v < 0 || v > bound) {
                // The processor compares with the bound first; a negative
                // register costs 2 more unless that difference came out
                // positive.
                const uint16_t diff = static_cast<uint16_t>(v - bound);
                // Example: v = -1 with bound 5 gives diff 0xFFFA, whose high bit is set, so the
                // cost is 30. With bound -2 the diff is 1, so the cost is 28.
                cur.clk += (v < 0 && (diff == 0 || (diff & 0x8000))) ? 30 : 28;
                exception(c, 6, c.pc);
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Scc

template <int S, int M> struct Scc {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 1 || !is_data_alt(M)) {
            illegal(c, op);
        } else {
            // The condition code is bits 8..11. The result byte is 0xFF when it holds and 0
            // otherwise.
            const bool t = condition(c, (op >> 8) & 15);
            if constexpr (M == DR) {
                if (t) cur.clk += SCC_TRUE_IDLE;
                set_dreg<1>(c, op & 7, t ? 0xFF : 0);
            } else {
                const uint32_t a = ea_address<1, M>(c, op & 7);
                read<1>(c, a);  // the processor reads before it writes
                write<1>(c, a, t ? 0xFF : 0);
            }
        }
    }
};

}  // namespace

// Walks all 65536 opcodes and assigns a handler only to those this file decodes. All other entries
// keep whatever the table already held. Operands whose low six bits give no valid mode are skipped
// entirely. The by_size_mode index is 0, 1 or 2 for byte, word or long.
void build_alu(Handler* t) {
    for (uint32_t op = 0; op < 0x10000; ++op) {
        const int m = mode_of(op & 0x3F);
        if (!valid_mode(m)) continue;
        const int size = (op >> 6) & 3;
        const int opmode = (op >> 6) & 7;
        switch (op >> 12) {
        case 0x0:
            if (op & 0x100) break;  // bit operations and MOVEP
            if (size == 3) break;
            // Bits 9..11 choose the immediate operation. Values 4 and 7 are not assigned here.
            switch ((op >> 9) & 7) {
            case 0: t[op] = by_size_mode<Ori>(size, m); break;
            case 1: t[op] = by_size_mode<Andi>(size, m); break;
            case 2: t[op] = by_size_mode<Subi>(size, m); break;
            case 3: t[op] = by_size_mode<Addi>(size, m); break;
            case 5: t[op] = by_size_mode<Eori>(size, m); break;
            case 6: t[op] = by_size_mode<Cmpi>(size, m); break;
            default: break;
            }
            break;
        case 0x4:
            // CHK is taken first, since its mask matches opcodes whose top byte can also fall in
            // the NEGX, CLR, NEG and NOT ranges. Opcode 0x4AFC is excluded from the TAS match.
            if ((op & 0xF1C0) == 0x4180) t[op] = by_size_mode<Chk>(1, m);
            else if (size != 3 && (op & 0xFF00) == 0x4000) t[op] = by_size_mode<Negx>(size, m);
            else if (size != 3 && (op & 0xFF00) == 0x4200) t[op] = by_size_mode<Clr>(size, m);
            else if (size != 3 && (op & 0xFF00) == 0x4400) t[op] = by_size_mode<Neg>(size, m);
            else if (size != 3 && (op & 0xFF00) == 0x4600) t[op] = by_size_mode<Not>(size, m);
            else if (size != 3 && (op & 0xFF00) == 0x4A00) t[op] = by_size_mode<Tst>(size, m);
            else if ((op & 0xFFC0) == 0x4AC0 && op != 0x4AFC) t[op] = by_size_mode<Tas>(0, m);
            else if ((op & 0xFFC0) == 0x4800) t[op] = by_size_mode<Nbcd>(0, m);
            break;
        case 0x5:
            if (size == 3) {
                // Size 3 in this group is Scc. Mode 1 encodings are left unassigned here.
                if (m != AR) t[op] = by_size_mode<Scc>(0, m);
            } else {
                // Bit 8 selects SUBQ over ADDQ; the size comes from bits 6..7.
                t[op] = (op & 0x100) ? by_size_mode<Subq>(size, m) : by_size_mode<Addq>(size, m);
            }
            break;
        case 0x8:
            // Opmodes 3 and 7 are the divides. Bits 4..8 equal to 10000 are SBCD. The remaining
            // opmodes 0..2 are <ea>,Dn and 4..6 are Dn,<ea>, with 4 subtracted to give the size.
            if (opmode == 3) t[op] = by_size_mode<Divu>(1, m);
            else if (opmode == 7) t[op] = by_size_mode<Divs>(1, m);
            else if ((op & 0x1F0) == 0x100) {
                t[op] = op_x<X_SBCD, 1>;
            } else if (opmode < 3) t[op] = by_size_mode<OrEaDn>(opmode, m);
            else t[op] = by_size_mode<OrDnEa>(opmode - 4, m);
            break;
        case 0x9:
        case 0xD: {
            const bool add = (op >> 12) == 0xD;
            // Opmode 3 is a word and 7 a long address op. Bit 8 set with bits 4..5 clear marks
            // ADDX or SUBX, whose size field here can only be 0..2.
            if (opmode == 3 || opmode == 7) {
                const int s = opmode == 3 ? 1 : 2;
                t[op] = add ? by_size_mode<Adda>(s, m) : by_size_mode<Suba>(s, m);
            } else if ((op & 0x130) == 0x100) {
                static constexpr Handler ADDX[3] = {op_x<X_ADD, 1>, op_x<X_ADD, 2>, op_x<X_ADD, 4>};
                static constexpr Handler SUBX[3] = {op_x<X_SUB, 1>, op_x<X_SUB, 2>, op_x<X_SUB, 4>};
                t[op] = add ? ADDX[size] : SUBX[size];
            } else if (opmode < 3) {
                t[op] = add ? by_size_mode<AddEaDn>(opmode, m) : by_size_mode<SubEaDn>(opmode, m);
            } else {
                t[op] = add ? by_size_mode<AddDnEa>(opmode - 4, m) : by_size_mode<SubDnEa>(opmode - 4, m);
            }
            break;
        }
        case 0xB:
            // An Dn,<ea> opmode with mode 1 is CMPM. Every other Dn,<ea> opmode here is EOR.
            if (opmode == 3 || opmode == 7) t[op] = by_size_mode<Cmpa>(opmode == 3 ? 1 : 2, m);
            else if (opmode < 3) t[op] = by_size_mode<CmpEaDn>(opmode, m);
            else if (m == AR) {
                static constexpr Handler CMPM[3] = {op_cmpm<1>, op_cmpm<2>, op_cmpm<4>};
                t[op] = CMPM[opmode - 4];
            } else t[op] = by_size_mode<EorDnEa>(opmode - 4, m);
            break;
        case 0xC:
            // MULU and MULS take opmodes 3 and 7, and ABCD uses the same bit 4..8 pattern as SBCD.
            if (opmode == 3) t[op] = by_size_mode<Mulu>(1, m);
            else if (opmode == 7) t[op] = by_size_mode<Muls>(1, m);
            else if ((op & 0x1F0) == 0x100) t[op] = op_x<X_ABCD, 1>;
            else if ((op & 0x1F8) == 0x140 || (op & 0x1F8) == 0x148 || (op & 0x1F8) == 0x188) {
                // EXG, installed by the move builder
            } else if (opmode < 3) t[op] = by_size_mode<AndEaDn>(opmode, m);
            else t[op] = by_size_mode<AndDnEa>(opmode - 4, m);
            break;
        default:
            break;
        }
    }
}

}  // namespace m68k

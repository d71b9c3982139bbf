// Shifts, rotates and single-bit operations.
#include "board/cores/m68k_internal.h"

namespace m68k {
namespace {

// The order matches the 2-bit type field that build_bits uses to index REG and MEM.
enum ShiftType { SH_AS, SH_LS, SH_ROX, SH_RO };

// Shifts v (S bytes) by n (0..63) places and sets the flags.
template <int T, bool L, int S> inline uint32_t shift(CpuState& c, uint32_t v, unsigned n) {
    constexpr unsigned BITS = 8 * S;
    constexpr uint32_t M = MASK<S>;
    v &= M;
    uint32_t r = v;
    c.flag_v = 0;
    // A zero count clears C, except ROX, which copies X into C. X is left as it was.
    if (n == 0) {
        c.flag_c = T == SH_ROX ? c.flag_x : 0;
    } else if constexpr (T == SH_AS && L) {
        if (n < BITS) {
            r = (v << n) & M;
            c.flag_c = (v >> (BITS - n)) & 1;
            // top covers the n + 1 high bits, which all pass through the sign position. V is set
            // when they are mixed. Example: a byte shifted by 2 gives top 0xE0, and v = 0x40 sets
            // V.
            const uint32_t top = n + 1 >= BITS ? M : M ^ (M >> (n + 1));
            c.flag_v = (v & top) != 0 && (v & top) != top;
        } else {
            r = 0;
            // A count equal to the width shifts bit 0 out last into C. Larger counts leave C
            // clear.
            c.flag_c = n == BITS ? (v & 1) : 0;
            c.flag_v = v != 0;
        }
        c.flag_x = c.flag_c;
    } else if constexpr (T == SH_AS) {
        const int32_t sv = sext<S>(v);
        if (n < BITS) {
            // The shift is arithmetic on the sign-extended value. C is the last bit out, bit n -
            // 1. Counts at or past the width fill with the sign.
            r = static_cast<uint32_t>(sv >> n) & M;
            c.flag_c = (sv >> (n - 1)) & 1;
        } else {
            r = sv < 0 ? M : 0;
            c.flag_c = sv < 0;
        }
        c.flag_x = c.flag_c;
    } else if constexpr (T == SH_LS && L) {
        if (n < BITS) {
            r = (v << n) & M;
            c.flag_c = (v >> (BITS - n)) & 1;
        } else {
            r = 0;
            c.flag_c = n == BITS ? (v & 1) : 0;
        }
        c.flag_x = c.flag_c;
    } else if constexpr (T == SH_LS) {
        if (n < BITS) {
            r = v >> n;
            c.flag_c = (v >> (n - 1)) & 1;
        } else {
            r = 0;
            // A logical right shift by exactly the width leaves the top bit in C.
            c.flag_c = n == BITS ? (v >> (BITS - 1)) : 0;
        }
        c.flag_x = c.flag_c;
    } else if constexpr (T == SH_RO) {
        // A count that is a multiple of the width leaves the value as it was. C still takes the
        // bit that would land at the end, bit 0 for left and the top bit for right. Rotation never
        // touches X.
        const unsigned k = n % BITS;
        if (k) r = L ? ((v << k) | (v >> (BITS - k))) & M : ((v >> k) | (v << (BITS - k))) & M;
        c.flag_c = L ? (r & 1) : (r >> (BITS - 1)) & 1;
    } else {
        // Rotation through X: a (BITS + 1)-bit rotation.
        const unsigned k = n % (BITS + 1);
        // X sits above the operand at bit BITS, forming a 9-, 17- or 33-bit value. Example: a byte
        // ROXL by 1 with X = 1 and v = 0x80 gives 0x01 with X and C set.
        uint64_t w = (static_cast<uint64_t>(c.flag_x) << BITS) | v;
        constexpr uint64_t WM = (uint64_t{1} << (BITS + 1)) - 1;
        if (k) {
            w = L ? ((w << k) | (w >> (BITS + 1 - k))) & WM : ((w >> k) | (w << (BITS + 1 - k))) & WM;
        }
        r = static_cast<uint32_t>(w) & M;
        c.flag_x = c.flag_c = static_cast<uint8_t>((w >> BITS) & 1);
    }
    c.flag_n = (r & MSB<S>) != 0;
    c.flag_z = r == 0;
    return r;
}

template <int T, bool L, int S, bool Reg> void op_shift_reg(CpuState& c, uint32_t op) {
    const int cnt = (op >> 9) & 7;
    unsigned n;
    // A register count uses Dn modulo 64. An immediate count of 0 encodes 8. Example: D0 = 70
    // gives n = 6.
    if constexpr (Reg) n = c.d[cnt] & 63;
    else n = cnt ? cnt : 8;
    const int r = op & 7;
    set_dreg<S>(c, r, shift<T, L, S>(c, c.d[r], n));
    // The idle time grows with the count actually used.
    cur.clk += shift_idle(S == 4, static_cast<int>(n));
}

template <int T, bool L> struct ShiftMemT {
    template <int S, int M> struct Op {
        static void run(CpuState& c, uint32_t op) {
            // Memory shifts exist only for words and always shift by one place.
            if constexpr (S != 2 || !is_mem_alt(M)) {
                illegal(c, op);
            } else {
                const uint32_t a = ea_address<2, M>(c, op & 7);
                const uint32_t v = read<2, read_fault<2, M>()>(c, a);
                write<2>(c, a, shift<T, L, 2>(c, v, 1));
            }
        }
    };
};

// Size index 1 selects the word instance.
template <int T, bool L> Handler shift_mem(int m) { return by_size_mode<ShiftMemT<T, L>::template Op>(1, m); }

// ---------------------------------------------------------------------------
// BTST, BCHG, BCLR, BSET

template <int B> inline uint32_t bit_apply(CpuState& c, uint32_t v, uint32_t mask) {
    // Z reflects the chosen bit as it was before any change.
    c.flag_z = (v & mask) == 0;
    if constexpr (B == B_CHG) return v ^ mask;
    else if constexpr (B == B_CLR) return v & ~mask;
    else if constexpr (B == B_SET) return v | mask;
    else return v;
}

// Imm: the bit number comes from an extension word, else from Dn.
template <int B, bool Imm> struct BitT {
    template <int S, int M> struct Op {
        // BTST reads with any data mode; with an immediate bit number, though, an immediate
        // operand is refused. The changing ops need a data-alterable operand.
        static constexpr bool valid = B == B_TST ? (Imm ? is_data(M) && M != IM : is_data(M))
                                                 : is_data_alt(M);
        static void run(CpuState& c, uint32_t op) {
            if constexpr (!valid) {
                illegal(c, op);
            } else {
                // The bit number's extension word comes before any operand extension words, so it
                // is fetched first.
                const uint32_t num = Imm ? fetch16(c) : c.d[(op >> 9) & 7];
                if constexpr (M == DR) {
                    uint32_t& d = c.d[op & 7];
                    // A register operand is 32 bits, so the bit number is taken modulo 32.
                    d = bit_apply<B>(c, d, 1u << (num & 31));
                    // The time for bit numbers 16..31; the runtime takes
                    // K_BIT_LOW off below.
                    cur.clk += bit_dn_idle(B);
                } else if constexpr (M == IM) {
                    // The immediate operand is the low byte of the next extension word; nothing is
                    // written back.
                    bit_apply<B>(c, fetch16(c) & 0xFF, 1u << (num & 7));
                    cur.clk += BIT_IMM_IDLE;
                } else {
                    const uint32_t a = ea_address<1, M>(c, op & 7);
                    const uint32_t v = read<1>(c, a);
                    // A memory operand is one byte, so the bit number is taken modulo 8. Example:
                    // bit number 10 tests bit 2.
                    const uint32_t r = bit_apply<B>(c, v, 1u << (num & 7));
                    if constexpr (B != B_TST) write<1>(c, a, r);
                }
            }
        }
    };
};

// Size index 0 selects the byte instance; the register form works on the whole register
// regardless.
template <int B, bool Imm> Handler bit_handler(int m) { return by_size_mode<BitT<B, Imm>::template Op>(0, m); }

}  // namespace

void build_bits(Handler* t) {
    // REG is indexed by shift type, then left, then size, then register count.
    static constexpr Handler REG[4][2][3][2] = {
#define SHIFT_SIZES(T, L)                                                              \
    {{op_shift_reg<T, L, 1, false>, op_shift_reg<T, L, 1, true>},                     \
     {op_shift_reg<T, L, 2, false>, op_shift_reg<T, L, 2, true>},                     \
     {op_shift_reg<T, L, 4, false>, op_shift_reg<T, L, 4, true>}}
        {SHIFT_SIZES(SH_AS, false), SHIFT_SIZES(SH_AS, true)},
        {SHIFT_SIZES(SH_LS, false), SHIFT_SIZES(SH_LS, true)},
        {SHIFT_SIZES(SH_ROX, false), SHIFT_SIZES(SH_ROX, true)},
        {SHIFT_SIZES(SH_RO, false), SHIFT_SIZES(SH_RO, true)},
#undef SHIFT_SIZES
    };
    using MemFn = Handler (*)(int);
    static constexpr MemFn MEM[4][2] = {
        {shift_mem<SH_AS, false>, shift_mem<SH_AS, true>},
        {shift_mem<SH_LS, false>, shift_mem<SH_LS, true>},
        {shift_mem<SH_ROX, false>, shift_mem<SH_ROX, true>},
        {shift_mem<SH_RO, false>, shift_mem<SH_RO, true>},
    };
    using BitFn = Handler (*)(int);
    static constexpr BitFn BITS[4][2] = {
        {bit_handler<B_TST, false>, bit_handler<B_TST, true>},
        {bit_handler<B_CHG, false>, bit_handler<B_CHG, true>},
        {bit_handler<B_CLR, false>, bit_handler<B_CLR, true>},
        {bit_handler<B_SET, false>, bit_handler<B_SET, true>},
    };

    for (uint32_t op = 0xE000; op < 0xF000; ++op) {
        const int size = (op >> 6) & 3;
        const bool left = op & 0x100;
        if (size != 3) {
            // Bits 3..4 give the type, bit 8 the direction, and bit 5 whether the count comes from
            // a register.
            t[op] = REG[(op >> 3) & 3][left][size][(op >> 5) & 1];
        } else if (!(op & 0x800)) {
            const int m = mode_of(op & 0x3F);
            if (valid_mode(m)) t[op] = MEM[(op >> 9) & 3][left](m);
        }
    }
    for (uint32_t op = 0; op < 0x1000; ++op) {
        const int m = mode_of(op & 0x3F);
        if (!valid_mode(m)) continue;
        // With bit 8 set the bit number comes from Dn, and mode 1 is left for other handlers. Top
        // byte 0x08 marks the immediate forms. In both, bits 6..7 pick the operation.
        if ((op & 0x100) && m != AR) t[op] = BITS[(op >> 6) & 3][0](m);
        else if ((op & 0xFF00) == 0x0800) t[op] = BITS[(op >> 6) & 3][1](m);
    }
}

}  // namespace m68k

// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, EXT,
// LINK, UNLK and the status-register moves.
#include "board/cores/m68k_internal.h"

namespace m68k {
namespace {

// Indexes 0 to 7 select D0 to D7 and 8 to 15 select A0 to A7, the order of the MOVEM mask bits in
// every mode but -(An).
inline uint32_t& reg16(CpuState& c, int i) { return i < 8 ? c.d[i] : c.a[i - 8]; }

// ---------------------------------------------------------------------------
// MOVE / MOVEA

// A faulting MOVE write. For -(An) the processor has already prefetched the
// next word (for .W and .B it is then in the instruction register); for
// (xxx).L after a memory operand it has not yet fetched the address's
// second word.
template <int S, int SM, int DM> constexpr Fault move_write_fault() {
    // Destinations not named below keep the default Fault, reported relative to the pc after all
    // extension words; in the (xxx).L case the second address word has not been fetched yet, so
    // the stacked pc and the cycle count both step back.
    Fault f{};
    if constexpr (DM == AI || DM == PI) {
        f.pc = 2;
    } else if constexpr (DM == PD) {
        f.pc = 2;
        f.clk = 4;
        f.ir = S == 4 ? 0 : 1;
    } else if constexpr (DM == AL && is_mem(SM)) {
        f.pc = -2;
        f.clk = -4;
    }
    return f;
}

// Every source/destination pair is instantiated so the tables stay square; pairs that fail `valid`
// (byte from An, non-alterable destination, byte MOVEA) run illegal().
template <int S, int SM, int DM> struct Move {
    static constexpr bool valid = valid_mode(SM) && !(S == 1 && SM == AR) &&
                                  (is_data_alt(DM) || (DM == AR && S != 1));
    static void run(CpuState& c, uint32_t op) {
        if constexpr (!valid) {
            illegal(c, op);
        } else {
            // The source, with its extension words, is read before the destination's extension
            // words are fetched, the processor's order; a source fault ends the instruction before
            // any destination work.
            const uint32_t v = read_ea<S, SM>(c, op & 7);
            const int dr = (op >> 9) & 7;
            constexpr Fault F = move_write_fault<S, SM, DM>();
            if constexpr (DM == DR) {
                set_dreg<S>(c, dr, v);
                flags_logic<S>(c, v);
            } else if constexpr (DM == AR) {
                // MOVEA sign-extends and leaves the flags alone: a word 0x8000 becomes 0xFFFF8000.
                c.a[dr] = static_cast<uint32_t>(sext<S>(v));
            } else if constexpr (S != 4) {
                // Byte and word flags are set before the write, so a faulting write leaves them
                // already updated.
                flags_logic<S>(c, v);
                if constexpr (DM == PI) {
                    // The register steps after the write.
                    write<S, F>(c, c.a[dr], v);
                    // A byte through (A7)+ steps by 2 so the stack pointer stays even.
                    c.a[dr] += (S == 1 && dr == 7) ? 2 : S;
                } else {
                    // PdIdle false leaves out the 2-cycle predecrement pause for MOVE's
                    // destination.
                    write<S, F>(c, ea_address<S, DM, false>(c, dr), v);
                }
            } else {
                // Long: what a faulting write leaves in the flags depends on
                // how far the processor got. A memory operand's low word is
                // tested as it is read (kept for (An), (An)+ and (xxx).L);
                // other destinations test the high word before the write (a
                // register operand into d16(An) or d8(An,Xn) without touching
                // V and C). A register operand into (xxx).W has been tested
                // whole while the address word was fetched. A register
                // operand into (An) or (An)+ leaves the flags alone. The whole
                // value sets them once written.
                if constexpr (DM == AI || DM == PI || (DM == AL && is_mem(SM))) {
                    if constexpr (is_mem(SM)) flags_logic<2>(c, v & 0xFFFF);
                } else if constexpr (!is_mem(SM) && DM == AW) {
                    flags_logic<4>(c, v);
                } else if constexpr (!is_mem(SM) && (DM == DI || DM == IX)) {
                    c.flag_n = v >> 31;
                    c.flag_z = (v >> 16) == 0;
                } else {
                    flags_logic<2>(c, v >> 16);
                }
                if constexpr (DM == PI) {
                    write<4, F>(c, c.a[dr], v);
                    c.a[dr] += 4;
                } else if constexpr (DM == PD) {
                    // The low word goes first, to An - 2; An changes only
                    // once both are written.
                    const uint32_t a = c.a[dr] - 4;
                    // An odd a means a + 2 is odd too; the fault reports a + 2 because the low
                    // word is written first. An = 0x1001 gives a = 0x0FFD and a reported 0x0FFF.
                    if (a & 1) [[unlikely]] address_error(c, a + 2, false, F);
                    write<4, F>(c, a, v);
                    // An takes its new value only after both words are written, so a fault leaves
                    // it unchanged.
                    c.a[dr] = a;
                } else {
                    write<4, F>(c, ea_address<4, DM, false>(c, dr), v);
                }
                // Whatever partial flags were set above, a completed write ends with flags from
                // the whole long.
                flags_logic<4>(c, v);
            }
        }
    }
};

// Compile-time tables indexed [source mode][destination mode], one per size.
template <int S, int SM, int... DM>
constexpr std::array<Handler, NMODES> move_row(std::integer_sequence<int, DM...>) {
    return {&Move<S, SM, DM>::run...};
}
template <int S, int... SM>
constexpr std::array<std::array<Handler, NMODES>, NMODES> move_square(std::integer_sequence<int, SM...>) {
    return {move_row<S, SM>(std::make_integer_sequence<int, NMODES>{})...};
}
constexpr auto MOVE_B = move_square<1>(std::make_integer_sequence<int, NMODES>{});
constexpr auto MOVE_W = move_square<2>(std::make_integer_sequence<int, NMODES>{});
constexpr auto MOVE_L = move_square<4>(std::make_integer_sequence<int, NMODES>{});

void op_moveq(CpuState& c, uint32_t op) {
    // The 8-bit immediate is sign-extended to 32 bits: 0xFF loads 0xFFFFFFFF and sets N.
    const uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF));
    c.d[(op >> 9) & 7] = v;
    flags_logic<4>(c, v);
}

// ---------------------------------------------------------------------------
// LEA / PEA

template <int S, int M> struct Lea {
    static void run(CpuState& c, uint32_t op) {
        // The builder passes size index 2 (S = 4); only control modes compute an address here, the
        // rest are illegal.
        if constexpr (S != 4 || !is_control(M)) {
            illegal(c, op);
        } else {
            const uint32_t a = ea_address<4, M>(c, op & 7);
            // Indexed modes take extra idle cycles on top of the address calculation's own.
            if constexpr (M == IX || M == PCX) cur.clk += INDEX_IDLE;
            c.a[(op >> 9) & 7] = a;
        }
    }
};

template <int S, int M> struct Pea {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 4 || !is_control(M)) {
            illegal(c, op);
        } else {
            const uint32_t a = ea_address<4, M>(c, op & 7);
            if constexpr (M == IX || M == PCX) cur.clk += INDEX_IDLE;
            push32(c, a);
        }
    }
};

// ---------------------------------------------------------------------------
// MOVEM

// The processor has fetched the word after the register mask (or after the
// address) when a transfer faults.
template <int M> constexpr Fault movem_fault() {
    // PC-relative modes fault in program space; all others report data space.
    return Fault{.pc = 2, .clk = 0, .ir = 0, .program = M == PCD || M == PCX};
}

template <int S, int M> struct MovemToMem {
    static void run(CpuState& c, uint32_t op) {
        // Only -(An) and the control modes up to AL, which are also alterable, are accepted; byte
        // size never is.
        if constexpr (S == 1 || !(M == PD || (is_control(M) && M <= AL))) {
            illegal(c, op);
        } else {
            const uint16_t mask = fetch16(c);
            const int r = op & 7;
            if constexpr (M == PD) {
                uint32_t a = c.a[r];
                // Predecrement walks the mask from bit 0 = A7 (reg16 index 15) to bit 15 = D0, at
                // descending addresses. When An is in the list, its unchanged original value is
                // stored, since An is written back only after the loop.
                for (int i = 0; i < 16; ++i) {
                    if (mask & (1u << i)) {
                        a -= S;
                        // A long goes low word first.
                        if (S == 4 && (a & 1)) [[unlikely]] address_error(c, a + 2, false, movem_fault<M>());
                        write<S, movem_fault<M>()>(c, a, reg16(c, 15 - i));
                    }
                }
                c.a[r] = a;
            } else {
                // Control modes store in ascending address order, mask bit i taking reg16(i).
                uint32_t a = ea_address<S, M>(c, r);
                for (int i = 0; i < 16; ++i) {
                    if (mask & (1u << i)) {
                        write<S, movem_fault<M>()>(c, a, reg16(c, i));
                        a += S;
                    }
                }
            }
        }
    }
};

template <int S, int M> struct MovemToReg {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S == 1 || !(M == PI || is_control(M))) {
            illegal(c, op);
        } else {
            const uint16_t mask = fetch16(c);
            const int r = op & 7;
            uint32_t a;
            // (An)+ starts from An directly; ea_address would step the register by one operand.
            if constexpr (M == PI) a = c.a[r];
            else a = ea_address<S, M>(c, r);
            constexpr Fault F = movem_fault<M>();
            for (int i = 0; i < 16; ++i) {
                if (mask & (1u << i)) {
                    // Word loads sign-extend into the whole register, data registers included:
                    // 0x8000 loads 0xFFFF8000.
                    reg16(c, i) = static_cast<uint32_t>(sext<S>(read<S, F>(c, a)));
                    a += S;
                }
            }
            // The processor reads one word beyond the last register.
            read<2, F>(c, a);
            // The address after the last register, before the extra read, is written back,
            // replacing any value just loaded into An itself.
            if constexpr (M == PI) c.a[r] = a;
        }
    }
};

// ---------------------------------------------------------------------------
// MOVEP: bytes at alternate addresses.

void op_movep(CpuState& c, uint32_t op) {
    const int dr = (op >> 9) & 7;
    const uint32_t a = c.a[op & 7] + static_cast<int16_t>(fetch16(c));
    // Bits 7 and 6 select word from memory, long from memory, word to memory, long to memory;
    // bytes sit at a, a + 2, a + 4, a + 6, most significant first. Byte accesses are never checked
    // for alignment.
    switch ((op >> 6) & 3) {
    case 0: {
        const uint32_t hi = read<1>(c, a), lo = read<1>(c, a + 2);
        // The word form keeps the register's upper half.
        set_dreg<2>(c, dr, (hi << 8) | lo);
        break;
    }
    case 1: {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | read<1>(c, a + 2 * i);
        c.d[dr] = v;
        break;
    }
    case 2:
        write<1>(c, a, c.d[dr] >> 8);
        write<1>(c, a + 2, c.d[dr]);
        break;
    default:
        for (int i = 0; i < 4; ++i) write<1>(c, a + 2 * i, c.d[dr] >> (24 - 8 * i));
        break;
    }
}

// ---------------------------------------------------------------------------
// Status register moves

template <int S, int M> struct MoveFromSr {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data_alt(M)) {
            illegal(c, op);
        } else if constexpr (M == DR) {
            cur.clk += MOVE_FROM_SR_DN_IDLE;
            set_dreg<2>(c, op & 7, cpu_sr(c));
        } else {
            const uint32_t a = ea_address<2, M>(c, op & 7);
            read<2, read_fault<2, M>()>(c, a);  // the processor reads before it writes
            write<2>(c, a, cpu_sr(c));
        }
    }
};

template <int S, int M> struct MoveToCcr {
    static void run(CpuState& c, uint32_t op) {
        // set_ccr uses only bits 0 to 4 of the operand; the upper byte is read and dropped.
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            const uint32_t v = read_ea<2, M>(c, op & 7);
            cur.clk += MOVE_TO_SR_IDLE;
            set_ccr(c, static_cast<uint16_t>(v));
        }
    }
};

template <int S, int M> struct MoveToSr {
    static void run(CpuState& c, uint32_t op) {
        if constexpr (S != 2 || !is_data(M)) {
            illegal(c, op);
        } else {
            // Privilege is checked before any operand access, so a violation performs no bus cycle
            // for the operand.
            if (!c.supervisor) {
                privilege_violation(c);
                return;
            }
            const uint32_t v = read_ea<2, M>(c, op & 7);
            cur.clk += MOVE_TO_SR_IDLE;
            // set_sr may switch between the user and supervisor stack pointers when S changes.
            set_sr(c, static_cast<uint16_t>(v));
        }
    }
};

void op_move_usp(CpuState& c, uint32_t op) {
    if (!c.supervisor) {
        privilege_violation(c);
        return;
    }
    // Bit 3 set copies USP into An; clear copies An into USP.
    if (op & 8) c.a[op & 7] = c.usp;
    else c.usp = c.a[op & 7];
}

// ---------------------------------------------------------------------------
// Register shuffles

void op_exg(CpuState& c, uint32_t op) {
    const int rx = (op >> 9) & 7, ry = op & 7;
    uint32_t *x, *y;
    // Bits 7 to 3 select the pair: 0x08 two data registers, 0x09 two address registers, anything
    // else Dx with Ay (the builder registers only 0x11 besides those two).
    switch ((op >> 3) & 0x1F) {
    case 0x08: x = &c.d[rx]; y = &c.d[ry]; break;
    case 0x09: x = &c.a[rx]; y = &c.a[ry]; break;
    default: x = &c.d[rx]; y = &c.a[ry]; break;
    }
    const uint32_t t = *x;
    *x = *y;
    *y = t;
    cur.clk += EXG_IDLE;
}

void op_swap(CpuState& c, uint32_t op) {
    uint32_t& d = c.d[op & 7];
    // Rotating by 16 exchanges the halves; the flags test the whole result.
    d = (d >> 16) | (d << 16);
    flags_logic<4>(c, d);
}

void op_ext_w(CpuState& c, uint32_t op) {
    uint32_t& d = c.d[op & 7];
    // The byte is sign-extended to a word and only the low word changes; flags test the word.
    const uint32_t v = static_cast<uint16_t>(static_cast<int8_t>(d));
    d = (d & 0xFFFF0000u) | v;
    flags_logic<2>(c, v);
}

void op_ext_l(CpuState& c, uint32_t op) {
    uint32_t& d = c.d[op & 7];
    d = static_cast<uint32_t>(static_cast<int16_t>(d));
    flags_logic<4>(c, d);
}

void op_link(CpuState& c, uint32_t op) {
    const int r = op & 7;
    const int16_t disp = static_cast<int16_t>(fetch16(c));
    // The register's value is taken before push32 lowers A7, so LINK A7 pushes the old stack
    // pointer.
    push32(c, c.a[r]);
    c.a[r] = c.a[7];
    // The displacement is sign-extended; a negative one reserves a frame below the new frame
    // pointer.
    c.a[7] += static_cast<uint32_t>(static_cast<int32_t>(disp));
}

void op_unlk(CpuState& c, uint32_t op) {
    const int r = op & 7;
    // The saved value is read before any register changes, so a fault leaves An and A7 intact.
    const uint32_t v = read<4, Fault{.pc = 2}>(c, c.a[r]);
    // A7 is set first and An second, so UNLK A7 ends with the loaded value in A7.
    c.a[7] = c.a[r] + 4;
    c.a[r] = v;
}

}  // namespace

void build_move(Handler* t) {
    // The size field is 1 byte, 2 long, 3 word. The destination's mode (bits 8 to 6) and register
    // (bits 11 to 9) are rebuilt into the mode/register layout mode_of expects.
    for (uint32_t op = 0x1000; op < 0x4000; ++op) {
        const int sm = mode_of(op & 0x3F);
        const int dm = mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7));
        if (!valid_mode(sm) || !valid_mode(dm)) continue;
        switch (op >> 12) {
        case 1: t[op] = MOVE_B[sm][dm]; break;
        case 2: t[op] = MOVE_L[sm][dm]; break;
        default: t[op] = MOVE_W[sm][dm]; break;
        }
    }
    for (uint32_t op = 0x7000; op < 0x8000; ++op)
        if (!(op & 0x100)) t[op] = op_moveq;

    // Each opcode takes the first matching pattern. Requiring m >= AI keeps register-direct
    // encodings away from PEA and MOVEM, where SWAP and EXT live.
    for (uint32_t op = 0; op < 0x10000; ++op) {
        const int m = mode_of(op & 0x3F);
        if (!valid_mode(m)) continue;
        if ((op & 0xF1C0) == 0x41C0) t[op] = by_size_mode<Lea>(2, m);
        else if ((op & 0xFFC0) == 0x4840 && m >= AI) t[op] = by_size_mode<Pea>(2, m);
        else if ((op & 0xFB80) == 0x4880 && m >= AI) {
            // Bit 6 selects long (index 2, S = 4), otherwise word (index 1, S = 2).
            const int size = (op & 0x40) ? 2 : 1;
            t[op] = (op & 0x400) ? by_size_mode<MovemToReg>(size, m) : by_size_mode<MovemToMem>(size, m);
        } else if ((op & 0xF138) == 0x0108) t[op] = op_movep;
        else if ((op & 0xFFC0) == 0x40C0) t[op] = by_size_mode<MoveFromSr>(1, m);
        else if ((op & 0xFFC0) == 0x44C0) t[op] = by_size_mode<MoveToCcr>(1, m);
        else if ((op & 0xFFC0) == 0x46C0) t[op] = by_size_mode<MoveToSr>(1, m);
    }
    for (uint32_t op = 0x4E60; op < 0x4E70; ++op) t[op] = op_move_usp;
    // All three EXG forms for every register pair share op_exg, which decodes the form itself.
    for (uint32_t rx = 0; rx < 8; ++rx)
        for (uint32_t ry = 0; ry < 8; ++ry) {
            t[0xC140 | rx << 9 | ry] = op_exg;
            t[0xC148 | rx << 9 | ry] = op_exg;
            t[0xC188 | rx << 9 | ry] = op_exg;
        }
    for (uint32_t r = 0; r < 8; ++r) {
        t[0x4840 | r] = op_swap;
        t[0x4880 | r] = op_ext_w;
        t[0x48C0 | r] = op_ext_l;
        t[0x4E50 | r] = op_link;
        t[0x4E58 | r] = op_unlk;
    }
}

}  // namespace m68k

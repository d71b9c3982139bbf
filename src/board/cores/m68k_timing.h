// The 68000's instruction timing, described once. Everything that needs an
// instruction's time reads it from here: the core's handlers (their internal
// cycles), the core's base cycle table (charged before an instruction runs),
// the runtime's corrections on top of that table, the point at which the
// processor samples its interrupt lines, and the moment of a write inside
// an instruction (which the bus uses for the writes the board can time).
//
// An instruction's time is 4 cycles per bus word (the opcode's own
// prefetch, extension words, operands) plus the internal cycles of this
// file. The core counts the bus words as it makes them; the table adds them
// up from the addressing modes.
//
// The core's table deliberately matches a reference table that differs
// from the hardware for a few instructions. There the core counts the
// hardware's time minus a correction k, and the runtime adds k back (the
// K_ constants and operand_term below), so that the up-front charge stays
// the reference table's and the total the hardware's.
#pragma once

#include <cstdint>

namespace m68k {

// ---------------------------------------------------------------------------
// Addressing modes: the opcode's 3-bit mode for 0..6, then 7 + register for
// the mode-7 forms.
enum Mode : int { DR = 0, AR, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IM, NMODES };

constexpr int mode_of(uint32_t field6) {
    const int m = (field6 >> 3) & 7;
    return m < 7 ? m : 7 + static_cast<int>(field6 & 7);
}

constexpr bool is_mem(int m) { return m >= AI && m <= PCX; }
constexpr bool valid_mode(int m) { return m < NMODES; }

// One bus word.
constexpr int BUS = 4;

// Extension words a mode fetches (#imm: one per operand word).
constexpr int ext_words(int m, bool lng) {
    switch (m) {
    case DI: case IX: case AW: case PCD: case PCX: return 1;
    case AL: return 2;
    case IM: return lng ? 2 : 1;
    default: return 0;
    }
}

// Pauses of the address calculation: the index addition, and the one
// before a predecrement (which MOVE and MOVEM, writing through it, skip).
constexpr int index_idle(int m) { return m == IX || m == PCX ? 2 : 0; }
constexpr int calc_idle(int m) { return m == PD ? 2 : index_idle(m); }

// Address calculation of a control mode (or MOVEM's -(An)), without the
// operand access.
constexpr int control_time(int m) { return BUS * ext_words(m, false) + index_idle(m); }

// Source operand: address calculation and the read.
constexpr int ea_time(int m, bool lng) {
    return BUS * ext_words(m, lng) + calc_idle(m) + (is_mem(m) ? BUS * (lng ? 2 : 1) : 0);
}

// MOVE's destination: the processor does not pause before a predecrement
// it writes through.
constexpr int move_dest_time(int m, bool lng) { return ea_time(m, lng) - (m == PD ? calc_idle(PD) : 0); }

// ---------------------------------------------------------------------------
// Corrections: what the hardware takes beyond the reference table (and so
// beyond the core's count), added by the runtime.

constexpr int K_LONG_REG_SOURCE = 2;  // ADD/SUB/AND/OR.L <ea>,Dn and ADDA/SUBA.L from Dn or An
constexpr int K_ADDA_W_IMM = -2;      // ADDA.W/SUBA.W #imm,An
constexpr int K_ANDI_L_DN = 2;        // ANDI.L #imm,Dn
constexpr int K_ADDQ_W_AN = 4;        // ADDQ.W #q,An
constexpr int K_BIT_LOW = -2;         // BCHG/BCLR/BSET on Dn, bit number below 16

// The corrections that depend on operands, worked out as the instruction
// comes (operand_correction in the runtime).
enum OperandTerm : uint8_t { T_NONE, T_MULS, T_DIVU, T_DIVS, T_BIT_IMM, T_BIT_REG };

// ---------------------------------------------------------------------------
// Internal cycles by instruction family, as the core counts them (the
// hardware's minus the correction, where there is one).

enum AluKind { K_ADD, K_SUB, K_AND, K_OR, K_EOR, K_CMP };

// ADD/SUB/AND/OR/CMP <ea>,Dn: long operations end with internal cycles.
constexpr int ea_to_dn_idle(int kind, bool lng, int m) {
    if (!lng) return 0;
    if (kind == K_CMP) return 2;
    if (m == IM) return 4;
    if (m == DR || m == AR) return 4 - K_LONG_REG_SOURCE;
    return 2;
}

// ADD/SUB/AND/OR/EOR Dn,Dn long (the memory forms have none).
constexpr int dn_to_dn_idle(bool lng) { return lng ? 4 : 0; }

// ADDA/SUBA (word source sign-extended) and CMPA.
constexpr int address_op_idle(int kind, bool lng, int m) {
    if (kind == K_CMP) return 2;
    if (!lng) return m == IM ? 4 - K_ADDA_W_IMM : 4;
    if (m == IM) return 4;
    if (m == DR || m == AR) return 4 - K_LONG_REG_SOURCE;
    return 2;
}

// ORI/ANDI/SUBI/ADDI/EORI/CMPI to Dn, long.
constexpr int immediate_dn_idle(int kind, bool lng) {
    if (!lng) return 0;
    if (kind == K_CMP) return 2;
    if (kind == K_AND) return 4 - K_ANDI_L_DN;
    return 4;
}

// ADDQ/SUBQ: long to Dn, and every size to An (ADDQ.W corrected).
constexpr int quick_dn_idle(bool lng) { return lng ? 4 : 0; }
constexpr int quick_an_idle(bool add, bool lng) { return add && !lng ? 4 - K_ADDQ_W_AN : 4; }

// NEGX/CLR/NEG/NOT Dn, long.
constexpr int unary_dn_idle(bool lng) { return lng ? 2 : 0; }

// ADDX/SUBX/ABCD/SBCD: Dy,Dx and -(Ay),-(Ax).
constexpr int extended_dn_idle(bool bcd, bool lng) { return bcd ? 2 : lng ? 4 : 0; }
constexpr int EXTENDED_MEM_IDLE = 2;

// Single-bit operations on Dn (the count for bit numbers 16..31; the
// runtime takes K_BIT_LOW off below) and BTST Dn,#imm.
enum BitKind { B_TST, B_CHG, B_CLR, B_SET };
constexpr int bit_dn_idle(int kind) { return kind == B_TST ? 2 : kind == B_CLR ? 6 : 4; }
constexpr int BIT_IMM_IDLE = 2;

// Shift or rotate of a register by n places.
constexpr int shift_idle(bool lng, int n) { return (lng ? 4 : 2) + 2 * n; }

// Multiply and divide: the fixed part of the reference table (the core
// adds the operand-dependent term to it).
constexpr int MUL_IDLE = 34;
constexpr int MUL_TABLE = 38;  // MUL_IDLE and the prefetch
constexpr int DIVU_TABLE = 140;
constexpr int DIVS_TABLE = 158;

constexpr int CHK_IDLE = 6;
constexpr int TAS_IDLE = 2;
constexpr int NBCD_DN_IDLE = 2;
constexpr int SCC_TRUE_IDLE = 2;
constexpr int MOVE_FROM_SR_DN_IDLE = 2;
constexpr int MOVE_TO_SR_IDLE = 8;  // MOVE to CCR and to SR
constexpr int SR_IMM_IDLE = 12;     // ORI/ANDI/EORI to CCR and SR
constexpr int EXG_IDLE = 2;
constexpr int INDEX_IDLE = 2;       // LEA and PEA with an index add it again
constexpr int BRANCH_IDLE = 2;      // Bcc taken, BSR, DBcc looping
constexpr int RETURN_IDLE = 4;      // RTS, RTR, RTE
constexpr int EXCEPTION_IDLE = 30;  // TRAP, TRAPV, illegal, privilege: stacking and vector
constexpr int RESET_IDLE = 128;

// Internal cycles of JMP and JSR after the target address.
constexpr int jump_idle(int m) {
    switch (m) {
    case AI: case IX: case PCX: return 4;
    case DI: case AW: case PCD: return 2;
    default: return 0;
    }
}

constexpr int lea_time(int m) { return control_time(m) + (m == IX || m == PCX ? INDEX_IDLE : 0); }
constexpr int jump_time(int m) { return BUS + control_time(m) + jump_idle(m); }

// ---------------------------------------------------------------------------
// Multiply and divide: the operand-dependent terms.

constexpr int popcount16(uint32_t v) {
    int n = 0;
    for (v &= 0xFFFF; v; v &= v - 1) ++n;
    return n;
}

// MULU: 2 per 1 bit of the source (the reference table's count too).
constexpr int mulu_term(uint16_t src) { return 2 * popcount16(src); }

// MULS: 2 per change between adjacent bits of the source, with a 0 below
// bit 0.
constexpr int muls_term(uint16_t src) { return 2 * popcount16(((src << 1) ^ src) & 0xFFFF); }

// The reference table's MULS term: changes counted while scanning the
// sign-extended source upward until only zeros remain.
constexpr int muls_table_term(uint16_t src) {
    uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(src)));
    int n = 0;
    uint32_t prev = 0;
    while (v) {
        if ((v & 1) != prev) ++n;
        prev = v & 1;
        v >>= 1;
    }
    return 2 * n;
}

// The whole DIVU.W / DIVS.W without the operand's effective-address time,
// for a non-zero divisor.
constexpr int divu_time(uint32_t dividend, uint16_t divisor) {
    if ((dividend >> 16) >= divisor) return 10;
    const uint32_t hdivisor = static_cast<uint32_t>(divisor) << 16;
    int m = 38;
    for (int i = 0; i < 15; ++i) {
        if (dividend & 0x80000000u) {
            dividend = (dividend << 1) - hdivisor;
        } else {
            dividend <<= 1;
            m += 2;
            if (dividend >= hdivisor) {
                dividend -= hdivisor;
                m -= 1;
            }
        }
    }
    return 2 * m;
}

constexpr int divs_time(int32_t dividend, int16_t divisor) {
    int m = 6;
    if (dividend < 0) m += 1;
    const uint32_t ad = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
    const uint32_t av = divisor < 0 ? 0u - static_cast<uint32_t>(static_cast<int32_t>(divisor))
                                    : static_cast<uint32_t>(divisor);
    if ((ad >> 16) >= av) return 2 * (m + 2);
    m += 55;
    if (divisor >= 0) m += dividend < 0 ? 1 : -1;
    const uint32_t q = ad / av;
    for (int bit = 15; bit >= 1; --bit)
        if (!(q & (1u << bit))) ++m;
    return 2 * m;
}

// ---------------------------------------------------------------------------
// Per opcode: the reference table's count (data-independent case: branches
// taken, no shift-register count, the multiply/divide table terms, no
// exception) and the correction known from the opcode alone.

struct Timing {
    uint16_t base;  // cycles charged before the instruction runs
    int8_t k;       // static correction (0 where `term` decides)
    uint8_t term;   // OperandTerm
};

namespace timing_detail {

constexpr int size_of(uint16_t op) { return (op >> 6) & 3; }

constexpr Timing group0(uint16_t op, int m) {
    if ((op & 0xFFBF) == 0x003C || (op & 0xFFBF) == 0x023C || (op & 0xFFBF) == 0x0A3C)
        return {BUS * 2 + SR_IMM_IDLE, 0, T_NONE};
    if ((op & 0xF138) == 0x0108)  // MOVEP: displacement, then 2 or 4 bytes
        return {static_cast<uint16_t>(BUS * 2 + BUS * ((op & 0x40) ? 4 : 2)), 0, T_NONE};
    const bool dynamic = op & 0x100;
    if (dynamic || (op & 0xFF00) == 0x0800) {
        const int kind = (op >> 6) & 3;
        const int number = dynamic ? 0 : BUS;  // the bit number's extension word
        if (m == DR) {
            const uint8_t term = kind == B_TST ? T_NONE : dynamic ? T_BIT_REG : T_BIT_IMM;
            return {static_cast<uint16_t>(BUS + number + bit_dn_idle(kind)), 0, term};
        }
        if (m == IM) return {BUS + BUS + BIT_IMM_IDLE, 0, T_NONE};
        return {static_cast<uint16_t>(BUS + number + ea_time(m, false) + (kind == B_TST ? 0 : BUS)), 0, T_NONE};
    }
    const bool lng = size_of(op) == 2;
    const int kind = (op >> 9) & 7;  // 0 OR, 1 AND, 2 SUB, 3 ADD, 5 EOR, 6 CMP
    constexpr int KINDS[8] = {K_OR, K_AND, K_SUB, K_ADD, K_ADD, K_EOR, K_CMP, K_ADD};
    const int imm = BUS * (lng ? 2 : 1);
    if (m == DR) {
        const int k = KINDS[kind] == K_AND && lng ? K_ANDI_L_DN : 0;
        return {static_cast<uint16_t>(BUS + imm + immediate_dn_idle(KINDS[kind], lng)), static_cast<int8_t>(k),
                T_NONE};
    }
    const int write = KINDS[kind] == K_CMP ? 0 : BUS * (lng ? 2 : 1);
    return {static_cast<uint16_t>(BUS + imm + ea_time(m, lng) + write), 0, T_NONE};
}

constexpr uint16_t group4(uint16_t op, int m) {
    const int size = size_of(op);
    const bool lng = size == 2;
    if ((op & 0xF1C0) == 0x41C0) return BUS + lea_time(m);                  // LEA
    if ((op & 0xF1C0) == 0x4180) return BUS + ea_time(m, false) + CHK_IDLE;  // CHK
    switch (op & 0xFFC0) {
    case 0x40C0:  // MOVE from SR: the processor reads before it writes
        return m == DR ? BUS + MOVE_FROM_SR_DN_IDLE : BUS + ea_time(m, false) + BUS;
    case 0x44C0: case 0x46C0: return BUS + ea_time(m, false) + MOVE_TO_SR_IDLE;
    case 0x4800: return m == DR ? BUS + NBCD_DN_IDLE : BUS + ea_time(m, false) + BUS;
    case 0x4840:
        if (m == DR) return BUS;                     // SWAP
        return BUS + lea_time(m) + 2 * BUS;          // PEA
    case 0x4AC0:
        if (op == 0x4AFC) return BUS + EXCEPTION_IDLE;
        return m == DR ? BUS : BUS + ea_time(m, false) + TAS_IDLE + BUS;  // TAS
    case 0x4E80: return 2 * BUS + jump_time(m);  // JSR
    case 0x4EC0: return jump_time(m);            // JMP
    default: break;
    }
    if ((op & 0xFFB8) == 0x4880) return BUS;  // EXT
    if ((op & 0xFB80) == 0x4880) {            // MOVEM: the mask word; to registers, one extra read
        return BUS + BUS + control_time(m) + ((op & 0x400) ? BUS : 0);
    }
    if ((op & 0xFFF0) == 0x4E40) return BUS + EXCEPTION_IDLE;  // TRAP
    if ((op & 0xFFF8) == 0x4E50) return BUS + BUS + 2 * BUS;   // LINK
    if ((op & 0xFFF8) == 0x4E58) return BUS + 2 * BUS;         // UNLK
    if ((op & 0xFFF0) == 0x4E60) return BUS;                   // MOVE USP
    switch (op) {
    case 0x4E70: return BUS + RESET_IDLE;
    case 0x4E71: case 0x4E72: case 0x4E76: return BUS;   // NOP, STOP, TRAPV not taken
    case 0x4E73: case 0x4E77: return BUS + BUS + 2 * BUS + RETURN_IDLE;  // RTE, RTR
    case 0x4E75: return BUS + 2 * BUS + RETURN_IDLE;                      // RTS
    default: break;
    }
    if (size == 3) return BUS + EXCEPTION_IDLE;
    switch (op & 0xFF00) {
    case 0x4000: case 0x4200: case 0x4400: case 0x4600:  // NEGX CLR NEG NOT
        if (m == DR) return BUS + unary_dn_idle(lng);
        return BUS + ea_time(m, lng) + BUS * (lng ? 2 : 1);
    case 0x4A00: return BUS + ea_time(m, lng);  // TST
    default: return BUS + EXCEPTION_IDLE;
    }
}

constexpr Timing group5(uint16_t op, int m) {
    const int size = size_of(op);
    if (size == 3) {
        if (m == AR) return {BUS + BRANCH_IDLE + BUS, 0, T_NONE};  // DBcc, loop taken
        return {static_cast<uint16_t>(m == DR ? BUS : BUS + ea_time(m, false) + BUS), 0, T_NONE};  // Scc
    }
    const bool lng = size == 2;
    if (m == DR) return {static_cast<uint16_t>(BUS + quick_dn_idle(lng)), 0, T_NONE};
    if (m == AR) {
        const bool add = !(op & 0x100);
        return {static_cast<uint16_t>(BUS + quick_an_idle(add, lng)), static_cast<int8_t>(add && size == 1 ? K_ADDQ_W_AN : 0),
                T_NONE};
    }
    return {static_cast<uint16_t>(BUS + ea_time(m, lng) + BUS * (lng ? 2 : 1)), 0, T_NONE};
}

// OR/SUB/CMP/EOR/AND/ADD groups with their special forms.
constexpr Timing arith(uint16_t op, int m) {
    const int g = op >> 12;
    const int opmode = (op >> 6) & 7;
    const int kind = g == 0x8 ? K_OR : g == 0x9 ? K_SUB : g == 0xB ? K_CMP : g == 0xC ? K_AND : K_ADD;
    const bool reg_source = m == DR || m == AR;
    if (opmode == 3 || opmode == 7) {
        const bool lng = opmode == 7;
        switch (g) {
        case 0x8:  // DIVU, DIVS
            return {static_cast<uint16_t>((lng ? DIVS_TABLE : DIVU_TABLE) + ea_time(m, false)), 0,
                    lng ? T_DIVS : T_DIVU};
        case 0xC:  // MULU, MULS
            return {static_cast<uint16_t>(MUL_TABLE + ea_time(m, false)), 0, lng ? T_MULS : T_NONE};
        default: {  // CMPA, ADDA, SUBA
            int k = 0;
            if (kind != K_CMP && !lng && m == IM) k = K_ADDA_W_IMM;
            if (kind != K_CMP && lng && reg_source) k = K_LONG_REG_SOURCE;
            return {static_cast<uint16_t>(BUS + ea_time(m, lng) + address_op_idle(kind, lng, m)),
                    static_cast<int8_t>(k), T_NONE};
        }
        }
    }
    const bool lng = (opmode & 3) == 2;
    const int write = BUS * (lng ? 2 : 1);
    if (opmode < 3) {
        const int k = lng && reg_source && (kind == K_ADD || kind == K_SUB || kind == K_AND || kind == K_OR)
                          ? K_LONG_REG_SOURCE : 0;
        return {static_cast<uint16_t>(BUS + ea_time(m, lng) + ea_to_dn_idle(kind, lng, m)), static_cast<int8_t>(k),
                T_NONE};
    }
    // opmode 4..6
    if (g == 0xC && ((op & 0x1F8) == 0x140 || (op & 0x1F8) == 0x148 || (op & 0x1F8) == 0x188))
        return {BUS + EXG_IDLE, 0, T_NONE};
    if (reg_source) {
        if (g == 0xB)  // CMPM (two reads), EOR Dn,Dn
            return {static_cast<uint16_t>(m == AR ? BUS + 2 * write : BUS + dn_to_dn_idle(lng)), 0, T_NONE};
        const bool bcd = g == 0x8 || g == 0xC;  // SBCD, ABCD; else SUBX, ADDX
        return {static_cast<uint16_t>(m == AR ? BUS + EXTENDED_MEM_IDLE + 3 * write : BUS + extended_dn_idle(bcd, lng)),
                0, T_NONE};
    }
    return {static_cast<uint16_t>(BUS + ea_time(m, lng) + write), 0, T_NONE};
}

constexpr uint16_t shifts(uint16_t op, int m) {
    const int size = size_of(op);
    if (size == 3) return BUS + ea_time(m, false) + BUS;  // memory, by one
    if (op & 0x20) return BUS + shift_idle(size == 2, 0);  // count in a register: not known here
    const int n = (op >> 9) & 7;
    return BUS + shift_idle(size == 2, n ? n : 8);
}

constexpr uint16_t move(uint16_t op) {
    const int sm = mode_of(op & 0x3F);
    const int dm = mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7));
    const bool lng = (op >> 12) == 2;
    return BUS + ea_time(sm, lng) + move_dest_time(dm, lng);
}

}  // namespace timing_detail

// The timing of a valid opcode (the core gives illegal ones the exception's
// time itself).
constexpr Timing timing_of(uint16_t op) {
    using namespace timing_detail;
    const int m = mode_of(op & 0x3F);
    switch (op >> 12) {
    case 0x0: return group0(op, m);
    case 0x1: case 0x2: case 0x3: return {move(op), 0, T_NONE};
    case 0x4: return {group4(op, m), 0, T_NONE};
    case 0x5: return group5(op, m);
    case 0x6:  // Bcc taken; BSR pushes the return address
        return {static_cast<uint16_t>(((op >> 8) & 15) == 1 ? BUS + BRANCH_IDLE + 2 * BUS + BUS
                                                             : BUS + BRANCH_IDLE + BUS),
                0, T_NONE};
    case 0x7: return {BUS, 0, T_NONE};
    case 0xE: return {shifts(op, m), 0, T_NONE};
    case 0xA: case 0xF: return {BUS + EXCEPTION_IDLE, 0, T_NONE};
    default: return arith(op, m);
    }
}

// ---------------------------------------------------------------------------
// Interrupt sampling: the cycle within an instruction at which the 68000
// samples its interrupt lines, from the instruction's start s and its end e
// (an interrupt raised later is taken after the next instruction).

// Multiply and divide sample after their operand, early in the long
// microcode loop. An An source is no valid operand (the illegal-instruction
// exception follows); it samples as #imm does.
constexpr int mul_div_sample(bool multiply, int m) {
    const int operand = m == AR || !valid_mode(m) ? ea_time(IM, false) : ea_time(m, false);
    return multiply ? BUS + operand : operand;
}

// Groups 8, 9, 11, 12 and 13: the two-operand arithmetic and logic.
constexpr int64_t sample_arith(uint16_t r, int64_t s, int64_t e) {
    const int group = r >> 12;
    const int mode = (r >> 3) & 7;
    const int opmode = (r >> 6) & 7;
    const bool reg_source = mode < 2;
    const bool imm = (r & 0x3F) == 0x3C;
    switch (opmode) {
    case 3:
    case 7:
        if (group == 11) return e - 2;  // CMPA
        if (group == 9 || group == 13) return (opmode == 3 || imm || reg_source) ? e - 4 : e - 2;
        // MULU/MULS (group 12) and DIVU/DIVS (group 8)
        return s + mul_div_sample(group == 12, mode_of(r & 0x3F));
    case 4:
    case 5:
    case 6:
        if (mode >= 2) return e - 4;
        switch (group) {
        case 8: return (opmode == 4 && mode == 0) ? e - 2 : e - 4;                    // SBCD
        case 12: return ((opmode == 4 && mode == 0) || opmode != 4) ? e - 2 : e - 4;  // ABCD, EXG
        default: return (mode == 0 && opmode != 6) ? s : e - 4;                       // EOR, ADDX, SUBX
        }
    case 0: return mode == 0 ? s : e - 4;
    case 1: return reg_source ? s : e - 4;
    default:  // 2: long to Dn
        if (reg_source) return group == 11 ? e - 2 : e - 4;
        return (imm && group != 11) ? e - 4 : e - 2;
    }
}

constexpr int64_t sample_point(uint16_t r, int64_t s, int64_t e) {
    const int mode = (r >> 3) & 7;
    const int u = r & 0xC0;
    const bool imm = (r & 0x3F) == 0x3C;
    switch (r >> 12) {
    case 0:
        if ((r & 0xFF00) == 0x0C00 && u == 0x80 && mode == 0) return e - 2;      // CMPI.L #,Dn
        if (r >= 0x0800 && r <= 0x083F) return mode == 0 ? e - 2 : e - 4;       // BTST #n
        if ((r & 0xFF00) == 0x0800 && mode == 0) return s + 8;                   // BCHG/BCLR/BSET #n,Dn
        if ((r & 0xF1C0) == 0x0100) return (mode == 0 || imm) ? e - 2 : e - 4;   // BTST Dm
        if ((r & 0xF100) == 0x0100 && mode == 0) return s + 4;                   // BCHG/BCLR/BSET Dm,Dn
        return e - 4;
    case 1: return (r & 0x1F8) == 0 ? s : e - 4;
    case 2:
    case 3: return ((r & 0x180) == 0 && (r & 0x30) == 0) ? s : e - 4;
    case 4:
        if (r == 0x4E71 || (r >= 0x4E60 && r <= 0x4E6F) || (r & 0xF1F8) == 0x41D0 || (r >= 0x4840 && r <= 0x4847) ||
            (r & ~0x47) == 0x4880)
            return s;
        if ((r & 0xF1F8) == 0x41F0 || (r & 0xF1FF) == 0x41FB) return e - 6;
        if (r <= 0x40BF || (r >= 0x40C8 && r <= 0x40FF) || (r >= 0x4200 && r <= 0x42FF) ||
            (r >= 0x4400 && r <= 0x44FF)) {
            if (mode != 0) return e - 4;
            if (u == 0x80) return e - 2;
            return (r & 0x80) ? e - 4 : s;
        }
        if ((r >= 0x40C0 && r <= 0x40C7) || (r >= 0x4800 && r <= 0x4807)) return e - 2;
        if (r >= 0x4AC0 && r <= 0x4AC7) return s;
        if ((r & 0xFF00) == 0x4600 && mode == 0) {
            if (u == 0x80) return e - 2;
            return (r & 0x80) ? e - 4 : s;
        }
        if ((r & 0xFF00) == 0x4A00 && mode == 0 && u != 0xC0) return s;
        return e - 4;
    case 5:
        if (u != 0xC0 && u != 0x80 && mode == 0) return s;
        if (u == 0xC0 && mode == 0) return e - s > 5 ? e - 2 : s;
        return e - 4;
    case 6: {
        const bool short_branch = (r & 0xFF) != 0 && (r & 0x0F00) != 0x0100;
        return (short_branch && e - s == 8) ? s : e - 4;
    }
    case 7: return s;
    case 14: return u != 0xC0 ? s + 4 : e - 4;
    case 8:
    case 9:
    case 11:
    case 12:
    case 13: return sample_arith(r, s, e);
    default: return e - 4;  // line A, line F
    }
}

// ---------------------------------------------------------------------------
// The moment of the n-th word write (from 0) of an instruction that started
// at s and ends at e.
constexpr int64_t write_time(uint16_t op, int n, int64_t s, int64_t e) {
    const int mode = (op >> 3) & 7;
    if ((op & 0xFF80) == 0x4880 && mode >= 2) {
        // MOVEM registers to memory: after the mask word and the address,
        // one word every bus cycle.
        int address = 0;
        if (mode == 5 || mode == 6) address = control_time(mode);
        else if (mode == 7) address = control_time((op & 7) ? AL : AW);
        return s + BUS * (n + 1) + address + BUS;
    }
    // A MOVE writes before its last prefetch, every other instruction last;
    // the high word of a long goes one bus cycle before the low one.
    const bool is_move = op < 0x4000 && (op & 0x3000) != 0;
    const bool is_long = is_move ? (op & 0x3000) == 0x2000 : (op & 0xC0) == 0x80;
    int64_t w = is_move ? e - BUS : e;
    if (is_long && n == 0) w -= BUS;
    return w;
}

}  // namespace m68k

// The Z80 core: one call of z80_tick per clock cycle.
//
// Each instruction is written as a straight sequence of clock cycles inside
// one large switch on `step`. TICK ends the current clock cycle (the pins
// are returned) and marks where the next call resumes, so an instruction
// body reads like the chip's machine cycles: an opcode fetch of 4 cycles
// (address, request, refresh with the opcode latched, decode), memory
// reads and writes of 3 (address, request, data), I/O of 4 (one automatic
// wait state) and idle cycles. All state that must survive a TICK lives in
// the register block; locals are only valid within one clock cycle.
#include "board/cores/z80.h"

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little,
              "the register block addresses 8-bit halves through the pairs' bytes");

namespace {

constexpr uint8_t FC = 0x01, FN = 0x02, FV = 0x04, FX = 0x08, FH = 0x10, FY = 0x20, FZ = 0x40,
                  FS = 0x80;

struct FlagTables {
    uint8_t sz53[256];   // S, Z and the X/Y copies of a result
    uint8_t sz53p[256];  // the same with even parity in P/V
};

constexpr FlagTables make_flag_tables() {
    FlagTables t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t f = static_cast<uint8_t>(v & (FS | FY | FX));
        if (v == 0) f |= FZ;
        t.sz53[v] = f;
        t.sz53p[v] = static_cast<uint8_t>(f | ((std::popcount(static_cast<unsigned>(v)) & 1) ? 0 : FV));
    }
    return t;
}
constexpr FlagTables FT = make_flag_tables();

inline bool parity_even(unsigned v) { return (std::popcount(v & 0xFFu) & 1) == 0; }

// Byte offsets of the 8-bit registers inside the block.
constexpr uint8_t OB = offsetof(Z80, bc) + 1, OC = offsetof(Z80, bc);
constexpr uint8_t OD = offsetof(Z80, de) + 1, OE = offsetof(Z80, de);
constexpr uint8_t OH = offsetof(Z80, hl) + 1, OL = offsetof(Z80, hl);
constexpr uint8_t OA = offsetof(Z80, af) + 1, OF = offsetof(Z80, af);
constexpr uint8_t OIXH = offsetof(Z80, ix) + 1, OIXL = offsetof(Z80, ix);
constexpr uint8_t OIYH = offsetof(Z80, iy) + 1, OIYL = offsetof(Z80, iy);

// Register codes 0..7 (B C D E H L (HL) A) for HL, IX and IY instructions;
// code 6 maps to F and is never used as a register.
constexpr uint8_t R8OFS[3][8] = {
    {OB, OC, OD, OE, OH, OL, OF, OA},
    {OB, OC, OD, OE, OIXH, OIXL, OF, OA},
    {OB, OC, OD, OE, OIYH, OIYL, OF, OA},
};

using Pair = uint16_t Z80::*;
constexpr Pair HLX[3] = {&Z80::hl, &Z80::ix, &Z80::iy};
// rp: BC DE HL SP; rp2: BC DE HL AF.
constexpr Pair RP[3][4] = {
    {&Z80::bc, &Z80::de, &Z80::hl, &Z80::sp},
    {&Z80::bc, &Z80::de, &Z80::ix, &Z80::sp},
    {&Z80::bc, &Z80::de, &Z80::iy, &Z80::sp},
};
constexpr Pair RP2[3][4] = {
    {&Z80::bc, &Z80::de, &Z80::hl, &Z80::af},
    {&Z80::bc, &Z80::de, &Z80::ix, &Z80::af},
    {&Z80::bc, &Z80::de, &Z80::iy, &Z80::af},
};

inline uint8_t& reg(Z80& c, uint8_t ofs) { return reinterpret_cast<uint8_t*>(&c)[ofs]; }

// Flag writes go through here: Q remembers that this instruction set them.
inline void set_f(Z80& c, uint8_t f) {
    reg(c, OF) = f;
    c.q = f;
}

constexpr uint8_t COND_MASK[4] = {FZ, FC, FV, FS};

// Condition codes NZ Z NC C PO PE P M.
inline bool cond(uint8_t f, unsigned y) {
    bool set = (f & COND_MASK[(y >> 1) & 3]) != 0;
    return (y & 1) ? set : !set;
}

inline void add8(Z80& c, uint8_t v, unsigned carry) {
    unsigned a = reg(c, OA);
    unsigned r = a + v + carry;
    uint8_t r8 = static_cast<uint8_t>(r);
    set_f(c, static_cast<uint8_t>(FT.sz53[r8] | ((a ^ v ^ r) & FH) | (((a ^ ~v) & (a ^ r) & 0x80) >> 5) |
                                  ((r >> 8) & FC)));
    reg(c, OA) = r8;
}

inline uint8_t sub8_flags(Z80& c, uint8_t v, unsigned carry, uint8_t xy_from) {
    unsigned a = reg(c, OA);
    unsigned r = a - v - carry;
    uint8_t r8 = static_cast<uint8_t>(r);
    set_f(c, static_cast<uint8_t>((FT.sz53[r8] & (FS | FZ)) | (xy_from & (FX | FY)) | ((a ^ v ^ r) & FH) |
                                  (((a ^ v) & (a ^ r) & 0x80) >> 5) | FN | ((r >> 8) & FC)));
    return r8;
}

inline void alu8(Z80& c, unsigned op, uint8_t v) {
    uint8_t& a = reg(c, OA);
    switch (op & 7) {
    case 0: add8(c, v, 0); break;
    case 1: add8(c, v, reg(c, OF) & FC); break;
    case 2: a = sub8_flags(c, v, 0, static_cast<uint8_t>(a - v)); break;
    case 3: {
        unsigned cf = reg(c, OF) & FC;
        a = sub8_flags(c, v, cf, static_cast<uint8_t>(a - v - cf));
        break;
    }
    case 4: a &= v; set_f(c, FT.sz53p[a] | FH); break;
    case 5: a ^= v; set_f(c, FT.sz53p[a]); break;
    case 6: a |= v; set_f(c, FT.sz53p[a]); break;
    default: sub8_flags(c, v, 0, v); break;  // CP: X/Y come from the operand
    }
}

inline uint8_t inc8(Z80& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    set_f(c, static_cast<uint8_t>((reg(c, OF) & FC) | FT.sz53[r] | ((v ^ r) & FH) | (r == 0x80 ? FV : 0)));
    return r;
}

inline uint8_t dec8(Z80& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    set_f(c, static_cast<uint8_t>((reg(c, OF) & FC) | FN | FT.sz53[r] | ((v ^ r) & FH) | (r == 0x7F ? FV : 0)));
    return r;
}

inline uint16_t add16(Z80& c, uint16_t a, uint16_t v) {
    unsigned r = unsigned(a) + v;
    set_f(c, static_cast<uint8_t>((reg(c, OF) & (FS | FZ | FV)) | ((r >> 8) & (FX | FY)) |
                                  (((a ^ v ^ r) >> 8) & FH) | ((r >> 16) & FC)));
    return static_cast<uint16_t>(r);
}

inline uint16_t adc16(Z80& c, uint16_t a, uint16_t v) {
    unsigned r = unsigned(a) + v + (reg(c, OF) & FC);
    uint16_t r16 = static_cast<uint16_t>(r);
    set_f(c, static_cast<uint8_t>(((r16 >> 8) & (FS | FX | FY)) | (r16 ? 0 : FZ) | (((a ^ v ^ r) >> 8) & FH) |
                                  (((~(a ^ v) & (a ^ r)) & 0x8000) >> 13) | ((r >> 16) & FC)));
    return r16;
}

inline uint16_t sbc16(Z80& c, uint16_t a, uint16_t v) {
    unsigned r = unsigned(a) - v - (reg(c, OF) & FC);
    uint16_t r16 = static_cast<uint16_t>(r);
    set_f(c, static_cast<uint8_t>(((r16 >> 8) & (FS | FX | FY)) | (r16 ? 0 : FZ) | (((a ^ v ^ r) >> 8) & FH) |
                                  ((((a ^ v) & (a ^ r)) & 0x8000) >> 13) | FN | ((r >> 16) & FC)));
    return r16;
}

// The accumulator group 07..3F step 8: RLCA RRCA RLA RRA DAA CPL SCF CCF.
// `qp` is Q of the previous instruction (SCF and CCF take X/Y from it).
inline void acc_op(Z80& c, unsigned y, uint8_t qp) {
    uint8_t& a = reg(c, OA);
    uint8_t f = reg(c, OF);
    const uint8_t keep = f & (FS | FZ | FV);
    switch (y) {
    case 0: {  // RLCA
        uint8_t cf = a >> 7;
        a = static_cast<uint8_t>((a << 1) | cf);
        set_f(c, static_cast<uint8_t>(keep | (a & (FX | FY)) | cf));
        break;
    }
    case 1: {  // RRCA
        uint8_t cf = a & 1;
        a = static_cast<uint8_t>((a >> 1) | (cf << 7));
        set_f(c, static_cast<uint8_t>(keep | (a & (FX | FY)) | cf));
        break;
    }
    case 2: {  // RLA
        uint8_t cf = a >> 7;
        a = static_cast<uint8_t>((a << 1) | (f & FC));
        set_f(c, static_cast<uint8_t>(keep | (a & (FX | FY)) | cf));
        break;
    }
    case 3: {  // RRA
        uint8_t cf = a & 1;
        a = static_cast<uint8_t>((a >> 1) | ((f & FC) << 7));
        set_f(c, static_cast<uint8_t>(keep | (a & (FX | FY)) | cf));
        break;
    }
    case 4: {  // DAA
        uint8_t corr = 0, cf = f & FC, hf;
        if ((f & FH) || (a & 0x0F) > 9) corr |= 0x06;
        if (cf || a > 0x99) {
            corr |= 0x60;
            cf = FC;
        }
        if (f & FN) {
            hf = ((f & FH) && (a & 0x0F) < 6) ? FH : 0;
            a = static_cast<uint8_t>(a - corr);
        } else {
            hf = ((a & 0x0F) > 9) ? FH : 0;
            a = static_cast<uint8_t>(a + corr);
        }
        set_f(c, static_cast<uint8_t>(FT.sz53p[a] | hf | (f & FN) | cf));
        break;
    }
    case 5:  // CPL
        a = static_cast<uint8_t>(~a);
        set_f(c, static_cast<uint8_t>((f & (FS | FZ | FV | FC)) | FH | FN | (a & (FX | FY))));
        break;
    case 6:  // SCF
        set_f(c, static_cast<uint8_t>(keep | ((uint8_t(qp ^ f) | a) & (FX | FY)) | FC));
        break;
    default:  // CCF
        set_f(c, static_cast<uint8_t>(keep | ((uint8_t(qp ^ f) | a) & (FX | FY)) | ((f & FC) ? FH : FC)));
        break;
    }
}

// CB group: rotations and shifts (x = 0), RES (x = 2) and SET (x = 3).
inline uint8_t cb_op(Z80& c, uint8_t op, uint8_t v) {
    unsigned y = (op >> 3) & 7;
    switch (op >> 6) {
    case 2: return static_cast<uint8_t>(v & ~(1u << y));
    case 3: return static_cast<uint8_t>(v | (1u << y));
    default: break;
    }
    unsigned cin = reg(c, OF) & FC, cf, r;
    switch (y) {
    case 0: cf = v >> 7; r = (v << 1) | cf; break;          // RLC
    case 1: cf = v & 1; r = (v >> 1) | (cf << 7); break;    // RRC
    case 2: cf = v >> 7; r = (v << 1) | cin; break;         // RL
    case 3: cf = v & 1; r = (v >> 1) | (cin << 7); break;   // RR
    case 4: cf = v >> 7; r = v << 1; break;                 // SLA
    case 5: cf = v & 1; r = (v >> 1) | (v & 0x80); break;   // SRA
    case 6: cf = v >> 7; r = (v << 1) | 1; break;           // SLL
    default: cf = v & 1; r = v >> 1; break;                 // SRL
    }
    uint8_t r8 = static_cast<uint8_t>(r);
    set_f(c, static_cast<uint8_t>(FT.sz53p[r8] | cf));
    return r8;
}

// BIT y: X/Y come from `xy` (the operand, or the high byte of the address
// latch for memory operands).
inline void bit_op(Z80& c, unsigned y, uint8_t v, uint8_t xy) {
    uint8_t m = static_cast<uint8_t>(v & (1u << y));
    set_f(c, static_cast<uint8_t>((reg(c, OF) & FC) | FH | (xy & (FX | FY)) | (m ? (m & FS) : (FZ | FV))));
}

// Repeating INIR/INDR/OTIR/OTDR: the cycles that rewind PC leave PC's high
// byte in X/Y and adjust H and P/V from B and the transferred byte.
inline void io_repeat_flags(Z80& c) {
    uint8_t f = reg(c, OF);
    uint8_t b = reg(c, OB);
    f = static_cast<uint8_t>((f & ~(FX | FY)) | ((c.pc >> 8) & (FX | FY)));
    if (f & FC) {
        f &= static_cast<uint8_t>(~FH);
        if (f & FN) {
            if (!parity_even((b - 1) & 7)) f ^= FV;
            if ((b & 0x0F) == 0x00) f |= FH;
        } else {
            if (!parity_even((b + 1) & 7)) f ^= FV;
            if ((b & 0x0F) == 0x0F) f |= FH;
        }
    } else {
        if (!parity_even(b & 7)) f ^= FV;
    }
    set_f(c, f);
}

// Entry points of the instruction bodies (steps below 256, only ever held
// within one tick; the steps inside the bodies are numbered from
// Z80_STEP_FIRST where they are written).
enum : uint16_t {
    S_BOUNDARIES = 4,  // Z80_STEP_FETCH, _HALT, _NMI, _INT
    H_NOP,
    H_EX_AF,
    H_DJNZ,
    H_JR,
    H_JR_CC,
    H_LD_RR_NN,
    H_ADD_HL_RR,
    H_LD_IND_A,
    H_LD_A_IND,
    H_LD_NN_HL,
    H_LD_HL_NN,
    H_LD_NN_A,
    H_LD_A_NN,
    H_INC_RR,
    H_DEC_RR,
    H_INC_R,
    H_DEC_R,
    H_INC_HLM,
    H_DEC_HLM,
    H_INC_IXD,
    H_DEC_IXD,
    H_LD_R_N,
    H_LD_HLM_N,
    H_LD_IXD_N,
    H_ACC,
    H_HALT,
    H_LD_R_R,
    H_LD_R_HLM,
    H_LD_R_IXD,
    H_LD_HLM_R,
    H_LD_IXD_R,
    H_ALU_R,
    H_ALU_HLM,
    H_ALU_IXD,
    H_ALU_N,
    H_RET_CC,
    H_POP,
    H_RET,
    H_EXX,
    H_JP_HL,
    H_LD_SP_HL,
    H_JP_CC,
    H_JP,
    H_OUT_N_A,
    H_IN_A_N,
    H_EX_SP_HL,
    H_EX_DE_HL,
    H_DI,
    H_EI,
    H_CALL_CC,
    H_CALL,
    H_PUSH,
    H_RST,
    H_PREFIX_CB,
    H_PREFIX_DD,
    H_PREFIX_ED,
    H_PREFIX_FD,
    H_DDCB,
    H_CB_R,
    H_CB_BIT_HLM,
    H_CB_RMW_HLM,
    H_ED_NOP,
    H_IN_R_C,
    H_OUT_C_R,
    H_SBC_HL_RR,
    H_ADC_HL_RR,
    H_LD_NN_RR,
    H_LD_RR_NNI,
    H_NEG,
    H_RETN,
    H_IM,
    H_LD_I_A,
    H_LD_R_A,
    H_LD_A_I,
    H_LD_A_R,
    H_RRD,
    H_RLD,
    H_LDX,
    H_CPX,
    H_INX,
    H_OTX,
    H_IM2,
    H_COUNT
};
static_assert(H_COUNT <= 256);

constexpr uint8_t main_entry(unsigned op, bool indexed) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (x) {
    case 0:
        switch (z) {
        case 0:
            if (y == 0) return H_NOP;
            if (y == 1) return H_EX_AF;
            if (y == 2) return H_DJNZ;
            if (y == 3) return H_JR;
            return H_JR_CC;
        case 1: return q ? H_ADD_HL_RR : H_LD_RR_NN;
        case 2:
            if (p < 2) return q ? H_LD_A_IND : H_LD_IND_A;
            if (p == 2) return q ? H_LD_HL_NN : H_LD_NN_HL;
            return q ? H_LD_A_NN : H_LD_NN_A;
        case 3: return q ? H_DEC_RR : H_INC_RR;
        case 4: return y == 6 ? (indexed ? H_INC_IXD : H_INC_HLM) : H_INC_R;
        case 5: return y == 6 ? (indexed ? H_DEC_IXD : H_DEC_HLM) : H_DEC_R;
        case 6: return y == 6 ? (indexed ? H_LD_IXD_N : H_LD_HLM_N) : H_LD_R_N;
        default: return H_ACC;
        }
    case 1:
        if (op == 0x76) return H_HALT;
        if (z == 6) return indexed ? H_LD_R_IXD : H_LD_R_HLM;
        if (y == 6) return indexed ? H_LD_IXD_R : H_LD_HLM_R;
        return H_LD_R_R;
    case 2: return z == 6 ? (indexed ? H_ALU_IXD : H_ALU_HLM) : H_ALU_R;
    default:
        switch (z) {
        case 0: return H_RET_CC;
        case 1:
            if (!q) return H_POP;
            if (p == 0) return H_RET;
            if (p == 1) return H_EXX;
            if (p == 2) return H_JP_HL;
            return H_LD_SP_HL;
        case 2: return H_JP_CC;
        case 3: {
            constexpr uint8_t T[8] = {H_JP, H_PREFIX_CB, H_OUT_N_A, H_IN_A_N, H_EX_SP_HL, H_EX_DE_HL, H_DI, H_EI};
            if (y == 1 && indexed) return H_DDCB;
            return T[y];
        }
        case 4: return H_CALL_CC;
        case 5: {
            if (!q) return H_PUSH;
            constexpr uint8_t T[4] = {H_CALL, H_PREFIX_DD, H_PREFIX_ED, H_PREFIX_FD};
            return T[p];
        }
        case 6: return H_ALU_N;
        default: return H_RST;
        }
    }
}

constexpr uint8_t ed_entry(unsigned op) {
    const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, q = y & 1;
    if (x == 1) {
        switch (z) {
        case 0: return H_IN_R_C;
        case 1: return H_OUT_C_R;
        case 2: return q ? H_ADC_HL_RR : H_SBC_HL_RR;
        case 3: return q ? H_LD_RR_NNI : H_LD_NN_RR;
        case 4: return H_NEG;
        case 5: return H_RETN;
        case 6: return H_IM;
        default: {
            constexpr uint8_t T[8] = {H_LD_I_A, H_LD_R_A, H_LD_A_I, H_LD_A_R, H_RRD, H_RLD, H_ED_NOP, H_ED_NOP};
            return T[y];
        }
        }
    }
    if (x == 2 && y >= 4 && z <= 3) {
        constexpr uint8_t T[4] = {H_LDX, H_CPX, H_INX, H_OTX};
        return T[z];
    }
    return H_ED_NOP;
}

constexpr uint8_t cb_entry(unsigned op) {
    if ((op & 7) != 6) return H_CB_R;
    return (op >> 6) == 1 ? H_CB_BIT_HLM : H_CB_RMW_HLM;
}

struct Tables {
    uint8_t main[256], indexed[256], ed[256], cb[256];
};

constexpr Tables make_tables() {
    Tables t{};
    for (unsigned op = 0; op < 256; ++op) {
        t.main[op] = main_entry(op, false);
        t.indexed[op] = main_entry(op, true);
        t.ed[op] = ed_entry(op);
        t.cb[op] = cb_entry(op);
    }
    return t;
}
constexpr Tables TAB = make_tables();

inline void refresh(Z80& c) {
    c.addr = static_cast<uint16_t>((c.i << 8) | c.r);
    c.r = static_cast<uint8_t>((c.r & 0x80) | ((c.r + 1) & 0x7F));
}

// The step that follows the last clock cycle of an instruction when an
// interrupt is due or the CPU is halted.
uint16_t boundary(Z80& c, uint64_t pins) {
    if (c.nmi_pending) {
        c.nmi_pending = 0;
        c.iff1 = 0;
        c.halted = 0;
        return Z80_STEP_NMI;
    }
    if ((pins & Z80_INT) && c.iff1 && !c.ei) {
        c.iff1 = c.iff2 = 0;
        c.halted = 0;
        // LD A,I and LD A,R interrupted at their end report the IFF2 just cleared.
        if (c.p) reg(c, OF) &= static_cast<uint8_t>(~FV);
        return Z80_STEP_INT;
    }
    return c.halted ? Z80_STEP_HALT : Z80_STEP_FETCH;
}

}  // namespace

// ---- Building blocks of the instruction bodies ----------------------------

#define Z80_TICK_AT(n) \
    c.step = (n);      \
    goto tick_end;     \
    case (n)
// Ends the current clock cycle; the next tick resumes at step n, right
// after it. Every step inside an instruction has its own number written at
// its place, so that a register block saved in the middle of an instruction
// means the same to every build: a new clock cycle takes the next unused
// number (Z80_STEP_END), and a number that goes out of use stays reserved.
// The macros of several cycles take the first of theirs and count on.
#define TICK(n) Z80_TICK_AT(n):
#define IDLE2(n) TICK(n); TICK((n) + 1)
#define IDLE4(n) IDLE2(n); IDLE2((n) + 2)
#define IDLE5(n) IDLE4(n); TICK((n) + 4)
#define DIN static_cast<uint8_t>(pins >> Z80_D_SHIFT)
#define DONE goto instr_done
// Register code 0..7 of the opcode, through HL/IX/IY or always through HL.
#define R8(code) reg(c, R8OFS[c.ixy][code])
#define R8H(code) reg(c, R8OFS[0][code])
#define HL_X (c.*HLX[c.ixy])
#define REG_A reg(c, OA)
#define REG_F reg(c, OF)
#define REG_B reg(c, OB)
#define OP_Y ((c.opcode >> 3) & 7)
#define OP_Z (c.opcode & 7)
#define OP_P ((c.opcode >> 4) & 3)
// Machine cycles. Each begins by ending the previous clock cycle; the code
// after MREAD and INP runs in the cycle that latched the data (into dl).
// Steps used: MREAD and MWRITE 3, INP, OUTP and FETCH_M1 4, READ_NN 6,
// INDEX_ADDR 8.
#define MREAD(n, a)               \
    TICK(n);                      \
    c.addr = (a);                 \
    TICK((n) + 1);                \
    ctl = Z80_MREQ | Z80_RD;      \
    TICK((n) + 2);                \
    c.dl = DIN
#define MWRITE(n, a, v)                  \
    TICK(n);                             \
    c.addr = (a);                        \
    TICK((n) + 1);                       \
    ctl = Z80_MREQ | Z80_WR;             \
    pins = z80_set_data(pins, (v));      \
    TICK((n) + 2)
#define INP(n, port)              \
    TICK(n);                      \
    c.addr = (port);              \
    TICK((n) + 1);                \
    TICK((n) + 2);                \
    ctl = Z80_IORQ | Z80_RD;      \
    TICK((n) + 3);                \
    c.dl = DIN
#define OUTP(n, port, v)                 \
    TICK(n);                             \
    c.addr = (port);                     \
    TICK((n) + 1);                       \
    TICK((n) + 2);                       \
    ctl = Z80_IORQ | Z80_WR;             \
    pins = z80_set_data(pins, (v));      \
    TICK((n) + 3)
// An opcode fetch after a prefix; ends at the start of its decode cycle.
#define FETCH_M1(n)                        \
    TICK(n);                               \
    c.addr = c.pc;                         \
    TICK((n) + 1);                         \
    ctl = Z80_M1 | Z80_MREQ | Z80_RD;      \
    TICK((n) + 2);                         \
    c.opcode = DIN;                        \
    ++c.pc;                                \
    refresh(c);                            \
    TICK((n) + 3)
// The 16-bit operand at PC into wz.
#define READ_NN(n)          \
    MREAD(n, c.pc++);       \
    c.t8 = c.dl;            \
    MREAD((n) + 3, c.pc++); \
    c.wz = static_cast<uint16_t>((c.dl << 8) | c.t8)
// (IX+d): displacement read, address into wz, 5 cycles of address arithmetic.
#define INDEX_ADDR(n)                                                \
    MREAD(n, c.pc++);                                                \
    c.wz = static_cast<uint16_t>(HL_X + static_cast<int8_t>(c.dl));  \
    IDLE5((n) + 3)

namespace {

// One clock cycle; z80_tick and the loop of z80_run share it.
[[gnu::always_inline]] inline uint64_t tick(Z80& c, uint64_t pins) {
    uint64_t ctl = 0;
    uint8_t qp = 0;
    uint8_t v;

    // NMI is edge-triggered: latch a rising edge in whatever cycle it comes.
    if (((pins >> 32) & 1) != c.nmi_line) {
        c.nmi_line ^= 1;
        if (c.nmi_line) c.nmi_pending = 1;
    }

dispatch:
    switch (c.step) {
    // ---- Instruction boundaries ------------------------------------------
    case Z80_STEP_FETCH:
        c.addr = c.pc;
        TICK(256);
        ctl = Z80_M1 | Z80_MREQ | Z80_RD;
        TICK(257);
        c.opcode = DIN;
        ++c.pc;
        refresh(c);
        TICK(258);
    main_decode:
        qp = c.q;
        c.q = 0;
        c.p = 0;
        c.ei = 0;
        c.ixy = 0;
        c.step = TAB.main[c.opcode];
        goto dispatch;

    case Z80_STEP_HALT:  // HALT repeats opcode fetches at PC without executing them
        c.addr = c.pc;
        TICK(259);
        ctl = Z80_M1 | Z80_MREQ | Z80_RD;
        TICK(260);
        refresh(c);
        TICK(261);
        DONE;

    case Z80_STEP_NMI:  // a discarded opcode fetch, then RST 66h
        c.q = 0;
        c.p = 0;
        c.addr = c.pc;
        TICK(262);
        ctl = Z80_M1 | Z80_MREQ | Z80_RD;
        TICK(263);
        refresh(c);
        TICK(264);
        TICK(265);
        MWRITE(266, --c.sp, static_cast<uint8_t>(c.pc >> 8));
        MWRITE(269, --c.sp, static_cast<uint8_t>(c.pc));
        c.pc = c.wz = 0x66;
        DONE;

    case Z80_STEP_INT:  // acknowledge: M1 with IORQ and two wait states
        c.addr = c.pc;
        TICK(272);
        TICK(273);
        TICK(274);
        ctl = Z80_M1 | Z80_IORQ;
        TICK(275);
        c.opcode = DIN;
        refresh(c);
        TICK(276);
        if (c.im == 2) {
            c.q = 0;
            c.p = 0;
            c.step = H_IM2;
            goto dispatch;
        }
        if (c.im == 1) c.opcode = 0xFF;  // RST 38h
        goto main_decode;                 // mode 0 executes the byte on the bus

    case H_IM2:
        TICK(277);
        MWRITE(278, --c.sp, static_cast<uint8_t>(c.pc >> 8));
        MWRITE(281, --c.sp, static_cast<uint8_t>(c.pc));
        MREAD(284, static_cast<uint16_t>((c.i << 8) | c.opcode));
        c.t8 = c.dl;
        MREAD(287, static_cast<uint16_t>(((c.i << 8) | c.opcode) + 1));
        c.pc = c.wz = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    // ---- Unprefixed opcodes (and their DD/FD forms) -----------------------
    case H_NOP:
        DONE;

    case H_EX_AF: {
        uint16_t t = c.af;
        c.af = c.af2;
        c.af2 = t;
        DONE;
    }

    case H_DJNZ:
        TICK(290);
        MREAD(291, c.pc++);
        if (--REG_B == 0) DONE;
        IDLE5(294);
        c.pc = static_cast<uint16_t>(c.pc + static_cast<int8_t>(c.dl));
        c.wz = c.pc;
        DONE;

    case H_JR:
        MREAD(299, c.pc++);
        IDLE5(302);
        c.pc = static_cast<uint16_t>(c.pc + static_cast<int8_t>(c.dl));
        c.wz = c.pc;
        DONE;

    case H_JR_CC:
        MREAD(307, c.pc++);
        if (!cond(REG_F, OP_Y & 3)) DONE;
        IDLE5(310);
        c.pc = static_cast<uint16_t>(c.pc + static_cast<int8_t>(c.dl));
        c.wz = c.pc;
        DONE;

    case H_LD_RR_NN:
        MREAD(315, c.pc++);
        c.t8 = c.dl;
        MREAD(318, c.pc++);
        c.*RP[c.ixy][OP_P] = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    case H_ADD_HL_RR:
        c.wz = static_cast<uint16_t>(HL_X + 1);
        HL_X = add16(c, HL_X, c.*RP[c.ixy][OP_P]);
        IDLE4(321);
        IDLE2(325);
        TICK(327);
        DONE;

    case H_LD_IND_A:  // LD (BC),A / LD (DE),A
        MWRITE(328, OP_P ? c.de : c.bc, REG_A);
        c.wz = static_cast<uint16_t>((REG_A << 8) | (((OP_P ? c.de : c.bc) + 1) & 0xFF));
        DONE;

    case H_LD_A_IND:  // LD A,(BC) / LD A,(DE)
        MREAD(331, OP_P ? c.de : c.bc);
        REG_A = c.dl;
        c.wz = static_cast<uint16_t>((OP_P ? c.de : c.bc) + 1);
        DONE;

    case H_LD_NN_HL:
        READ_NN(334);
        MWRITE(340, c.wz, static_cast<uint8_t>(HL_X));
        ++c.wz;
        MWRITE(343, c.wz, static_cast<uint8_t>(HL_X >> 8));
        DONE;

    case H_LD_HL_NN:
        READ_NN(346);
        MREAD(352, c.wz);
        c.t8 = c.dl;
        ++c.wz;
        MREAD(355, c.wz);
        HL_X = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    case H_LD_NN_A:
        READ_NN(358);
        MWRITE(364, c.wz, REG_A);
        c.wz = static_cast<uint16_t>((REG_A << 8) | ((c.wz + 1) & 0xFF));
        DONE;

    case H_LD_A_NN:
        READ_NN(367);
        MREAD(373, c.wz);
        REG_A = c.dl;
        ++c.wz;
        DONE;

    case H_INC_RR:
        ++(c.*RP[c.ixy][OP_P]);
        IDLE2(376);
        DONE;

    case H_DEC_RR:
        --(c.*RP[c.ixy][OP_P]);
        IDLE2(378);
        DONE;

    case H_INC_R:
        R8(OP_Y) = inc8(c, R8(OP_Y));
        DONE;

    case H_DEC_R:
        R8(OP_Y) = dec8(c, R8(OP_Y));
        DONE;

    case H_INC_HLM:
        MREAD(380, c.hl);
        TICK(383);
        c.dl = inc8(c, c.dl);
        MWRITE(384, c.hl, c.dl);
        DONE;

    case H_DEC_HLM:
        MREAD(387, c.hl);
        TICK(390);
        c.dl = dec8(c, c.dl);
        MWRITE(391, c.hl, c.dl);
        DONE;

    case H_INC_IXD:
        INDEX_ADDR(394);
        MREAD(402, c.wz);
        TICK(405);
        c.dl = inc8(c, c.dl);
        MWRITE(406, c.wz, c.dl);
        DONE;

    case H_DEC_IXD:
        INDEX_ADDR(409);
        MREAD(417, c.wz);
        TICK(420);
        c.dl = dec8(c, c.dl);
        MWRITE(421, c.wz, c.dl);
        DONE;

    case H_LD_R_N:
        MREAD(424, c.pc++);
        R8(OP_Y) = c.dl;
        DONE;

    case H_LD_HLM_N:
        MREAD(427, c.pc++);
        MWRITE(430, c.hl, c.dl);
        DONE;

    case H_LD_IXD_N:
        MREAD(433, c.pc++);
        c.wz = static_cast<uint16_t>(HL_X + static_cast<int8_t>(c.dl));
        MREAD(436, c.pc++);
        IDLE2(439);
        MWRITE(441, c.wz, c.dl);
        DONE;

    case H_ACC:
        acc_op(c, OP_Y, qp);
        DONE;

    case H_HALT:
        c.halted = 1;
        DONE;

    case H_LD_R_R:
        R8(OP_Y) = R8(OP_Z);
        DONE;

    case H_LD_R_HLM:
        MREAD(444, c.hl);
        R8H(OP_Y) = c.dl;
        DONE;

    case H_LD_R_IXD:
        INDEX_ADDR(447);
        MREAD(455, c.wz);
        R8H(OP_Y) = c.dl;
        DONE;

    case H_LD_HLM_R:
        MWRITE(458, c.hl, R8H(OP_Z));
        DONE;

    case H_LD_IXD_R:
        INDEX_ADDR(461);
        MWRITE(469, c.wz, R8H(OP_Z));
        DONE;

    case H_ALU_R:
        alu8(c, OP_Y, R8(OP_Z));
        DONE;

    case H_ALU_HLM:
        MREAD(472, c.hl);
        alu8(c, OP_Y, c.dl);
        DONE;

    case H_ALU_IXD:
        INDEX_ADDR(475);
        MREAD(483, c.wz);
        alu8(c, OP_Y, c.dl);
        DONE;

    case H_ALU_N:
        MREAD(486, c.pc++);
        alu8(c, OP_Y, c.dl);
        DONE;

    case H_RET_CC:
        TICK(489);
        if (!cond(REG_F, OP_Y)) DONE;
        [[fallthrough]];
    case H_RET:
        MREAD(490, c.sp++);
        c.t8 = c.dl;
        MREAD(493, c.sp++);
        c.pc = c.wz = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    case H_POP:
        MREAD(496, c.sp++);
        c.t8 = c.dl;
        MREAD(499, c.sp++);
        c.*RP2[c.ixy][OP_P] = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    case H_EXX: {
        uint16_t t = c.bc;
        c.bc = c.bc2;
        c.bc2 = t;
        t = c.de;
        c.de = c.de2;
        c.de2 = t;
        t = c.hl;
        c.hl = c.hl2;
        c.hl2 = t;
        DONE;
    }

    case H_JP_HL:
        c.pc = HL_X;
        DONE;

    case H_LD_SP_HL:
        c.sp = HL_X;
        IDLE2(502);
        DONE;

    case H_JP_CC:
        READ_NN(504);
        if (cond(REG_F, OP_Y)) c.pc = c.wz;
        DONE;

    case H_JP:
        READ_NN(510);
        c.pc = c.wz;
        DONE;

    case H_OUT_N_A:
        MREAD(516, c.pc++);
        c.wz = static_cast<uint16_t>((REG_A << 8) | c.dl);
        OUTP(519, c.wz, REG_A);
        c.wz = static_cast<uint16_t>((c.wz & 0xFF00) | ((c.wz + 1) & 0xFF));
        DONE;

    case H_IN_A_N:
        MREAD(523, c.pc++);
        c.wz = static_cast<uint16_t>((REG_A << 8) | c.dl);
        INP(526, c.wz);
        REG_A = c.dl;
        ++c.wz;
        DONE;

    case H_EX_SP_HL:
        MREAD(530, c.sp);
        c.t8 = c.dl;
        MREAD(533, static_cast<uint16_t>(c.sp + 1));
        c.wz = static_cast<uint16_t>((c.dl << 8) | c.t8);
        TICK(536);
        MWRITE(537, static_cast<uint16_t>(c.sp + 1), static_cast<uint8_t>(HL_X >> 8));
        MWRITE(540, c.sp, static_cast<uint8_t>(HL_X));
        IDLE2(543);
        HL_X = c.wz;
        DONE;

    case H_EX_DE_HL: {
        uint16_t t = c.de;
        c.de = c.hl;
        c.hl = t;
        DONE;
    }

    case H_DI:
        c.iff1 = c.iff2 = 0;
        DONE;

    case H_EI:
        c.iff1 = c.iff2 = 1;
        c.ei = 1;
        DONE;

    case H_CALL_CC:
        READ_NN(545);
        if (!cond(REG_F, OP_Y)) DONE;
        TICK(551);
        MWRITE(552, --c.sp, static_cast<uint8_t>(c.pc >> 8));
        MWRITE(555, --c.sp, static_cast<uint8_t>(c.pc));
        c.pc = c.wz;
        DONE;

    case H_CALL:
        READ_NN(558);
        TICK(564);
        MWRITE(565, --c.sp, static_cast<uint8_t>(c.pc >> 8));
        MWRITE(568, --c.sp, static_cast<uint8_t>(c.pc));
        c.pc = c.wz;
        DONE;

    case H_PUSH:
        TICK(571);
        MWRITE(572, --c.sp, static_cast<uint8_t>(c.*RP2[c.ixy][OP_P] >> 8));
        MWRITE(575, --c.sp, static_cast<uint8_t>(c.*RP2[c.ixy][OP_P]));
        DONE;

    case H_RST:
        TICK(578);
        MWRITE(579, --c.sp, static_cast<uint8_t>(c.pc >> 8));
        MWRITE(582, --c.sp, static_cast<uint8_t>(c.pc));
        c.pc = c.wz = c.opcode & 0x38;
        DONE;

    // ---- Prefixes ---------------------------------------------------------
    // DD and FD leave Q alone: SCF after a prefix still sees the flags
    // written before it.
    case H_PREFIX_DD:
        c.q = qp;
        c.ixy = 1;
        FETCH_M1(585);
        qp = c.q;
        c.q = 0;
        c.step = TAB.indexed[c.opcode];
        goto dispatch;

    case H_PREFIX_FD:
        c.q = qp;
        c.ixy = 2;
        FETCH_M1(589);
        qp = c.q;
        c.q = 0;
        c.step = TAB.indexed[c.opcode];
        goto dispatch;

    case H_PREFIX_ED:
        c.ixy = 0;  // IX/IY prefixes have no effect on ED opcodes
        FETCH_M1(593);
        c.step = TAB.ed[c.opcode];
        goto dispatch;

    case H_PREFIX_CB:
        FETCH_M1(597);
        c.step = TAB.cb[c.opcode];
        goto dispatch;

    // ---- CB opcodes -----------------------------------------------------------
    case H_CB_R:
        v = R8H(OP_Z);
        if ((c.opcode >> 6) == 1)
            bit_op(c, OP_Y, v, v);
        else
            R8H(OP_Z) = cb_op(c, c.opcode, v);
        DONE;

    case H_CB_BIT_HLM:
        MREAD(601, c.hl);
        TICK(604);
        bit_op(c, OP_Y, c.dl, static_cast<uint8_t>(c.wz >> 8));
        DONE;

    case H_CB_RMW_HLM:
        MREAD(605, c.hl);
        TICK(608);
        c.dl = cb_op(c, c.opcode, c.dl);
        MWRITE(609, c.hl, c.dl);
        DONE;

    // DD CB d op: the displacement and the opcode are plain memory reads.
    case H_DDCB:
        MREAD(612, c.pc++);
        c.wz = static_cast<uint16_t>(HL_X + static_cast<int8_t>(c.dl));
        MREAD(615, c.pc++);
        c.opcode = c.dl;
        IDLE2(618);
        MREAD(620, c.wz);
        TICK(623);
        if ((c.opcode >> 6) == 1) {
            bit_op(c, OP_Y, c.dl, static_cast<uint8_t>(c.wz >> 8));
            DONE;
        }
        c.dl = cb_op(c, c.opcode, c.dl);
        if (OP_Z != 6) R8H(OP_Z) = c.dl;  // the result also lands in a register
        MWRITE(624, c.wz, c.dl);
        DONE;

    // ---- ED opcodes -----------------------------------------------------------
    case H_ED_NOP:
        DONE;

    case H_IN_R_C:
        INP(627, c.bc);
        c.wz = static_cast<uint16_t>(c.bc + 1);
        set_f(c, static_cast<uint8_t>((REG_F & FC) | FT.sz53p[c.dl]));
        if (OP_Y != 6) R8H(OP_Y) = c.dl;
        DONE;

    case H_OUT_C_R:
        OUTP(631, c.bc, OP_Y == 6 ? 0 : R8H(OP_Y));
        c.wz = static_cast<uint16_t>(c.bc + 1);
        DONE;

    case H_SBC_HL_RR:
        c.wz = static_cast<uint16_t>(c.hl + 1);
        c.hl = sbc16(c, c.hl, c.*RP[0][OP_P]);
        IDLE4(635);
        IDLE2(639);
        TICK(641);
        DONE;

    case H_ADC_HL_RR:
        c.wz = static_cast<uint16_t>(c.hl + 1);
        c.hl = adc16(c, c.hl, c.*RP[0][OP_P]);
        IDLE4(642);
        IDLE2(646);
        TICK(648);
        DONE;

    case H_LD_NN_RR:
        READ_NN(649);
        MWRITE(655, c.wz, static_cast<uint8_t>(c.*RP[0][OP_P]));
        ++c.wz;
        MWRITE(658, c.wz, static_cast<uint8_t>(c.*RP[0][OP_P] >> 8));
        DONE;

    case H_LD_RR_NNI:
        READ_NN(661);
        MREAD(667, c.wz);
        c.t8 = c.dl;
        ++c.wz;
        MREAD(670, c.wz);
        c.*RP[0][OP_P] = static_cast<uint16_t>((c.dl << 8) | c.t8);
        DONE;

    case H_NEG:
        v = REG_A;
        REG_A = 0;
        alu8(c, 2, v);
        DONE;

    case H_RETN:  // RETN and RETI both restore IFF1 from IFF2
        MREAD(673, c.sp++);
        c.t8 = c.dl;
        MREAD(676, c.sp++);
        c.pc = c.wz = static_cast<uint16_t>((c.dl << 8) | c.t8);
        c.iff1 = c.iff2;
        DONE;

    case H_IM: {
        static constexpr uint8_t MODE[4] = {0, 0, 1, 2};
        c.im = MODE[OP_Y & 3];
        DONE;
    }

    case H_LD_I_A:
        TICK(679);
        c.i = REG_A;
        DONE;

    case H_LD_R_A:
        TICK(680);
        c.r = REG_A;
        DONE;

    case H_LD_A_I:
        TICK(681);
        REG_A = c.i;
        set_f(c, static_cast<uint8_t>((REG_F & FC) | FT.sz53[REG_A] | (c.iff2 ? FV : 0)));
        c.p = 1;
        DONE;

    case H_LD_A_R:
        TICK(682);
        REG_A = c.r;
        set_f(c, static_cast<uint8_t>((REG_F & FC) | FT.sz53[REG_A] | (c.iff2 ? FV : 0)));
        c.p = 1;
        DONE;

    case H_RRD:
        MREAD(683, c.hl);
        IDLE4(686);
        v = c.dl;
        c.dl = static_cast<uint8_t>((REG_A << 4) | (v >> 4));
        REG_A = static_cast<uint8_t>((REG_A & 0xF0) | (v & 0x0F));
        set_f(c, static_cast<uint8_t>((REG_F & FC) | FT.sz53p[REG_A]));
        c.wz = static_cast<uint16_t>(c.hl + 1);
        MWRITE(690, c.hl, c.dl);
        DONE;

    case H_RLD:
        MREAD(693, c.hl);
        IDLE4(696);
        v = c.dl;
        c.dl = static_cast<uint8_t>((v << 4) | (REG_A & 0x0F));
        REG_A = static_cast<uint8_t>((REG_A & 0xF0) | (v >> 4));
        set_f(c, static_cast<uint8_t>((REG_F & FC) | FT.sz53p[REG_A]));
        c.wz = static_cast<uint16_t>(c.hl + 1);
        MWRITE(700, c.hl, c.dl);
        DONE;

    // Block instructions: y = 4 increment, 5 decrement, 6/7 the repeating forms.
    case H_LDX:
        MREAD(703, c.hl);
        MWRITE(706, c.de, c.dl);
        IDLE2(709);
        {
            const uint16_t d = (OP_Y & 1) ? 0xFFFF : 1;
            c.hl = static_cast<uint16_t>(c.hl + d);
            c.de = static_cast<uint16_t>(c.de + d);
            --c.bc;
            const uint8_t n = static_cast<uint8_t>(c.dl + REG_A);
            set_f(c, static_cast<uint8_t>((REG_F & (FS | FZ | FC)) | (n & FX) | ((n << 4) & FY) | (c.bc ? FV : 0)));
        }
        if (OP_Y < 6 || c.bc == 0) DONE;
        IDLE5(711);
        c.pc = static_cast<uint16_t>(c.pc - 2);
        c.wz = static_cast<uint16_t>(c.pc + 1);
        set_f(c, static_cast<uint8_t>((REG_F & ~(FX | FY)) | ((c.pc >> 8) & (FX | FY))));
        DONE;

    case H_CPX:
        MREAD(716, c.hl);
        IDLE5(719);
        {
            const uint16_t d = (OP_Y & 1) ? 0xFFFF : 1;
            const uint8_t a = REG_A;
            const uint8_t r = static_cast<uint8_t>(a - c.dl);
            const uint8_t h = (a ^ c.dl ^ r) & FH;
            const uint8_t n = static_cast<uint8_t>(r - (h >> 4));
            c.hl = static_cast<uint16_t>(c.hl + d);
            c.wz = static_cast<uint16_t>(c.wz + d);
            --c.bc;
            set_f(c, static_cast<uint8_t>((REG_F & FC) | FN | (FT.sz53[r] & (FS | FZ)) | h | (n & FX) |
                                          ((n << 4) & FY) | (c.bc ? FV : 0)));
        }
        if (OP_Y < 6 || c.bc == 0 || (REG_F & FZ)) DONE;
        IDLE5(724);
        c.pc = static_cast<uint16_t>(c.pc - 2);
        c.wz = static_cast<uint16_t>(c.pc + 1);
        set_f(c, static_cast<uint8_t>((REG_F & ~(FX | FY)) | ((c.pc >> 8) & (FX | FY))));
        DONE;

    case H_INX:
        TICK(729);
        INP(730, c.bc);
        {
            const uint16_t d = (OP_Y & 1) ? 0xFFFF : 1;
            c.wz = static_cast<uint16_t>(c.bc + d);
            const uint8_t b = --REG_B;
            const unsigned k = c.dl + ((reg(c, OC) + d) & 0xFF);
            set_f(c, static_cast<uint8_t>(FT.sz53[b] | ((c.dl & 0x80) ? FN : 0) | (k > 255 ? (FH | FC) : 0) |
                                          (parity_even((k & 7) ^ b) ? FV : 0)));
        }
        MWRITE(734, c.hl, c.dl);
        c.hl = static_cast<uint16_t>(c.hl + ((OP_Y & 1) ? 0xFFFF : 1));
        if (OP_Y < 6 || REG_B == 0) DONE;
        IDLE5(737);
        c.pc = static_cast<uint16_t>(c.pc - 2);
        c.wz = static_cast<uint16_t>(c.pc + 1);
        io_repeat_flags(c);
        DONE;

    case H_OTX:
        TICK(742);
        MREAD(743, c.hl);
        {
            const uint16_t d = (OP_Y & 1) ? 0xFFFF : 1;
            const uint8_t b = --REG_B;
            c.wz = static_cast<uint16_t>(c.bc + d);
            c.hl = static_cast<uint16_t>(c.hl + d);
            const unsigned k = c.dl + reg(c, OL);
            set_f(c, static_cast<uint8_t>(FT.sz53[b] | ((c.dl & 0x80) ? FN : 0) | (k > 255 ? (FH | FC) : 0) |
                                          (parity_even((k & 7) ^ b) ? FV : 0)));
        }
        OUTP(746, c.bc, c.dl);
        if (OP_Y < 6 || REG_B == 0) DONE;
        IDLE5(750);
        c.pc = static_cast<uint16_t>(c.pc - 2);
        c.wz = static_cast<uint16_t>(c.pc + 1);
        io_repeat_flags(c);
        DONE;

    default:
        break;
    }
    // Unreachable for any step this core produces; restart cleanly.
    c.step = Z80_STEP_FETCH;
    goto tick_end;

instr_done:
    if (c.nmi_pending | c.halted | ((pins & Z80_INT) && c.iff1 && !c.ei))
        c.step = boundary(c, pins);
    else
        c.step = Z80_STEP_FETCH;

tick_end:
    return (pins & ~(Z80_A_MASK | Z80_M1 | Z80_MREQ | Z80_IORQ | Z80_RD | Z80_WR)) | c.addr | ctl;
}

}  // namespace

uint64_t z80_tick(Z80& c, uint64_t pins) { return tick(c, pins); }

uint64_t z80_run(Z80& c, uint64_t pins, const Z80Memory& memory, uint32_t& ticks) {
    uint32_t done = 0;
    const uint32_t n = ticks;
    while (done < n) {
        pins = tick(c, pins);
        ++done;
        if (pins & Z80_MREQ) {
            const uint16_t a = z80_addr(pins);
            if (pins & Z80_RD) {
                pins = z80_set_data(pins, memory.read[a >> 11][a & 0x7FF]);
            } else if (pins & Z80_WR) {
                if (uint8_t* page = memory.write[a >> 11]) page[a & 0x7FF] = z80_data(pins);
            }
        } else if (pins & Z80_IORQ) {
            break;
        }
        // At a boundary where the CPU only spins (halted, or just run JR $
        // back onto itself), the caller may skip the repeats.
        if (c.step < S_BOUNDARIES && (c.halted || (c.opcode == 0x18 && c.dl == 0xFE))) break;
    }
    ticks = done;
    return pins;
}

bool z80_opdone(const Z80& c) { return c.step < S_BOUNDARIES; }

int z80_idle_period(const Z80& c, bool int_line, bool nmi_line, uint8_t op, uint8_t arg) {
    if (c.nmi_pending || nmi_line || (int_line && c.iff1)) return 0;
    if (c.step == Z80_STEP_HALT && c.halted) return 4;
    if (c.step == Z80_STEP_FETCH && !c.halted && op == 0x18 && arg == 0xFE) return 12;
    return 0;
}

uint64_t z80_idle_skip(Z80& c, uint64_t pins, uint32_t n, uint8_t op, uint8_t arg) {
    if (n == 0) return pins;
    // Each repeat makes one M1 cycle, whose refresh steps R's low 7 bits.
    const uint8_t r_last = static_cast<uint8_t>((c.r & 0x80) | ((c.r + n - 1) & 0x7F));
    c.r = static_cast<uint8_t>((c.r & 0x80) | ((r_last + 1) & 0x7F));
    c.nmi_line = 0;
    uint8_t bus;
    if (c.step == Z80_STEP_HALT) {
        // The last tick shows the refresh address; the fetched opcode stays
        // on the data lines.
        c.addr = static_cast<uint16_t>((c.i << 8) | r_last);
        bus = op;
    } else {
        // JR $: decoded as an opcode (which clears these), the displacement
        // read at PC + 1 and left on the lines, PC back where it was.
        c.q = 0;
        c.p = 0;
        c.ei = 0;
        c.ixy = 0;
        c.opcode = 0x18;
        c.dl = arg;
        c.addr = static_cast<uint16_t>(c.pc + 1);
        c.wz = c.pc;
        bus = arg;
    }
    return z80_set_data(pins & ~(Z80_A_MASK | Z80_M1 | Z80_MREQ | Z80_IORQ | Z80_RD | Z80_WR | Z80_NMI), bus) |
           c.addr;
}
bool z80_step_valid(uint16_t step) { return step < Z80_STEP_END; }

uint64_t z80_reset(Z80& c) {
    c.pc = 0;
    c.i = c.r = 0;
    c.im = 0;
    c.iff1 = c.iff2 = 0;
    c.ei = c.p = c.q = 0;
    c.ixy = 0;
    c.halted = 0;
    c.nmi_pending = 0;
    c.addr = 0;
    c.step = Z80_STEP_FETCH;
    return 0;
}

uint64_t z80_init(Z80& c) {
    c = Z80{};
    c.af = c.sp = 0xFFFF;
    return z80_reset(c);
}

namespace {
constexpr Pair REG_PAIR[] = {&Z80::af, &Z80::bc, &Z80::de, &Z80::hl, &Z80::ix, &Z80::iy, &Z80::wz,
                             &Z80::sp, &Z80::pc, &Z80::af2, &Z80::bc2, &Z80::de2, &Z80::hl2};
}

uint16_t z80_get(const Z80& c, Z80Reg r) { return c.*REG_PAIR[r]; }
void z80_set(Z80& c, Z80Reg r, uint16_t value) { c.*REG_PAIR[r] = value; }

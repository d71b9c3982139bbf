// The core's base cycle table, filled once by m68k_init: what the core
// counts for each opcode when nothing depends on the data (branches taken,
// no shift or register-list length, the multiply/divide table terms, no
// exception). The runtime charges it before the instruction runs.
#include "board/cores/m68k_internal.h"

namespace m68k {
namespace {

// Effective-address time of a source operand (byte/word, long).
int ea(int m, bool lng) {
    static constexpr int W[NMODES] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    return W[m] + (lng && m >= AI ? 4 : 0);
}

// Destination time of MOVE (no pause before -(An)).
int move_dest(int m, bool lng) {
    static constexpr int W[NMODES] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
    return W[m] + (lng && m >= AI ? 4 : 0);
}

// Control-mode address calculation without the operand access.
int control(int m) {
    switch (m) {
    case DI: case AW: case PCD: return 4;
    case IX: case PCX: return 6;
    case AL: return 8;
    default: return 0;
    }
}

int jump(int m) {
    switch (m) {
    case AI: return 8;
    case IX: case PCX: return 14;
    case AL: return 12;
    default: return 10;
    }
}

int size_of(uint16_t op) { return (op >> 6) & 3; }

int group0(uint16_t op, int m) {
    if ((op & 0xFFBF) == 0x003C || (op & 0xFFBF) == 0x023C || (op & 0xFFBF) == 0x0A3C) return 20;
    if ((op & 0xF138) == 0x0108) return (op & 0x40) ? 24 : 16;  // MOVEP
    const bool dynamic = op & 0x100;
    if (dynamic || (op & 0xFF00) == 0x0800) {
        const int type = (op >> 6) & 3;
        const int imm = dynamic ? 0 : 4;
        if (m == DR) return (type == 0 ? 6 : type == 2 ? 10 : 8) + imm;
        if (m == IM) return 10;
        return (type == 0 ? 4 : 8) + imm + ea(m, false);
    }
    const int size = size_of(op);
    const bool lng = size == 2;
    const int kind = (op >> 9) & 7;  // 0 OR, 1 AND, 2 SUB, 3 ADD, 5 EOR, 6 CMP
    if (m == DR) return lng ? (kind == 1 || kind == 6 ? 14 : 16) : 8;
    if (kind == 6) return (lng ? 12 : 8) + ea(m, lng);
    return (lng ? 20 : 12) + ea(m, lng);
}

int group4(uint16_t op, int m) {
    const int size = size_of(op);
    const bool lng = size == 2;
    if ((op & 0xF1C0) == 0x41C0) return 4 + control(m) + (m == IX || m == PCX ? 2 : 0);  // LEA
    if ((op & 0xF1C0) == 0x4180) return 10 + ea(m, false);                               // CHK
    switch (op & 0xFFC0) {
    case 0x40C0: return m == DR ? 6 : 8 + ea(m, false);   // MOVE from SR
    case 0x44C0: case 0x46C0: return 12 + ea(m, false);   // MOVE to CCR/SR
    case 0x4800: return m == DR ? 6 : 8 + ea(m, false);   // NBCD
    case 0x4840:
        if (m == DR) return 4;                            // SWAP
        return 12 + control(m) + (m == IX || m == PCX ? 2 : 0);  // PEA
    case 0x4AC0:
        if (op == 0x4AFC) return 34;
        return m == DR ? 4 : 10 + ea(m, false);           // TAS
    case 0x4E80: return 8 + jump(m);  // JSR
    case 0x4EC0: return jump(m);      // JMP
    default: break;
    }
    if ((op & 0xFFB8) == 0x4880) return 4;  // EXT
    if ((op & 0xFB80) == 0x4880) {          // MOVEM
        if (op & 0x400) return 12 + control(m);
        return 8 + control(m);
    }
    if ((op & 0xFFF0) == 0x4E40) return 34;  // TRAP
    if ((op & 0xFFF8) == 0x4E50) return 16;  // LINK
    if ((op & 0xFFF8) == 0x4E58) return 12;  // UNLK
    if ((op & 0xFFF0) == 0x4E60) return 4;   // MOVE USP
    switch (op) {
    case 0x4E70: return 132;
    case 0x4E71: case 0x4E72: case 0x4E76: return 4;
    case 0x4E73: case 0x4E77: return 20;
    case 0x4E75: return 16;
    default: break;
    }
    if (size == 3) return 34;
    switch (op & 0xFF00) {
    case 0x4000: case 0x4200: case 0x4400: case 0x4600:  // NEGX CLR NEG NOT
        if (m == DR) return lng ? 6 : 4;
        return (lng ? 12 : 8) + ea(m, lng);
    case 0x4A00: return 4 + ea(m, lng);  // TST
    default: return 34;
    }
}

int group5(uint16_t op, int m) {
    const int size = size_of(op);
    if (size == 3) {
        if (m == AR) return 10;  // DBcc, loop taken
        return m == DR ? 4 : 8 + ea(m, false);
    }
    const bool lng = size == 2;
    if (m == DR) return lng ? 8 : 4;
    if (m == AR) return (op & 0x100) || lng ? 8 : 4;  // ADDQ.W #,An: the runtime adds 4
    return (lng ? 12 : 8) + ea(m, lng);
}

// OR/SUB/CMP/EOR/AND/ADD groups with their special forms.
int arith(uint16_t op, int m) {
    const int g = op >> 12;
    const int opmode = (op >> 6) & 7;
    if (opmode == 3 || opmode == 7) {
        const bool lng = opmode == 7;
        switch (g) {
        case 0x8: return (lng ? 158 : 140) + ea(m, false);  // DIVS, DIVU
        case 0xC: return 38 + ea(m, false);                 // MULS, MULU
        case 0xB: return 6 + ea(m, lng);                    // CMPA
        default:                                            // ADDA, SUBA
            if (!lng) return (m == IM ? 10 : 8) + ea(m, false);
            return (m == IM ? 8 : 6) + ea(m, true);
        }
    }
    const int size = opmode & 3;
    const bool lng = size == 2;
    if (opmode < 3) {
        if (g == 0xB || m >= AI) return (lng ? 6 : 4) + ea(m, lng) + (lng && m == IM && g != 0xB ? 2 : 0);
        return lng ? 6 : 4;
    }
    // opmode 4..6
    if (g == 0xC && ((op & 0x1F8) == 0x140 || (op & 0x1F8) == 0x148 || (op & 0x1F8) == 0x188)) return 6;  // EXG
    if (m == DR || m == AR) {
        if (g == 0xB) return m == AR ? (lng ? 20 : 12) : (lng ? 8 : 4);  // CMPM, EOR Dn,Dn
        if (g == 0x8 || g == 0xC) return m == AR ? 18 : 6;               // SBCD, ABCD
        return m == AR ? (lng ? 30 : 18) : (lng ? 8 : 4);                // ADDX, SUBX
    }
    return (lng ? 12 : 8) + ea(m, lng);
}

int shifts(uint16_t op, int m) {
    const int size = size_of(op);
    if (size == 3) return 8 + ea(m, false);
    const int base = size == 2 ? 8 : 6;
    if (op & 0x20) return base;  // count in a register: not known here
    const int n = (op >> 9) & 7;
    return base + 2 * (n ? n : 8);
}

int move(uint16_t op) {
    const int sm = mode_of(op & 0x3F);
    const int dm = mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7));
    const bool lng = (op >> 12) == 2;
    return 4 + ea(sm, lng) + move_dest(dm, lng);
}

int branch(uint16_t op) {
    return ((op >> 8) & 15) == 1 ? 18 : 10;
}

}  // namespace

int base_cycles(uint16_t op) {
    const int m = mode_of(op & 0x3F);
    switch (op >> 12) {
    case 0x0: return group0(op, m);
    case 0x1: case 0x2: case 0x3: return move(op);
    case 0x4: return group4(op, m);
    case 0x5: return group5(op, m);
    case 0x6: return branch(op);
    case 0x7: return 4;
    case 0xE: return shifts(op, m);
    case 0xA: case 0xF: return 34;
    default: return arith(op, m);
    }
}

}  // namespace m68k

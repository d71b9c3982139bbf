#include "board/rc_cycles.h"

#include "board/board.h"
#include "board/cores/m68k.h"

namespace {

constexpr uint32_t ADDR = 0xFFFFFF;

uint16_t word_at(uint32_t address) { return m68k_read_memory_16(address & ADDR); }

// Brief extension word: index register (whole or sign-extended low word)
// plus the sign-extended 8-bit displacement.
uint32_t indexed(const CpuState& c, uint16_t ext) {
    const int r = (ext >> 12) & 7;
    const uint32_t x = (ext & 0x8000) ? c.a[r] : c.d[r];
    const int32_t xi = (ext & 0x0800) ? static_cast<int32_t>(x) : static_cast<int16_t>(x);
    return static_cast<uint32_t>(xi + static_cast<int8_t>(ext & 0xFF));
}

// The word source operand of a multiply or divide, when the correction can
// read it: not for (An)+ and -(An), and not at an odd address (the core
// takes the address error and its own count stands).
bool source_word(const CpuState& c, uint16_t op, uint16_t ext, uint16_t& out) {
    const int mode = (op >> 3) & 7, r = op & 7;
    const uint32_t pc_ext = c.pc + 2;  // address of the extension word
    uint32_t a;
    switch (mode) {
    case 0: out = static_cast<uint16_t>(c.d[r]); return true;
    case 2: a = c.a[r]; break;
    case 5: a = c.a[r] + static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
    case 6: a = c.a[r] + indexed(c, ext); break;
    case 7:
        switch (r) {
        case 0: a = static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
        case 1: a = (static_cast<uint32_t>(ext) << 16) | word_at(c.pc + 4); break;
        case 2: a = pc_ext + static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
        case 3: a = pc_ext + indexed(c, ext); break;
        case 4: out = ext; return true;
        default: return false;
        }
        break;
    default: return false;
    }
    if (a & 1) return false;
    out = word_at(a);
    return true;
}

}  // namespace

int rc_cycle_correction(const CpuState& c, uint16_t op) {
    const bool reg_source = ((op >> 3) & 7) < 2;
    switch (op >> 12) {
    case 0x0:
        if ((op & 0xFFF8) == 0x0280) return 2;  // ANDI.L #imm,Dn
        switch (op & 0xFFF8) {
        case 0x0840: case 0x0880: case 0x08C0:  // BCHG/BCLR/BSET #n,Dn
            return (word_at(c.pc + 2) & 0x10) ? 0 : -2;
        default: break;
        }
        switch (op & 0xF1F8) {
        case 0x0140: case 0x0180: case 0x01C0:  // BCHG/BCLR/BSET Dm,Dn
            return (c.d[(op >> 9) & 7] & 0x10) ? 0 : -2;
        default: return 0;
        }
    case 0x5:
        return (op & 0xF1F8) == 0x5048 ? 4 : 0;  // ADDQ.W #,An
    case 0x8:
        switch (op & 0xF1C0) {
        case 0x8080: return reg_source ? 2 : 0;  // OR.L <ea>,Dn
        case 0x80C0: {                           // DIVU.W
            uint16_t src;
            if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
            return m68k_divu_cycles(c.d[(op >> 9) & 7], src) - 140;
        }
        case 0x81C0: {  // DIVS.W
            uint16_t src;
            if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
            return m68k_divs_cycles(static_cast<int32_t>(c.d[(op >> 9) & 7]), static_cast<int16_t>(src)) - 158;
        }
        default: return 0;
        }
    case 0xC:
        switch (op & 0xF1C0) {
        case 0xC080: return reg_source ? 2 : 0;  // AND.L <ea>,Dn
        case 0xC1C0: {                           // MULS.W
            uint16_t src;
            if (!source_word(c, op, word_at(c.pc + 2), src)) return 0;
            return m68k_muls_cycles(src) - m68k_muls_table_cycles(src);
        }
        default: return 0;
        }
    case 0x9:
    case 0xD:
        switch (op & 0xF1C0) {
        case 0x9080: case 0xD080:  // SUB.L, ADD.L <ea>,Dn
        case 0x91C0: case 0xD1C0:  // SUBA.L, ADDA.L
            return reg_source ? 2 : 0;
        default:
            return (op & 0xB1FF) == 0x90FC ? -2 : 0;  // ADDA.W/SUBA.W #imm
        }
    default:
        return 0;
    }
}

#include "board/rc_cycles.h"

#include <array>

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

// Corrections known from the opcode alone, and a marker for the few that
// depend on operands (worked out when the instruction comes).
constexpr int8_t OPERAND_DEPENDENT = RC_OPERAND_DEPENDENT;

constexpr int8_t static_correction(uint16_t op) {
    const bool reg_source = ((op >> 3) & 7) < 2;
    switch (op & 0xF1C0) {
    case 0xD1C0: case 0x91C0:  // ADDA.L, SUBA.L
    case 0xD080: case 0x9080:  // ADD.L, SUB.L <ea>,Dn
    case 0xC080: case 0x8080:  // AND.L, OR.L <ea>,Dn
        return reg_source ? 2 : 0;
    case 0xC1C0: case 0x80C0: case 0x81C0:  // MULS.W, DIVU.W, DIVS.W
        return OPERAND_DEPENDENT;
    default:
        break;
    }
    if ((op & 0xB1FF) == 0x90FC) return -2;  // ADDA.W/SUBA.W #imm
    if ((op & 0xFFF8) == 0x0280) return 2;   // ANDI.L #imm,Dn
    if ((op & 0xF1F8) == 0x5048) return 4;   // ADDQ.W #,An
    switch (op & 0xFFF8) {
    case 0x0840: case 0x0880: case 0x08C0: return OPERAND_DEPENDENT;  // BCHG/BCLR/BSET #n,Dn
    default: break;
    }
    switch (op & 0xF1F8) {
    case 0x0140: case 0x0180: case 0x01C0: return OPERAND_DEPENDENT;  // BCHG/BCLR/BSET Dm,Dn
    default: return 0;
    }
}

// Filled once at start-up: 65,536 evaluations are more than some compilers
// allow a constant expression to take, and the table costs microseconds.
const auto STATIC_CORRECTION = [] {
    std::array<int8_t, 65536> t{};
    for (uint32_t op = 0; op < t.size(); ++op) t[op] = static_correction(static_cast<uint16_t>(op));
    return t;
}();

int operand_correction(const CpuState& c, uint16_t op) {
    switch (op & 0xF1C0) {
    case 0xC1C0: {  // MULS.W
        uint16_t src;
        if (!source_word(c, op, word_at(c.pc + 2), src)) return 0;
        return m68k_muls_cycles(src) - m68k_muls_table_cycles(src);
    }
    case 0x80C0: {  // DIVU.W
        uint16_t src;
        if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
        return m68k_divu_cycles(c.d[(op >> 9) & 7], src) - 140;
    }
    case 0x81C0: {  // DIVS.W
        uint16_t src;
        if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
        return m68k_divs_cycles(static_cast<int32_t>(c.d[(op >> 9) & 7]), static_cast<int16_t>(src)) - 158;
    }
    default:
        break;
    }
    // BCHG/BCLR/BSET on a data register: 2 less below bit 16.
    const uint32_t bit = (op & 0x0100) ? c.d[(op >> 9) & 7] : word_at(c.pc + 2);
    return (bit & 0x10) ? 0 : -2;
}

}  // namespace

int rc_cycle_correction(const CpuState& c, uint16_t op) {
    const int8_t k = STATIC_CORRECTION[op];
    if (k != OPERAND_DEPENDENT) [[likely]] return k;
    return operand_correction(c, op);
}

int rc_opcode_correction(uint16_t op) { return STATIC_CORRECTION[op]; }

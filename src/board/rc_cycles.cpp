// The runtime's cycle corrections: what the hardware takes beyond the 68000
// core's table (both come from the one timing description of the core).
#include "board/rc_cycles.h"

#include <array>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/cores/m68k_timing.h"

using namespace m68k;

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

// Per opcode, filled once at start-up (65,536 evaluations are more than
// some compilers allow a constant expression to take): the correction known
// from the opcode alone, and which operand term decides it otherwise.
struct Correction {
    int8_t k;
    uint8_t term;  // OperandTerm
};
const auto CORRECTION = [] {
    std::array<Correction, 65536> t{};
    for (uint32_t op = 0; op < t.size(); ++op) {
        const Timing timing = timing_of(static_cast<uint16_t>(op));
        t[op] = {timing.k, timing.term};
    }
    return t;
}();

int operand_correction(const CpuState& c, uint16_t op, int term) {
    uint16_t src;
    switch (term) {
    case T_MULS:
        if (!source_word(c, op, word_at(c.pc + 2), src)) return 0;
        return muls_term(src) - muls_table_term(src);
    case T_DIVU:
        if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
        return divu_time(c.d[(op >> 9) & 7], src) - DIVU_TABLE;
    case T_DIVS:
        if (!source_word(c, op, word_at(c.pc + 2), src) || src == 0) return 0;
        return divs_time(static_cast<int32_t>(c.d[(op >> 9) & 7]), static_cast<int16_t>(src)) - DIVS_TABLE;
    case T_BIT_IMM:
        return (word_at(c.pc + 2) & 0x10) ? 0 : K_BIT_LOW;
    case T_BIT_REG:
        return (c.d[(op >> 9) & 7] & 0x10) ? 0 : K_BIT_LOW;
    default:
        return 0;
    }
}

}  // namespace

int rc_cycle_correction(const CpuState& c, uint16_t op) {
    const Correction correction = CORRECTION[op];
    if (correction.term == T_NONE) [[likely]] return correction.k;
    return operand_correction(c, op, correction.term);
}

// A 68000 interpreter of the classic table-driven kind, as a yardstick for
// the core's speed: one handler per instruction type in a table indexed by
// the opcode, one indirect call per instruction, addressing modes decoded
// at run time by shared effective-address functions, the flags worked out
// by every instruction and the cycles taken from a per-opcode table.
//
// It knows the instructions of the benchmark program (moves, arithmetic and
// logic with their immediate and quick forms, compares and branches,
// shifts, bit operations, MOVEM, subroutine calls) in all their addressing
// modes; anything else stops it. It reaches memory through the same
// m68k_read_memory_* / m68k_write_memory_* functions as the core.
#include "m68k_classic.h"

#include <cstdint>

#include "board/cores/m68k.h"

namespace {

// The whole machine state the handlers share: sixteen registers, the program counter, five
// condition flags each kept as 0 or 1 in its own word, the running cycle count, and a stop flag
// that op_unknown sets.
struct Cpu {
    uint32_t r[16];  // D0-D7, A0-A7
    uint32_t pc;
    uint32_t x, n, z, v, c;
    int64_t cycles;
    int halted;
};
// A single global that every handler reads and writes directly; classic_reset replaces it with a
// zeroed Cpu before each run.
Cpu cpu;

using Op = void (*)(uint32_t op);
// Indexed by the full 16-bit opcode, and build fills all 65536 entries (op_unknown where nothing
// matches), so classic_run can call through it without a check.
Op ops[65536];
// Base cycles per opcode, copied from m68k_cycles by build; handlers then add or subtract the
// data-dependent parts: shift counts, MULU source bits, MOVEM registers, DBcc expiry and untaken
// branches.
uint8_t cycle_table[65536];

// size is a byte count: 1 or 2 pick a narrow mask, and any other value gets the long mask.
constexpr uint32_t mask_of(int size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
constexpr uint32_t msb_of(int size) { return size == 1 ? 0x80u : size == 2 ? 0x8000u : 0x80000000u; }

// Widens through int8_t or int16_t, so v = 0xFF80 with size 2 gives -128, and 0x80 with size 1
// also gives -128.
int32_t sign_extend(uint32_t v, int size) {
    return size == 1 ? static_cast<int8_t>(v) : size == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

// Addresses are cut to 24 bits first, so a register holding 0xFF001000 reaches memory as 0x001000.
uint32_t read_mem(uint32_t a, int size) {
    a &= 0xFFFFFF;
    return size == 1 ? m68k_read_memory_8(a) : size == 2 ? m68k_read_memory_16(a) : m68k_read_memory_32(a);
}

void write_mem(uint32_t a, int size, uint32_t v) {
    a &= 0xFFFFFF;
    if (size == 1) m68k_write_memory_8(a, static_cast<uint8_t>(v));
    else if (size == 2) m68k_write_memory_16(a, static_cast<uint16_t>(v));
    else m68k_write_memory_32(a, v);
}

// Extension words and immediates all arrive here in order, so a handler must make its fetches in
// the order the words follow the opcode.
uint32_t fetch16() {
    const uint32_t w = m68k_read_memory_16(cpu.pc & 0xFFFFFF);
    cpu.pc += 2;
    return w;
}

uint32_t fetch32() {
    // The high word is fetched in its own statement so the two fetch16 calls happen in a fixed
    // order.
    const uint32_t hi = fetch16();
    return hi << 16 | fetch16();
}

// Brief extension word: bits 12-15 pick one of the sixteen registers (D0-D7, then A0-A7, as in
// cpu.r), bit 11 chooses the whole register over its sign-extended low word, and the low byte is a
// signed displacement; ext 0x1804 gives D1 + 4.
uint32_t index_ext(uint32_t ext) {
    const uint32_t x = cpu.r[(ext >> 12) & 15];
    const int32_t xi = (ext & 0x800) ? static_cast<int32_t>(x) : static_cast<int16_t>(x);
    return static_cast<uint32_t>(xi + static_cast<int8_t>(ext & 0xFF));
}

// Address of a memory operand (modes 2-7), with the side effects of (An)+
// and -(An).
uint32_t ea_address(int mode, int reg, int size) {
    // Byte steps on A7 are 2, so the stack pointer stays even, while (A0)+ on a byte moves A0 by
    // 1.
    const int step = size == 1 && reg == 7 ? 2 : size;
    switch (mode) {
    case 2: return cpu.r[8 + reg];
    case 3: {
        const uint32_t a = cpu.r[8 + reg];
        cpu.r[8 + reg] += step;
        return a;
    }
    // Predecrement changes the register first and returns the new value.
    case 4: return cpu.r[8 + reg] -= step;
    case 5: return cpu.r[8 + reg] + static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
    case 6: return cpu.r[8 + reg] + index_ext(fetch16());
    default:
        switch (reg) {
        // Absolute short is sign-extended, so 0x8000 becomes 0xFFFF8000, which read_mem later cuts
        // to 0xFF8000.
        case 0: return static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
        case 1: return fetch32();
        case 2: {
            // pc already points at the extension word, which is the base for PC-relative modes, so
            // it is captured before fetch16 moves it.
            const uint32_t base = cpu.pc;
            return base + static_cast<uint32_t>(static_cast<int16_t>(fetch16()));
        }
        // Any mode-7 register number above 2 takes the indexed PC-relative form.
        default: {
            const uint32_t base = cpu.pc;
            return base + index_ext(fetch16());
        }
        }
    }
}

// An operand that may be read and then written back (the location is kept).
struct Operand {
    int mode, reg;
    // read_operand fills this for memory modes so write_operand can store to the same place;
    // computing it again would repeat the (An)+ and -(An) steps and fetch the extension words a
    // second time.
    uint32_t address;
};

uint32_t read_operand(Operand& o, int size) {
    // Register operands come back masked to the operand size.
    if (o.mode == 0) return cpu.r[o.reg] & mask_of(size);
    if (o.mode == 1) return cpu.r[8 + o.reg] & mask_of(size);
    // A byte or word immediate fills a whole extension word, so 16 bits are fetched and then
    // masked; a long takes two words.
    if (o.mode == 7 && o.reg == 4) {
        const uint32_t v = size == 4 ? fetch32() : fetch16();
        return v & mask_of(size);
    }
    o.address = ea_address(o.mode, o.reg, size);
    return read_mem(o.address, size);
}

void write_operand(const Operand& o, int size, uint32_t v) {
    if (o.mode == 0) {
        const uint32_t m = mask_of(size);
        // Only a data register keeps the bits above the operand size.
        cpu.r[o.reg] = (cpu.r[o.reg] & ~m) | (v & m);
    } else if (o.mode == 1) {
        // An address register takes all 32 bits of v unmasked.
        cpu.r[8 + o.reg] = v;
    } else {
        // Relies on read_operand having set o.address.
        write_mem(o.address, size, v);
    }
}

// A destination that is only written.
void write_ea(int mode, int reg, int size, uint32_t v) {
    Operand o{mode, reg, 0};
    // The destination's extension words are fetched here, after any the source used.
    if (mode >= 2) o.address = ea_address(mode, reg, size);
    write_operand(o, size, v);
}

// The location is thrown away, so this suits sources and operands that are only read.
uint32_t read_ea(int mode, int reg, int size) {
    Operand o{mode, reg, 0};
    return read_operand(o, size);
}

int size_field(uint32_t op) { return (op >> 6) & 3; }  // 0 byte, 1 word, 2 long
// Field 3 would give 4, but build gives none of the handlers that call this an opcode with field
// 3.
int bytes(int field) { return field == 0 ? 1 : field == 1 ? 2 : 4; }

// N and Z are taken at the operand size, V and C are cleared, and X is left alone.
void logic_flags(uint32_t r, int size) {
    cpu.n = (r & msb_of(size)) != 0;
    cpu.z = (r & mask_of(size)) == 0;
    cpu.v = cpu.c = 0;
}

uint32_t add(uint32_t s, uint32_t d, int size) {
    const uint32_t m = mask_of(size);
    s &= m;
    d &= m;
    // Done in 64 bits so a long's carry survives: size 1, s = 0xFF, d = 0x01 gives wide 0x100, r =
    // 0, Z = 1, C = X = 1, V = 0.
    const uint64_t wide = static_cast<uint64_t>(s) + d;
    const uint32_t r = static_cast<uint32_t>(wide) & m;
    cpu.n = (r & msb_of(size)) != 0;
    cpu.z = r == 0;
    // V is set when both operands differ in sign from the result, as in 0x70 + 0x70 = 0xE0 at byte
    // size.
    cpu.v = ((s ^ r) & (d ^ r) & msb_of(size)) != 0;
    cpu.c = cpu.x = static_cast<uint32_t>(wide >> (size * 8)) & 1;
    return r;
}

// Computes d - s; compare leaves X untouched. With d = 1, s = 2 at word size, r = 0xFFFF and N = C
// = 1.
uint32_t sub(uint32_t s, uint32_t d, int size, bool compare) {
    const uint32_t m = mask_of(size);
    s &= m;
    d &= m;
    const uint32_t r = (d - s) & m;
    cpu.n = (r & msb_of(size)) != 0;
    cpu.z = r == 0;
    cpu.v = ((s ^ d) & (r ^ d) & msb_of(size)) != 0;
    cpu.c = s > d;
    if (!compare) cpu.x = cpu.c;
    return r;
}

// cc is the 68000's 4-bit condition field: T, F, HI, LS, CC, CS, NE, EQ, VC, VS, PL, MI, GE, LT,
// GT, LE.
bool condition(int cc) {
    switch (cc) {
    case 0: return true;
    case 1: return false;
    case 2: return !cpu.c && !cpu.z;
    case 3: return cpu.c || cpu.z;
    case 4: return !cpu.c;
    case 5: return cpu.c;
    case 6: return !cpu.z;
    case 7: return cpu.z;
    case 8: return !cpu.v;
    case 9: return cpu.v;
    case 10: return !cpu.n;
    case 11: return cpu.n;
    case 12: return cpu.n == cpu.v;
    case 13: return cpu.n != cpu.v;
    case 14: return !cpu.z && cpu.n == cpu.v;
    default: return cpu.z || cpu.n != cpu.v;
    }
}

// A7 is decremented before the write, as -(A7) does.
void push32(uint32_t v) {
    cpu.r[15] -= 4;
    write_mem(cpu.r[15], 4, v);
}

// ---------------------------------------------------------------------------
// Handlers, one per instruction type.

void op_unknown(uint32_t) { cpu.halted = 1; }

void op_move(uint32_t op) {
    // Top nibble 1 means byte, 3 word, 2 long.
    const int size = (op >> 12) == 1 ? 1 : (op >> 12) == 3 ? 2 : 4;
    // The source is read before the destination's address is computed, so their extension words
    // are taken in order.
    const uint32_t v = read_ea((op >> 3) & 7, op & 7, size);
    // The destination's register and mode sit in bits 9-11 and 6-8, the reverse of the source's
    // order.
    const int dmode = (op >> 6) & 7, dreg = (op >> 9) & 7;
    if (dmode == 1) {
        // MOVEA sign-extends into the whole register and changes no flags.
        cpu.r[8 + dreg] = static_cast<uint32_t>(sign_extend(v, size));
        return;
    }
    logic_flags(v, size);
    write_ea(dmode, dreg, size, v);
}

void op_moveq(uint32_t op) {
    // MOVEQ sign-extends the low byte into all 32 bits, so 0xFF gives 0xFFFFFFFF with N set.
    const uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF));
    cpu.r[(op >> 9) & 7] = v;
    logic_flags(v, 4);
}

// Stores the address itself and reads no memory.
void op_lea(uint32_t op) { cpu.r[8 + ((op >> 9) & 7)] = ea_address((op >> 3) & 7, op & 7, 4); }

// ORI, ANDI, SUBI, ADDI, EORI, CMPI.
void op_immediate(uint32_t op) {
    const int size = bytes(size_field(op));
    // The immediate comes before the destination's extension words, as the instruction lays them
    // out.
    const uint32_t imm = size == 4 ? fetch32() : fetch16() & mask_of(size);
    Operand o{static_cast<int>((op >> 3) & 7), static_cast<int>(op & 7), 0};
    const uint32_t d = read_operand(o, size);
    uint32_t r;
    // Bits 9-11 choose the operation: 0 OR, 1 AND, 2 SUB, 3 ADD, 5 EOR. build leaves out 4 and 7,
    // so the default only sees 6, a compare that writes nothing.
    switch ((op >> 9) & 7) {
    case 0: r = d | imm; logic_flags(r, size); break;
    case 1: r = d & imm; logic_flags(r, size); break;
    case 2: r = sub(imm, d, size, false); break;
    case 3: r = add(imm, d, size); break;
    case 5: r = d ^ imm; logic_flags(r, size); break;
    default: sub(imm, d, size, true); return;
    }
    write_operand(o, size, r);
}

// BTST, BCHG, BCLR, BSET with the bit number from Dn or an extension word.
void op_bit(uint32_t op) {
    // With bit 8 set, the bit number comes from the Dn in bits 9-11; otherwise it comes from an
    // extension word that precedes the operand's own.
    const uint32_t number = (op & 0x100) ? cpu.r[(op >> 9) & 7] : fetch16();
    Operand o{static_cast<int>((op >> 3) & 7), static_cast<int>(op & 7), 0};
    const int size = o.mode == 0 ? 4 : 1;
    // A data register is numbered modulo 32 and memory works on one byte modulo 8, so number 10 on
    // memory tests bit 2.
    const uint32_t bit = 1u << (number & (size == 4 ? 31 : 7));
    const uint32_t v = read_operand(o, size);
    // Z is the only flag touched, and it reflects the bit before any change.
    cpu.z = (v & bit) == 0;
    // Bits 6-7 choose the form: 0 only tests, 1 flips, 2 clears, 3 sets.
    switch ((op >> 6) & 3) {
    case 1: write_operand(o, size, v ^ bit); break;
    case 2: write_operand(o, size, v & ~bit); break;
    case 3: write_operand(o, size, v | bit); break;
    default: break;
    }
}

// ADD, SUB, AND, OR, CMP, EOR between Dn and <ea>, both directions.
void op_arith(uint32_t op) {
    // Group 8 is OR, 9 SUB, B compare or EOR, C AND, and D ADD by default.
    const int group = op >> 12;
    const int opmode = (op >> 6) & 7;
    // The low two opmode bits give the size; opmode 4 or more makes <ea> the destination.
    const int size = bytes(opmode & 3);
    const int dn = (op >> 9) & 7;
    Operand o{static_cast<int>((op >> 3) & 7), static_cast<int>(op & 7), 0};
    const uint32_t e = read_operand(o, size);
    const uint32_t reg = cpu.r[dn];
    const bool to_ea = opmode >= 4;
    // Swapping by direction lets sub always compute d - s: <ea>,Dn gives Dn - ea, and Dn,<ea>
    // gives ea - Dn.
    const uint32_t s = to_ea ? reg : e, d = to_ea ? e : reg;
    uint32_t r;
    switch (group) {
    case 0x8: r = s | d; logic_flags(r, size); break;
    case 0x9: r = sub(s, d, size, false); break;
    case 0xB:
        // In group B, opmodes below 4 compare and write nothing; the rest are EOR.
        if (!to_ea) {
            sub(s, d, size, true);
            return;
        }
        r = s ^ d;
        logic_flags(r, size);
        break;
    case 0xC: r = s & d; logic_flags(r, size); break;
    default: r = add(s, d, size); break;
    }
    if (to_ea) {
        write_operand(o, size, r);
    } else {
        const uint32_t m = mask_of(size);
        // The result replaces only the low bytes of Dn.
        cpu.r[dn] = (reg & ~m) | (r & m);
    }
}

// ADDA, SUBA, CMPA.
void op_address(uint32_t op) {
    const int size = (op & 0x100) ? 4 : 2;
    // Word sources are sign-extended before the whole register changes, so adding word 0xFFFE
    // takes 2 from An.
    const uint32_t v = static_cast<uint32_t>(sign_extend(read_ea((op >> 3) & 7, op & 7, size), size));
    uint32_t& a = cpu.r[8 + ((op >> 9) & 7)];
    // The SUBA and ADDA arms leave the flags as they were, and the compare uses all 32 bits.
    switch (op >> 12) {
    case 0x9: a -= v; break;
    case 0xB: sub(v, a, 4, true); break;
    default: a += v; break;
    }
}

void op_mulu(uint32_t op) {
    const uint32_t v = read_ea((op >> 3) & 7, op & 7, 2);
    uint32_t& d = cpu.r[(op >> 9) & 7];
    // The low word of Dn times the 16-bit source fills all 32 bits.
    d = (d & 0xFFFF) * v;
    logic_flags(d, 4);
    // 2 extra cycles per set bit of the source, so a source of 0x0003 adds 4.
    cpu.cycles += 2 * __builtin_popcount(v);
}

// ADDQ, SUBQ.
void op_quick(uint32_t op) {
    const int size = bytes(size_field(op));
    uint32_t q = (op >> 9) & 7;
    // A quick value of 0 stands for 8.
    if (!q) q = 8;
    Operand o{static_cast<int>((op >> 3) & 7), static_cast<int>(op & 7), 0};
    if (o.mode == 1) {
        // On an address register the whole register changes with no flags, so subtracting 1 adds
        // 0xFFFFFFFF.
        cpu.r[8 + o.reg] += (op & 0x100) ? 0u - q : q;
        return;
    }
    const uint32_t d = read_operand(o, size);
    // Bit 8 chooses subtraction; sub(q, d) computes d - q.
    write_operand(o, size, (op & 0x100) ? sub(q, d, size, false) : add(q, d, size));
}

void op_dbcc(uint32_t op) {
    const uint32_t base = cpu.pc;
    // The displacement is fetched before the test, so pc passes it whichever way the instruction
    // goes.
    const int16_t disp = static_cast<int16_t>(fetch16());
    if (condition((op >> 8) & 15)) return;
    uint32_t& d = cpu.r[op & 7];
    // Only the low word counts down; a low word of 0 wraps to 0xFFFF, which ends the loop with 4
    // extra cycles.
    const uint32_t w = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000u) | w;
    if (w != 0xFFFF) cpu.pc = base + static_cast<uint32_t>(static_cast<int32_t>(disp));
    else cpu.cycles += 4;
}

void op_branch(uint32_t op) {
    const uint32_t base = cpu.pc;
    // An 8-bit displacement of 0 means a word displacement follows.
    int32_t disp = static_cast<int8_t>(op & 0xFF);
    if (disp == 0) disp = static_cast<int16_t>(fetch16());
    const int cc = (op >> 8) & 15;
    // Condition 1 (never true) marks the subroutine call; the pushed return address is pc after
    // any displacement word.
    if (cc == 1) {
        push32(cpu.pc);
        cpu.pc = base + static_cast<uint32_t>(disp);
    } else if (condition(cc)) {
        cpu.pc = base + static_cast<uint32_t>(disp);
    } else {
        // A branch not taken takes 2 cycles off the table value.
        cpu.cycles -= 2;
    }
}

void op_shift(uint32_t op) {
    const int size = bytes(size_field(op));
    const int dn = op & 7;
    unsigned count = (op >> 9) & 7;
    // Bit 5 takes the count from a register modulo 64; an immediate count of 0 means 8.
    if (op & 0x20) count = cpu.r[count] & 63;
    else if (!count) count = 8;
    const uint32_t m = mask_of(size);
    const unsigned width = 8 * static_cast<unsigned>(size);
    uint32_t v = cpu.r[dn] & m;
    const bool left = op & 0x100;
    cpu.v = 0;
    cpu.c = 0;
    // One bit per step; with count 0 the loop never runs, so C stays 0 and X keeps its value.
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t out = left ? (v >> (width - 1)) & 1 : v & 1;
        switch ((op >> 3) & 3) {
        case 0:  // ASL, ASR
            if (left) {
                const uint32_t shifted = (v << 1) & m;
                // The arithmetic left shift sets V if the top bit changes at any step.
                if ((shifted ^ v) & msb_of(size)) cpu.v = 1;
                v = shifted;
            } else {
                // The arithmetic right shift repeats the sign bit.
                v = (v >> 1) | (v & msb_of(size));
            }
            cpu.x = out;
            break;
        case 1:  // LSL, LSR
            v = left ? (v << 1) & m : v >> 1;
            cpu.x = out;
            break;
        case 2:  // ROXL, ROXR
            // These forms rotate through X: the old X enters and the bit shifted out becomes X.
            v = left ? ((v << 1) | cpu.x) & m : (v >> 1) | (cpu.x << (width - 1));
            cpu.x = out;
            break;
        default:  // ROL, ROR
            // Here the bit shifted out re-enters at the other end, and X is left alone.
            v = left ? ((v << 1) | out) & m : (v >> 1) | (out << (width - 1));
            break;
        }
        cpu.c = out;
    }
    cpu.n = (v & msb_of(size)) != 0;
    cpu.z = v == 0;
    cpu.r[dn] = (cpu.r[dn] & ~m) | v;
    cpu.cycles += 2 * static_cast<int>(count);
}

// NEG, CLR, NOT, TST.
void op_unary(uint32_t op) {
    const int size = bytes(size_field(op));
    Operand o{static_cast<int>((op >> 3) & 7), static_cast<int>(op & 7), 0};
    const uint32_t d = read_operand(o, size);
    // Bits 8-11 give 2 CLR, 4 NEG, 6 NOT, and A as the default, which only sets flags.
    switch ((op >> 8) & 0xF) {
    case 0x2: logic_flags(0, size); write_operand(o, size, 0); break;
    // NEG is 0 - d through sub, so C and X are set whenever d is non-zero.
    case 0x4: write_operand(o, size, sub(d, 0, size, false)); break;
    case 0x6: logic_flags(~d, size); write_operand(o, size, ~d); break;
    default: logic_flags(d, size); break;
    }
}

void op_swap(uint32_t op) {
    uint32_t& d = cpu.r[op & 7];
    // Flags come from the whole swapped register.
    d = d >> 16 | d << 16;
    logic_flags(d, 4);
}

void op_ext(uint32_t op) {
    uint32_t& d = cpu.r[op & 7];
    // Bit 6 widens word to long; otherwise byte to word, leaving the upper half and taking flags
    // at word size.
    if (op & 0x40) {
        d = static_cast<uint32_t>(static_cast<int16_t>(d));
        logic_flags(d, 4);
    } else {
        d = (d & 0xFFFF0000u) | static_cast<uint16_t>(static_cast<int8_t>(d));
        logic_flags(d, 2);
    }
}

void op_movem(uint32_t op) {
    // The register mask precedes any extension words of the address.
    const unsigned list = fetch16();
    const int size = (op & 0x40) ? 4 : 2;
    const int mode = (op >> 3) & 7, reg = op & 7;
    if (op & 0x400) {  // memory to registers
        // For (An)+ the register is read directly so ea_address does not step it; the final
        // address is written back afterwards.
        uint32_t a = mode == 3 ? cpu.r[8 + reg] : ea_address(mode, reg, size);
        for (int i = 0; i < 16; ++i) {
            if (list & (1u << i)) {
                // Each loaded value is sign-extended, so word loads fill whole registers, data
                // registers included.
                cpu.r[i] = static_cast<uint32_t>(sign_extend(read_mem(a, size), size));
                a += size;
                cpu.cycles += 2 * size;
            }
        }
        if (mode == 3) cpu.r[8 + reg] = a;
    } else if (mode == 4) {  // registers to -(An), the list reversed
        uint32_t a = cpu.r[8 + reg];
        for (int i = 0; i < 16; ++i) {
            if (list & (1u << i)) {
                a -= size;
                // In this form mask bit 0 names A7 and bit 15 names D0, so registers go from A7
                // down to D0 at falling addresses, and An ends on the last address written.
                write_mem(a, size, cpu.r[15 - i]);
                cpu.cycles += 2 * size;
            }
        }
        cpu.r[8 + reg] = a;
    } else {
        // In other modes the registers go upward from the address, and An is not changed.
        uint32_t a = ea_address(mode, reg, size);
        for (int i = 0; i < 16; ++i) {
            if (list & (1u << i)) {
                write_mem(a, size, cpu.r[i]);
                a += size;
                cpu.cycles += 2 * size;
            }
        }
    }
}

void op_jsr(uint32_t op) {
    // The target is computed first so the pushed return address follows its extension words.
    const uint32_t target = ea_address((op >> 3) & 7, op & 7, 4);
    push32(cpu.pc);
    cpu.pc = target;
}

void op_jmp(uint32_t op) { cpu.pc = ea_address((op >> 3) & 7, op & 7, 4); }

void op_rts(uint32_t) {
    // Pops the 32-bit return address from A7.
    cpu.pc = read_mem(cpu.r[15], 4);
    cpu.r[15] += 4;
}

void op_nop(uint32_t) {}

// ---------------------------------------------------------------------------
// The decode table.

bool memory_mode(int mode, int reg) { return mode >= 2 && (mode < 7 || reg <= 4); }

void build() {
    // Sorts each opcode by its top nibble and mask patterns into one handler, then fills the cycle
    // table.
    for (uint32_t op = 0; op < 65536; ++op) {
        const int mode = (op >> 3) & 7, reg = op & 7;
        const bool ea_ok = mode < 7 || reg <= 4;
        Op h = op_unknown;
        const int group = op >> 12;
        // Mode 7 only allows registers 0-4; groups 6, 7 and E and 0x4E7x are exempt because those
        // bits hold no address there.
        if (!ea_ok && group != 6 && group != 7 && group != 0xE && (op & 0xFFF0) != 0x4E70) {
            ops[op] = h;
            continue;
        }
        switch (group) {
        case 0x0:
            if ((op & 0xF138) == 0x0108) break;  // MOVEP: not in the mix
            // Bit 8 set, or 0x08xx, means a bit operation; immediates exclude field values 4 and 7
            // and size field 3.
            if ((op & 0x100) || (op & 0xFF00) == 0x0800) h = op_bit;
            else if (size_field(op) != 3 && ((op >> 9) & 7) != 4 && ((op >> 9) & 7) != 7) h = op_immediate;
            break;
        case 0x1: case 0x2: case 0x3: h = op_move; break;
        case 0x4:
            if ((op & 0xF1C0) == 0x41C0) h = op_lea;
            else if ((op & 0xFFF8) == 0x4840) h = op_swap;
            else if ((op & 0xFFB8) == 0x4880) h = op_ext;
            else if ((op & 0xFB80) == 0x4880 && mode >= 2) h = op_movem;
            else if ((op & 0xFFC0) == 0x4E80) h = op_jsr;
            else if ((op & 0xFFC0) == 0x4EC0) h = op_jmp;
            else if (op == 0x4E75) h = op_rts;
            else if (op == 0x4E71) h = op_nop;
            else if (size_field(op) != 3 && ((op & 0xFF00) == 0x4200 || (op & 0xFF00) == 0x4400 ||
                                             (op & 0xFF00) == 0x4600 || (op & 0xFF00) == 0x4A00))
                h = op_unary;
            break;
        case 0x5:
            // DBcc comes first because its size field is 3.
            if ((op & 0xF0F8) == 0x50C8) h = op_dbcc;
            else if (size_field(op) != 3) h = op_quick;
            break;
        case 0x6: h = op_branch; break;
        case 0x7: if (!(op & 0x100)) h = op_moveq; break;
        case 0x8: case 0x9: case 0xB: case 0xC: case 0xD: {
            const int opmode = (op >> 6) & 7;
            // Opmodes 3 and 7 take MULU in group C and the address forms in groups 9, B and D; the
            // other opcodes here stay unknown.
            if (opmode == 3 || opmode == 7) {
                if (group == 0xC && opmode == 3) h = op_mulu;
                else if (group == 0x9 || group == 0xB || group == 0xD) h = op_address;
            } else if (opmode < 3 || memory_mode(mode, reg) || (group == 0xB && mode == 0)) {
                h = op_arith;
            }
            break;
        }
        case 0xE: if (size_field(op) != 3) h = op_shift; break;
        default: break;
        }
        ops[op] = h;
    }
    // The core's cycles for the same opcode, kept in 8 bits.
    for (uint32_t op = 0; op < 65536; ++op) cycle_table[op] = static_cast<uint8_t>(m68k_cycles(static_cast<uint16_t>(op)));
}

}  // namespace

void classic_reset(uint32_t ssp, uint32_t pc) {
    // The tables are built only on the first reset.
    static bool built = false;
    if (!built) {
        build();
        built = true;
    }
    // Clears every register and flag, the cycle count and the halt.
    cpu = Cpu{};
    cpu.r[15] = ssp;
    cpu.pc = pc;
}

int64_t classic_run(int instructions) {
    for (int i = 0; i < instructions && !cpu.halted; ++i) {
        const uint32_t op = fetch16();
        // The table cycles are added before dispatch, so an unknown opcode is still counted and pc
        // has already moved past it.
        cpu.cycles += cycle_table[op];
        ops[op](op);
    }
    return cpu.cycles;
}

bool classic_halted() { return cpu.halted != 0; }
// 16 and above return the program counter.
uint32_t classic_register(int i) { return i < 16 ? cpu.r[i] : cpu.pc; }

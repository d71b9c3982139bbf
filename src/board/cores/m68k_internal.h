// Internals shared by the 68000 core's translation units: the per-instruction
// run record, the decode table, bus access with address-error detection,
// effective-address evaluation and the flag arithmetic.
//
// Timing model: every instruction starts with 4 cycles already counted (the
// prefetch of the next opcode, which every 68000 instruction performs once),
// each further bus word adds 4 and internal work adds the idle cycles of
// m68k_timing.h, where the base cycle table and the runtime's corrections
// come from too. The order of accesses and idle cycles inside a handler
// follows the processor's own, so that an address error stops the count at
// the right place.
//
// Addresses and the program counter keep all 32 bits, as in the processor
// (exception frames show the upper byte); the bus sees the low 24.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/cores/m68k_timing.h"

namespace m68k {

// State of the instruction in progress.
struct Run {
    int clk;           // cycles used so far
    uint32_t start;    // address of the opcode
    uint16_t ir;       // the opcode
    uint8_t trace;     // T was set at the start and no exception replaced the instruction
    CpuState* cpu;     // the processor it runs on (set for a traced or a charged instruction)
    // The instruction's next extension word (high byte first): in place on
    // its fetch page, or in `words`, read through the bus before the
    // instruction starts when it is not wholly on one mapped page.
    const uint8_t* ip;
    uint8_t words[8];
};
extern Run cur;

using Handler = void (*)(CpuState&, uint32_t op);
extern Handler table[65536];

// Thrown (and caught inside m68k_execute) once an address error frame has
// been stacked: the instruction ends there.
struct AddressErrorTaken {};

// How a faulting access reports itself in the address-error frame. The
// stacked program counter is the core's pc at the access plus `pc`; `clk`
// corrects the cycle count where the processor had not yet performed (or had
// already performed) a bus cycle the core counted elsewhere; `ir` selects
// the word stacked as the instruction register (0 the opcode, 1 the word
// just before the stacked program counter: the processor had already moved
// the prefetched word into its instruction register); `at_start` counts the
// stacked program counter from the opcode's address instead.
struct Fault {
    int pc = 0;
    int clk = 0;
    int ir = 0;
    bool program = false;   // program space (function code 2 or 6), else data
    bool at_start = false;
};

[[noreturn]] void address_error(CpuState& c, uint32_t address, bool read, Fault f);

// Group 1 and 2 exceptions (TRAP, CHK, illegal ...): stack pc and SR, enter
// supervisor mode, jump through the vector. Cycles are the caller's.
void exception(CpuState& c, int vector, uint32_t return_pc);
void illegal(CpuState& c, uint32_t op);
void privilege_violation(CpuState& c);

// ---------------------------------------------------------------------------
// Status register

inline void set_sr(CpuState& c, uint16_t sr) {
    const uint8_t s = (sr >> 13) & 1;
    if (s != c.supervisor) {
        if (s) {
            c.usp = c.a[7];
            c.a[7] = c.ssp;
        } else {
            c.ssp = c.a[7];
            c.a[7] = c.usp;
        }
        c.supervisor = s;
    }
    c.trace = (sr >> 15) & 1;
    c.int_mask = (sr >> 8) & 7;
    c.flag_x = (sr >> 4) & 1;
    c.flag_n = (sr >> 3) & 1;
    c.flag_z = (sr >> 2) & 1;
    c.flag_v = (sr >> 1) & 1;
    c.flag_c = sr & 1;
    if (m68k_on_status_change) m68k_on_status_change(c);
}

inline void set_ccr(CpuState& c, uint16_t ccr) {
    c.flag_x = (ccr >> 4) & 1;
    c.flag_n = (ccr >> 3) & 1;
    c.flag_z = (ccr >> 2) & 1;
    c.flag_v = (ccr >> 1) & 1;
    c.flag_c = ccr & 1;
}

inline bool condition(const CpuState& c, int cc) {
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c.flag_c && !c.flag_z;        // HI
    case 3: return c.flag_c || c.flag_z;          // LS
    case 4: return !c.flag_c;                     // CC
    case 5: return c.flag_c;                      // CS
    case 6: return !c.flag_z;                     // NE
    case 7: return c.flag_z;                      // EQ
    case 8: return !c.flag_v;                     // VC
    case 9: return c.flag_v;                      // VS
    case 10: return !c.flag_n;                    // PL
    case 11: return c.flag_n;                     // MI
    case 12: return c.flag_n == c.flag_v;         // GE
    case 13: return c.flag_n != c.flag_v;         // LT
    case 14: return !c.flag_z && c.flag_n == c.flag_v;  // GT
    default: return c.flag_z || c.flag_n != c.flag_v;   // LE
    }
}

// ---------------------------------------------------------------------------
// Sizes

template <int S> constexpr uint32_t MASK = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t MSB = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;

template <int S> inline int32_t sext(uint32_t v) {
    if constexpr (S == 1) return static_cast<int8_t>(v);
    else if constexpr (S == 2) return static_cast<int16_t>(v);
    else return static_cast<int32_t>(v);
}

template <int S> inline void set_dreg(CpuState& c, int r, uint32_t v) {
    if constexpr (S == 4) c.d[r] = v;
    else c.d[r] = (c.d[r] & ~MASK<S>) | (v & MASK<S>);
}

// ---------------------------------------------------------------------------
// Bus access. The bus sees 24-bit addresses.

constexpr uint32_t ADDR = 0xFFFFFF;

// Instruction stream: the next extension word, pc advances. pc is always
// even here (a jump to an odd address faults before it is taken).
[[gnu::always_inline]] inline uint16_t stream_word(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

[[gnu::always_inline]] inline uint16_t fetch16(CpuState& c) {
    const uint8_t* const p = cur.ip;
    cur.ip = p + 2;
    c.pc += 2;
    cur.clk += 4;
    return stream_word(p);
}

[[gnu::always_inline]] inline uint32_t fetch32(CpuState& c) {
    const uint8_t* const p = cur.ip;
    cur.ip = p + 4;
    c.pc += 4;
    cur.clk += 8;
    return static_cast<uint32_t>(stream_word(p)) << 16 | stream_word(p + 2);
}

template <int S, Fault F = Fault{}> inline uint32_t read(CpuState& c, uint32_t a) {
    if constexpr (S == 1) {
        cur.clk += 4;
        return m68k_read_memory_8(a & ADDR);
    } else {
        if (a & 1) [[unlikely]] address_error(c, a, true, F);
        if constexpr (S == 2) {
            cur.clk += 4;
            return m68k_read_memory_16(a & ADDR);
        } else {
            cur.clk += 8;
            return m68k_read_memory_32(a & ADDR);
        }
    }
}

template <int S, Fault F = Fault{}> inline void write(CpuState& c, uint32_t a, uint32_t v) {
    if constexpr (S == 1) {
        cur.clk += 4;
        m68k_write_memory_8(a & ADDR, static_cast<uint8_t>(v));
    } else {
        if (a & 1) [[unlikely]] address_error(c, a, false, F);
        if constexpr (S == 2) {
            cur.clk += 4;
            m68k_write_memory_16(a & ADDR, static_cast<uint16_t>(v));
        } else {
            cur.clk += 8;
            m68k_write_memory_32(a & ADDR, v);
        }
    }
}

// Stack pushes and pops on the active stack pointer.
template <Fault F = Fault{}> inline void push32(CpuState& c, uint32_t v) {
    c.a[7] -= 4;
    write<4, F>(c, c.a[7], v);
}

// ---------------------------------------------------------------------------
// Effective addresses (the modes are those of m68k_timing.h).
// Classes of the processor's addressing-mode categories.
constexpr bool is_data(int m) { return m != AR && m < NMODES; }
constexpr bool is_alterable(int m) { return m <= AL; }
constexpr bool is_data_alt(int m) { return m != AR && m <= AL; }
constexpr bool is_mem_alt(int m) { return m >= AI && m <= AL; }
constexpr bool is_control(int m) { return m == AI || (m >= DI && m <= PCX); }

// Brief extension word: index register and 8-bit displacement.
inline uint32_t index_value(const CpuState& c, uint16_t ext) {
    const int r = (ext >> 12) & 7;
    const uint32_t x = (ext & 0x8000) ? c.a[r] : c.d[r];
    const int32_t xi = (ext & 0x0800) ? static_cast<int32_t>(x) : static_cast<int16_t>(x);
    return static_cast<uint32_t>(xi + static_cast<int8_t>(ext & 0xFF));
}

// Address of a memory operand; updates An for (An)+ and -(An). `PdIdle` is
// the processor's 2-cycle pause before a predecrement, which some
// instructions overlap with other work.
template <int S, int M, bool PdIdle = true> [[gnu::always_inline]] inline uint32_t ea_address(CpuState& c, int r) {
    constexpr uint32_t step = S;
    if constexpr (M == AI) {
        return c.a[r];
    } else if constexpr (M == PI) {
        // Long operands: the register steps once the operand has been read
        // (pi_finish), so a faulting long access leaves it unchanged.
        const uint32_t a = c.a[r];
        if constexpr (S != 4) c.a[r] += (S == 1 && r == 7) ? 2 : step;
        return a;
    } else if constexpr (M == PD) {
        if constexpr (PdIdle) cur.clk += calc_idle(PD);
        c.a[r] -= (S == 1 && r == 7) ? 2 : step;
        return c.a[r];
    } else if constexpr (M == DI) {
        const uint32_t base = c.a[r];
        return base + static_cast<int16_t>(fetch16(c));
    } else if constexpr (M == IX) {
        const uint16_t ext = fetch16(c);
        cur.clk += calc_idle(IX);
        return c.a[r] + index_value(c, ext);
    } else if constexpr (M == AW) {
        return static_cast<uint32_t>(static_cast<int16_t>(fetch16(c)));
    } else if constexpr (M == AL) {
        return fetch32(c);
    } else if constexpr (M == PCD) {
        const uint32_t base = c.pc;
        return base + static_cast<int16_t>(fetch16(c));
    } else if constexpr (M == PCX) {
        const uint32_t base = c.pc;
        const uint16_t ext = fetch16(c);
        cur.clk += calc_idle(PCX);
        return base + index_value(c, ext);
    } else {
        static_assert(M == AI, "no address for this mode");
        return 0;
    }
}

template <int S, int M> inline void pi_finish(CpuState& c, int r) {
    if constexpr (M == PI && S == 4) c.a[r] += 4;
}

// Where the processor reports a fault on an operand read in mode M, relative
// to the core's pc after the mode's extension words.
template <int S, int M> constexpr Fault read_fault() {
    Fault f{};
    f.program = (M == PCD || M == PCX);
    if constexpr (M == PD) f.pc = S == 4 ? 0 : 2;
    else if constexpr (M == DI || M == IX || M == PCD || M == PCX) f.pc = -2;
    return f;
}

// Reads an operand of size S in mode M (register number r).
template <int S, int M, Fault F = read_fault<S, M>()> inline uint32_t read_ea(CpuState& c, int r) {
    if constexpr (M == DR) {
        return c.d[r] & MASK<S>;
    } else if constexpr (M == AR) {
        return c.a[r] & MASK<S>;
    } else if constexpr (M == IM) {
        if constexpr (S == 1) return fetch16(c) & 0xFF;
        else if constexpr (S == 2) return fetch16(c);
        else return fetch32(c);
    } else {
        const uint32_t a = ea_address<S, M>(c, r);
        const uint32_t v = read<S, F>(c, a);
        pi_finish<S, M>(c, r);
        return v;
    }
}

// ---------------------------------------------------------------------------
// Flags

template <int S> inline void flags_logic(CpuState& c, uint32_t r) {
    c.flag_n = (r & MSB<S>) != 0;
    c.flag_z = (r & MASK<S>) == 0;
    c.flag_v = 0;
    c.flag_c = 0;
}

template <int S> inline uint32_t alu_add(CpuState& c, uint32_t s, uint32_t d) {
    s &= MASK<S>;
    d &= MASK<S>;
    const uint64_t wide = static_cast<uint64_t>(s) + d;
    const uint32_t r = static_cast<uint32_t>(wide) & MASK<S>;
    c.flag_n = (r & MSB<S>) != 0;
    c.flag_z = r == 0;
    c.flag_v = (((s ^ r) & (d ^ r)) & MSB<S>) != 0;
    c.flag_c = c.flag_x = static_cast<uint8_t>((wide >> (S * 8)) & 1);
    return r;
}

template <int S> inline uint32_t alu_sub(CpuState& c, uint32_t s, uint32_t d) {
    s &= MASK<S>;
    d &= MASK<S>;
    const uint32_t r = (d - s) & MASK<S>;
    c.flag_n = (r & MSB<S>) != 0;
    c.flag_z = r == 0;
    c.flag_v = (((s ^ d) & (r ^ d)) & MSB<S>) != 0;
    c.flag_c = c.flag_x = s > d;
    return r;
}

template <int S> inline void alu_cmp(CpuState& c, uint32_t s, uint32_t d) {
    s &= MASK<S>;
    d &= MASK<S>;
    const uint32_t r = (d - s) & MASK<S>;
    c.flag_n = (r & MSB<S>) != 0;
    c.flag_z = r == 0;
    c.flag_v = (((s ^ d) & (r ^ d)) & MSB<S>) != 0;
    c.flag_c = s > d;
}

template <int S> inline uint32_t alu_addx(CpuState& c, uint32_t s, uint32_t d) {
    s &= MASK<S>;
    d &= MASK<S>;
    const uint64_t wide = static_cast<uint64_t>(s) + d + c.flag_x;
    const uint32_t r = static_cast<uint32_t>(wide) & MASK<S>;
    c.flag_n = (r & MSB<S>) != 0;
    if (r) c.flag_z = 0;
    c.flag_v = (((s ^ r) & (d ^ r)) & MSB<S>) != 0;
    c.flag_c = c.flag_x = static_cast<uint8_t>((wide >> (S * 8)) & 1);
    return r;
}

template <int S> inline uint32_t alu_subx(CpuState& c, uint32_t s, uint32_t d) {
    s &= MASK<S>;
    d &= MASK<S>;
    const uint64_t wide = static_cast<uint64_t>(d) - s - c.flag_x;
    const uint32_t r = static_cast<uint32_t>(wide) & MASK<S>;
    c.flag_n = (r & MSB<S>) != 0;
    if (r) c.flag_z = 0;
    c.flag_v = (((s ^ d) & (r ^ d)) & MSB<S>) != 0;
    c.flag_c = c.flag_x = static_cast<uint8_t>((wide >> 63) & 1);
    return r;
}

// ---------------------------------------------------------------------------
// Table construction helpers (used once by m68k_init).

// Handler tables over size index (0 byte, 1 word, 2 long) and mode for a
// family written as Op<S, M>::run.
template <template <int, int> class Op, int S, int... M>
constexpr std::array<Handler, NMODES> mode_row(std::integer_sequence<int, M...>) {
    return {&Op<S, M>::run...};
}

template <template <int, int> class Op> Handler by_size_mode(int size, int mode) {
    static constexpr std::array<std::array<Handler, NMODES>, 3> all{
        mode_row<Op, 1>(std::make_integer_sequence<int, NMODES>{}),
        mode_row<Op, 2>(std::make_integer_sequence<int, NMODES>{}),
        mode_row<Op, 4>(std::make_integer_sequence<int, NMODES>{})};
    return all[size][mode];
}

void build_move(Handler* t);
void build_alu(Handler* t);
void build_bits(Handler* t);
void build_flow(Handler* t);

}  // namespace m68k

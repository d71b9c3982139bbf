// Our cycle-stepped Zilog Z80 core with a pin interface: one call per clock
// cycle, the bus carried in a 64-bit pin word.
//
// Bus protocol. Every tick returns the pins of that clock cycle: the address
// is always driven; a memory or I/O request (MREQ or IORQ with RD or WR) is
// visible in exactly one tick of its machine cycle. For a write the data is
// on D0-D7 in that same tick. For a read the caller puts the answer on
// D0-D7 of the pin word it passes to the next tick, which latches it. The
// interrupt acknowledge cycle shows M1 together with IORQ and is answered
// like a read. INT is a level sampled at the end of each instruction; NMI is
// latched on its rising edge in any tick. RETN and RETI copy IFF2 into IFF1
// themselves, so callers need not.
#pragma once

#include <cstdint>

constexpr uint64_t Z80_A_MASK = 0xFFFFull;        // A0..A15, bits 0..15
constexpr int Z80_D_SHIFT = 16;                   // D0..D7, bits 16..23
constexpr uint64_t Z80_D_MASK = 0xFFull << Z80_D_SHIFT;
constexpr uint64_t Z80_M1 = 1ull << 24;
constexpr uint64_t Z80_MREQ = 1ull << 25;
constexpr uint64_t Z80_IORQ = 1ull << 26;
constexpr uint64_t Z80_RD = 1ull << 27;
constexpr uint64_t Z80_WR = 1ull << 28;
constexpr uint64_t Z80_INT = 1ull << 30;
constexpr uint64_t Z80_NMI = 1ull << 32;

inline uint16_t z80_addr(uint64_t pins) { return static_cast<uint16_t>(pins & Z80_A_MASK); }
inline uint8_t z80_data(uint64_t pins) { return static_cast<uint8_t>(pins >> Z80_D_SHIFT); }
inline uint64_t z80_set_data(uint64_t pins, uint8_t d) {
    return (pins & ~Z80_D_MASK) | (static_cast<uint64_t>(d) << Z80_D_SHIFT);
}

// The register block, stored verbatim in snapshots (56 bytes). Register
// pairs hold their low byte first (C before B, F before A, ...): the core
// reaches the 8-bit halves through the pairs' bytes, so the host must be
// little-endian (checked in z80.cpp).
//
// `step` is the position inside the current instruction's sequence of
// clock cycles. Its values below 4 are the instruction boundaries; those
// from Z80_STEP_FIRST up to Z80_STEP_END are the clock cycles inside the
// instructions, each number fixed in the core's source, so that a block
// saved in the middle of an instruction resumes in any later build.
struct Z80 {
    uint16_t bc, de, hl, af;          // 0x00
    uint16_t ix, iy, sp, pc;          // 0x08
    uint16_t wz;                      // 0x10 internal address latch (MEMPTR)
    uint16_t bc2, de2, hl2, af2;      // 0x12 alternate set
    uint16_t addr;                    // 0x1A address pins of the last tick
    uint16_t step;                    // 0x1C position in the instruction
    uint8_t i, r;                     // 0x1E interrupt vector, refresh counter
    uint8_t im;                       // 0x20 interrupt mode 0..2
    uint8_t iff1, iff2;               // 0x21
    uint8_t ei;                       // 0x23 last instruction was EI: no INT at its end
    uint8_t p;                        // 0x24 last instruction was LD A,I or LD A,R
    uint8_t q;                        // 0x25 flags written by the last instruction, else 0
    uint8_t opcode;                   // 0x26 opcode being executed
    uint8_t ixy;                      // 0x27 HL (0), IX (1) or IY (2) for this instruction
    uint8_t dl;                       // 0x28 data latch
    uint8_t t8;                       // 0x29 low byte of a 16-bit operand being read
    uint8_t halted;                   // 0x2A HALT executed, no interrupt since
    uint8_t nmi_line;                 // 0x2B NMI level seen by the last tick
    uint8_t nmi_pending;              // 0x2C NMI edge latched, not yet taken
    uint8_t reserved[11];             // 0x2D
};
static_assert(sizeof(Z80) == 56);

// Instruction boundaries: `step` of the next tick (an opcode fetch, a HALT
// fetch, or the start of an NMI or INT response).
constexpr uint16_t Z80_STEP_FETCH = 0;
constexpr uint16_t Z80_STEP_HALT = 1;
constexpr uint16_t Z80_STEP_NMI = 2;
constexpr uint16_t Z80_STEP_INT = 3;
// The numbered clock cycles inside instructions: every value in
// [Z80_STEP_FIRST, Z80_STEP_END) is in use, each once.
constexpr uint16_t Z80_STEP_FIRST = 256;
constexpr uint16_t Z80_STEP_END = 755;

// Power-on: the whole block cleared, AF and SP at 0xFFFF, then a reset.
uint64_t z80_init(Z80& cpu);
// The RESET line: PC, I, R, IM, IFF1/2, HALT and pending NMI cleared; the
// register pairs keep their values. The next tick starts an opcode fetch.
uint64_t z80_reset(Z80& cpu);
uint64_t z80_tick(Z80& cpu, uint64_t pins);
// True when the last tick completed an instruction (or an interrupt
// response): the next tick starts an opcode fetch or an interrupt response.
bool z80_opdone(const Z80& cpu);
// True when `step` is a position this build of the core can resume from
// (a loaded register block is checked with it before it is trusted).
bool z80_step_valid(uint16_t step);

// Idle spins. At an instruction boundary with no interrupt to take, a
// halted CPU (one 4-cycle HALT fetch after another) or one about to run
// JR $ (18 FE: 12 cycles, jumping to itself) only repeats the same clock
// cycles, each repeat differing in R alone. z80_idle_period gives the
// length of one repeat in clock cycles, or 0 when the CPU is not spinning:
// `op` and `arg` are the bytes at PC and PC + 1, `int_line` and `nmi_line`
// the levels the next tick would get. z80_idle_skip then runs n whole
// repeats at once and returns the pins of their last tick, exactly as n
// repeats of ticks would leave the block and the pins, given the pins of
// the last tick before (with the data the caller put on them).
int z80_idle_period(const Z80& cpu, bool int_line, bool nmi_line, uint8_t op, uint8_t arg);
uint64_t z80_idle_skip(Z80& cpu, uint64_t pins, uint32_t n, uint8_t op, uint8_t arg);

// Memory as z80_run sees it: the 64 KiB address space in 32 pages of
// 2 KiB. Reads come from `read[page]`; writes go to `write[page]`, or are
// ignored where it is null.
struct Z80Memory {
    const uint8_t* read[32];
    uint8_t* write[32];
};

// Runs up to `ticks` clock cycles with the INT and NMI levels of `pins`
// held, answering memory requests from `memory` exactly as a caller of
// z80_tick would (the read data on the pins of the next tick). It stops
// early after a tick that makes an I/O request (left on the returned pins
// for the caller to answer) and at an instruction boundary where the CPU is
// halted or has just run JR $ onto itself. `ticks` returns the number run.
uint64_t z80_run(Z80& cpu, uint64_t pins, const Z80Memory& memory, uint32_t& ticks);

// Register pairs for the accessors below.
enum Z80Reg : int {
    Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY, Z80_WZ, Z80_SP, Z80_PC,
    Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2,
};
uint16_t z80_get(const Z80& cpu, Z80Reg reg);
void z80_set(Z80& cpu, Z80Reg reg, uint16_t value);

inline bool z80_iff1(const Z80& cpu) { return cpu.iff1 != 0; }
inline bool z80_iff2(const Z80& cpu) { return cpu.iff2 != 0; }
inline void z80_set_iff(Z80& cpu, bool iff1, bool iff2) {
    cpu.iff1 = iff1;
    cpu.iff2 = iff2;
}
// An NMI edge the core has latched but not yet taken is forgotten.
inline void z80_discard_nmi(Z80& cpu) { cpu.nmi_pending = 0; }

// Our Motorola 68000 interpreter core. It works directly on a CpuState
// record (the board keeps the inactive stack pointer in usp/ssp and the
// active one in a[7]) and reaches memory only through the m68k_read_* /
// m68k_write_* functions, which whoever links the core provides (the
// board's bus, or a test's plain-memory bus).
#pragma once

#include <cstdint>

struct CpuState;

// Builds the decode and cycle tables. Idempotent; call once before use.
void m68k_init();

// Base cycle count of `opcode` in the core's table, known before the
// instruction executes (the runtime charges it up front).
int m68k_cycles(uint16_t opcode);

// The extension words that follow `opcode` (immediates, displacements,
// absolute addresses, the MOVEM mask...), 0 for an illegal encoding.
int m68k_extension_words(uint16_t opcode);

// Executes exactly one instruction at cpu.pc, including any exception it
// raises and the trace exception that follows it when T was set at its
// start, and returns the cycles it used. Sets cpu.stopped on STOP (and on a
// double address error, which halts the processor). Does not touch
// cpu.cycles, cpu.opcode or cpu.insn_start. The pc it leaves may carry bits
// 24..31, as the processor's does.
int m68k_execute(CpuState& cpu);

// One instruction on the board's clock, the execution runtime's step: reads
// the opcode at cpu.pc (masked to 24 bits first; at an odd pc the address
// error is taken, its own count stands and the word the bus gives there is
// recorded), sets cpu.opcode and cpu.insn_start, charges cpu.cycles the
// expected time (the base cycle count plus the runtime's correction,
// rc_cycle_correction, shifted right by turbo) before the instruction runs,
// so that its bus accesses see the cycle of its end, and afterwards the
// difference between the core's own count and the base, shifted the same
// way. Leaves pc masked to 24 bits and the current mode's stack pointer
// copied to usp or ssp.
void m68k_execute_charged(CpuState& cpu, int turbo);

// The same step for a host that runs instructions back to back: it may
// leave bits 24..31 of the pc set, as the processor has them, and the next
// step of either kind clears them before it fetches. A host that looks at
// the pc between such steps masks it itself.
void m68k_execute_charged_back_to_back(CpuState& cpu, int turbo);

// Called, when set, after the core writes the status register (MOVE, ANDI,
// ORI, EORI to SR, RTE, STOP), after STOP and when a double fault halts the
// processor: the moments at which the interrupt mask may drop or the
// processor stop. A host that looks at interrupts only at planned times
// uses it to look again before the next instruction.
extern void (*m68k_on_status_change)(const CpuState& cpu);

// Called by the core when it executes RESET (the external reset line);
// provided by the linker of the core like the memory functions.
void m68k_reset_instruction();

// Program fetches straight from memory. The address space is cut into 4 KiB
// pages; the host may point a page at the array that holds its bytes (high
// byte first, as the 68000 sees them) when the bus would answer every word
// of it from that array with no side effect, as it does for ROM. An
// instruction wholly on such a page is read from the array as it runs;
// one that is not (an unmapped page, or one whose last words lie on the
// next page) has its opcode and extension words, exactly as many as the
// opcode calls for, read before it starts, through m68k_read_memory_16
// where their page is unmapped. Every data access goes through the bus.
// Pages are null until the host sets them, and a host whose memory changes
// under a page (a bank switch, a remapping) must update or clear it at
// once. Since the page holds the live array, writes to it are seen by the
// next instruction.
constexpr int M68K_FETCH_PAGE_BITS = 12;
constexpr uint32_t M68K_FETCH_PAGE_BYTES = 1u << M68K_FETCH_PAGE_BITS;
constexpr uint32_t M68K_FETCH_PAGES = 1u << (24 - M68K_FETCH_PAGE_BITS);
extern const uint8_t* m68k_fetch_page[M68K_FETCH_PAGES];

// Memory, provided by the bus. Addresses are 24-bit (bits 24..31 ignored by
// the bus). Word and long accesses are always at even addresses: the core
// raises the address error itself before calling.
uint8_t m68k_read_memory_8(uint32_t address);
uint16_t m68k_read_memory_16(uint32_t address);
uint32_t m68k_read_memory_32(uint32_t address);
void m68k_write_memory_8(uint32_t address, uint8_t value);
void m68k_write_memory_16(uint32_t address, uint16_t value);
void m68k_write_memory_32(uint32_t address, uint32_t value);

// The program word at a 24-bit even address, as the bus would give it.
[[gnu::always_inline]] inline uint16_t m68k_fetch_word(uint32_t address) {
    const uint8_t* const page = m68k_fetch_page[address >> M68K_FETCH_PAGE_BITS];
    if (page) [[likely]] {
        const uint8_t* const p = page + (address & (M68K_FETCH_PAGE_BYTES - 1));
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
    return m68k_read_memory_16(address);
}

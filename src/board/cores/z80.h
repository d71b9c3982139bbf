// Our cycle-stepped Zilog Z80 core with a pin interface: one call per clock
// cycle, the bus carried in a 64-bit pin word.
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

// The register block, stored verbatim in snapshots (56 bytes). The helper
// writing the core defines the fields; the size is fixed.
struct Z80 {
    uint8_t bytes[56];
};
static_assert(sizeof(Z80) == 56);

uint64_t z80_init(Z80& cpu);
uint64_t z80_reset(Z80& cpu);
uint64_t z80_tick(Z80& cpu, uint64_t pins);
bool z80_opdone(const Z80& cpu);

/*
 * Hashes the machine's work RAM, its current palette bank and its frame buffer, and prints them as
 * text lines into a fingerprint file: a "V" line for each acknowledged vertical blank that also
 * carries CPU registers, and for each frame an "F" line with the picture hash followed by a line
 * with the RAM and palette hashes. RAM and palette use 32-bit FNV-1a; the picture uses a 64-bit
 * multiply-and-add hash.
 */
#include "headless/fingerprint.h"

#include <cstring>

#include "board/board.h"
#include "board/runtime.h"
#include "board/timing.h"

namespace {

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;

// Continues from h, so chained calls over split bytes give the same hash as one call over all of
// them.
uint32_t fnv1a(uint32_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
    return h;
}

uint32_t ram_hash() { return fnv1a(FNV_OFFSET, vx.ram, sizeof vx.ram); }

// The current palette bank with each colour high byte first.
uint32_t palette_hash() {
    uint32_t h = FNV_OFFSET;
    // Bit 0 of palette_bank picks one of two 4096-entry halves; for example, bank 3 starts at
    // entry 4096.
    const uint16_t* bank = vx.palette + (vx.palette_bank & 1) * 4096;
    for (int i = 0; i < 4096; ++i) {
        // Hashing the high byte first keeps the result independent of the host's byte order.
        const uint8_t pair[2] = {static_cast<uint8_t>(bank[i] >> 8), static_cast<uint8_t>(bank[i])};
        h = fnv1a(h, pair, 2);
    }
    return h;
}

uint64_t frame_hash() {
    uint64_t h = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(vx.frame);
    for (size_t i = 0; i < sizeof vx.frame; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        // Each word is read with memcpy in host byte order, and the sum wraps modulo 2^64.
        h = h * 31 + word;
    }
    return h;
}

}  // namespace

void fingerprint_vblank_line(FILE* f, uint64_t ack) {
    // PC values are masked to 24 bits; a5 is printed unmasked.
    std::fprintf(f, "V %llu %08X %08X f=%llu pc=%06X int=%06X a5=%06X l=%02X\n", static_cast<unsigned long long>(ack),
                 ram_hash(), palette_hash(), static_cast<unsigned long long>(vx.frame_counter), vx_cpu.pc & 0xFFFFFF,
                 vx_pc_vblank & 0xFFFFFF, vx_cpu.a[5], vx.ram[0x8A]);
}

void fingerprint_frame_lines(FILE* f, uint64_t frame) {
    std::fprintf(f, "F %llu %016llX\n", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(frame_hash()));
    std::fprintf(f, "%llu %08X %08X\n", static_cast<unsigned long long>(frame), ram_hash(), palette_hash());
}

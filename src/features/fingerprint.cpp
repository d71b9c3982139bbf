#include "features/fingerprint.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/runtime.h"
#include "board/timing.h"

namespace {

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;

// FNV-1a is one serial chain of a multiply per byte, about 4 clock cycles a
// byte, so a fresh hash of work RAM costs a quarter of a millisecond. The
// lines hash work RAM twice a frame and the palette with it, and most of
// that memory is the same as the last time: each region keeps a copy of the
// bytes it last hashed, cut in chunks, with the chain's state at the start
// of every chunk. A new hash compares the chunks and runs the chain again
// only from the first chunk that changed, which gives the same value as a
// hash of the whole region.
constexpr size_t CHUNK = 1024;

template <size_t BYTES>
struct HashCache {
    static_assert(BYTES % CHUNK == 0);
    static constexpr size_t CHUNKS = BYTES / CHUNK;
    uint8_t copy[BYTES];
    uint32_t state[CHUNKS + 1];  // state[k]: the chain after chunks 0 to k - 1
    size_t known = 0;            // leading chunks whose copy and state hold
};

// `hash_chunk(h, bytes)` carries the chain over one chunk as the region
// stores it.
template <size_t BYTES, typename HashChunk>
uint32_t cached_hash(HashCache<BYTES>& c, const uint8_t* now, HashChunk hash_chunk) {
    size_t k = 0;
    while (k < c.known && std::memcmp(c.copy + k * CHUNK, now + k * CHUNK, CHUNK) == 0) ++k;
    if (k == HashCache<BYTES>::CHUNKS) return c.state[k];
    c.state[0] = FNV_OFFSET;
    for (; k < HashCache<BYTES>::CHUNKS; ++k) {
        uint8_t* chunk = c.copy + k * CHUNK;
        std::memcpy(chunk, now + k * CHUNK, CHUNK);
        c.state[k + 1] = hash_chunk(c.state[k], chunk);
    }
    c.known = HashCache<BYTES>::CHUNKS;
    return c.state[HashCache<BYTES>::CHUNKS];
}

uint32_t fnv1a_chunk(uint32_t h, const uint8_t* bytes) {
    for (size_t i = 0; i < CHUNK; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
    return h;
}

// Colours as they sit in memory (host order), hashed high byte first.
uint32_t fnv1a_colours_chunk(uint32_t h, const uint8_t* bytes) {
    for (size_t i = 0; i < CHUNK; i += 2) {
        uint16_t colour;
        std::memcpy(&colour, bytes + i, 2);
        h = (h ^ (colour >> 8)) * FNV_PRIME;
        h = (h ^ (colour & 0xFF)) * FNV_PRIME;
    }
    return h;
}

HashCache<sizeof vx.ram> ram_cache;
HashCache<4096 * 2> palette_cache[2];  // one per bank, so a bank switch costs nothing

uint32_t ram_hash() { return cached_hash(ram_cache, vx.ram, fnv1a_chunk); }

// The current palette bank with each colour high byte first.
uint32_t palette_hash() {
    const int b = vx.palette_bank & 1;
    return cached_hash(palette_cache[b], reinterpret_cast<const uint8_t*>(vx.palette + b * 4096),
                       fnv1a_colours_chunk);
}

// h = h * 31 + word over the picture's 64-bit words is a polynomial in 31:
// each word is weighted by 31 to the power of the words after it. Eight
// interleaved sums with the weight 31^8 between their terms give the same
// value without one long chain of multiplies.
constexpr size_t LANES = 8;
constexpr uint64_t power31(unsigned n) {
    uint64_t p = 1;
    while (n--) p *= 31;
    return p;
}

uint64_t frame_hash() {
    constexpr size_t WORDS = sizeof vx.frame / 8;
    static_assert(WORDS % LANES == 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(vx.frame);
    uint64_t lane[LANES] = {};
    for (size_t i = 0; i < WORDS; i += LANES) {
        for (size_t k = 0; k < LANES; ++k) {
            uint64_t word;
            std::memcpy(&word, bytes + 8 * (i + k), 8);
            lane[k] = lane[k] * power31(LANES) + word;
        }
    }
    uint64_t h = 0;
    for (size_t k = 0; k < LANES; ++k) h += lane[k] * power31(static_cast<unsigned>(LANES - 1 - k));
    return h;
}

}  // namespace

int fingerprint_vblank_text(char* out, size_t room, uint64_t ack) {
    return std::snprintf(out, room, "V %llu %08X %08X f=%llu pc=%06X int=%06X a5=%06X l=%02X\n",
                         static_cast<unsigned long long>(ack), ram_hash(), palette_hash(),
                         static_cast<unsigned long long>(vx.frame_counter), vx_cpu.pc & 0xFFFFFF,
                         vx_pc_vblank & 0xFFFFFF, vx_cpu.a[5], vx.ram[0x8A]);
}

int fingerprint_frame_text(char* out, size_t room, uint64_t frame) {
    return std::snprintf(out, room, "F %llu %016llX\n%llu %08X %08X\n", static_cast<unsigned long long>(frame),
                         static_cast<unsigned long long>(frame_hash()), static_cast<unsigned long long>(frame),
                         ram_hash(), palette_hash());
}

void fingerprint_vblank_line(FILE* f, uint64_t ack) {
    char text[192];
    fingerprint_vblank_text(text, sizeof text, ack);
    std::fputs(text, f);
}

void fingerprint_frame_lines(FILE* f, uint64_t frame) {
    char text[192];
    fingerprint_frame_text(text, sizeof text, frame);
    std::fputs(text, f);
}

// CRC-32 (reflected 0xEDB88320), SHA-1 and SHA-256 over whole messages.
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "files/archive.h"

namespace {

// Entry i is byte i run through eight shift-and-xor steps, so the tail loop of crc32_update folds
// one byte in with a single lookup. Being constexpr, the table is built at compile time.
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

// Slicing by eight: table k gives the CRC of a byte followed by k zero
// bytes, so eight bytes are folded in with eight independent lookups.
// Snapshots are checksummed whole on every save and load.
constexpr std::array<std::array<uint32_t, 256>, 8> make_crc_slices() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    // Table 0 equals CRC_TABLE, so the eight-byte loop and the byte loop of crc32_update advance
    // the same register the same way.
    t[0] = make_crc_table();
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr auto CRC_SLICES = make_crc_slices();

// Every caller passes n from 1 to 31; an n of 0 would shift by 32, which C++ leaves undefined for
// a 32-bit value.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// Both digests read message words and write results big-endian whatever the host's byte order, so
// these are built from single bytes.
inline uint32_t load_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Both digests pad the same way: the message, 0x80, zeros, and the length in
// bits as a big-endian 64-bit number, in 64-byte blocks. Whole blocks are
// taken straight from the message; only the last one or two are copied.
template <typename Blocks>
void md_blocks(const uint8_t* data, size_t len, Blocks&& blocks) {
    size_t whole = len / 64;
    // The callback gets a pointer and a block count, so the x86 code can run many blocks in one
    // call with its state kept in registers.
    if (whole) blocks(data, whole);
    uint8_t tail[128] = {};
    size_t rest = len % 64;
    if (rest) std::memcpy(tail, data + 64 * whole, rest);
    tail[rest] = 0x80;
    // There must be room for the 0x80 byte and eight length bytes. For len 55, 55 + 9 = 64 fits
    // one block; for len 56, 65 needs two. For len 0 or 64, rest is 0 and the tail is one block
    // beginning with 0x80.
    size_t tail_len = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(len) * 8;
    // Byte i of the bit count goes i places from the end, lowest byte last: for len 3, bits is 24,
    // so tail[63] = 0x18.
    for (int i = 0; i < 8; ++i) tail[tail_len - 1 - i] = uint8_t(bits >> (8 * i));
    blocks(tail, tail_len / 64);
}

// SHA-256 round constants, one per round; the x86 code also loads them four at a time from here.
constexpr uint32_t SHA256_K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void sha256_block(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
    // Expands the sixteen block words to sixty-four, each mixed from four earlier words with the
    // two small sigma functions.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = ror(w[i - 15], 7) ^ ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = ror(w[i - 2], 17) ^ ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // Here k is the eighth working word, not a round constant; the constants come from SHA256_K.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = k + (ror(e, 6) ^ ror(e, 11) ^ ror(e, 25)) + ((e & f) ^ (~e & g)) + SHA256_K[i] + w[i];
        uint32_t t2 = (ror(a, 2) ^ ror(a, 13) ^ ror(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Each round shifts the words down one place, and only e and a take newly computed values.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the chaining state, which the next block starts from and
    // which becomes the digest after the last one.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

void sha1_block(uint32_t h[5], const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
    // Expands the sixteen block words to eighty, each the one-bit rotation of the xor of four
    // earlier words.
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    auto round = [&](uint32_t f, uint32_t k, uint32_t wi) {
        uint32_t t = rol(a, 5) + f + e + k + wi;
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    };
    // Four stages of twenty rounds, each with its own function and constant: choice, parity,
    // majority, then parity again.
    for (int i = 0; i < 20; ++i) round((b & c) | (~b & d), 0x5A827999, w[i]);
    for (int i = 20; i < 40; ++i) round(b ^ c ^ d, 0x6ED9EBA1, w[i]);
    for (int i = 40; i < 60; ++i) round((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[i]);
    for (int i = 60; i < 80; ++i) round(b ^ c ^ d, 0xCA62C1D6, w[i]);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Defined only for x86-64 builds with GCC or Clang, so sha1 and sha256 compile the run-time choice
// only there.
#define TARN_SHA_EXTENSIONS 1
// The x86 SHA extensions: two rounds per instruction with the state held as
// ABEF and CDGH, and the message schedule in four registers of four words.
__attribute__((target("sha,sse4.1"))) void sha256_blocks_x86(uint32_t h[8], const uint8_t* p, size_t count) {
    // Reverses the bytes within each 32-bit lane, turning the big-endian message words into the
    // values the SHA instructions take.
    const __m128i BYTE_SWAP = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);
    for (; count; --count, p += 64) {
        // Kept so the block's result can be added to its input state after the sixteen groups.
        const __m128i abef_in = abef, cdgh_in = cdgh;
        __m128i w[4];
#pragma GCC unroll 16
        // Each group is four rounds, two per sha256rnds2. Groups 0 to 3 load the message; later
        // groups derive the next four schedule words from the sixteen held in the ring w[g & 3].
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), BYTE_SWAP);
            } else {
                __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]),
                                            _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(sum, w[(g + 3) & 3]);
            }
            // Adds four round constants at once, since the constants are laid out in groups of
            // four.
            __m128i m = _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256_K + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
            // sha256rnds2 uses only the low two words of its message operand, so the shuffle moves
            // the upper two down for the second pair of rounds.
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(m, 0x0E));
        }
        abef = _mm_add_epi32(abef, abef_in);
        cdgh = _mm_add_epi32(cdgh, cdgh_in);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// SHA-1 the same way: four rounds per instruction, the fifth state word
// carried in the top lane of a register.
__attribute__((target("sha,sse4.1"))) void sha1_blocks_x86(uint32_t h[5], const uint8_t* p, size_t count) {
    // Reverses all sixteen bytes, putting the block's first word in the top lane, byte-swapped, as
    // sha1rnds4 expects.
    const __m128i REVERSE = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    __m128i e0 = _mm_set_epi32(int(h[4]), 0, 0, 0);
    for (; count; --count, p += 64) {
        const __m128i abcd_in = abcd, e_in = e0;
        // before holds abcd as it stood four rounds earlier, which sha1nexte needs to derive the
        // next e.
        __m128i m[4], before = abcd;
#pragma GCC unroll 20
        // Twenty groups of four rounds make up the eighty rounds of a block.
        for (int g = 0; g < 20; ++g) {
            if (g < 4)
                m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), REVERSE);
            else
                m[g & 3] = _mm_sha1msg2_epu32(
                    _mm_xor_si128(_mm_sha1msg1_epu32(m[g & 3], m[(g + 1) & 3]), m[(g + 2) & 3]), m[(g + 3) & 3]);
            // The first group's e comes from the stored fifth word; each later one is derived from
            // the state four rounds back, added to the message words.
            __m128i e = g == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(before, m[g & 3]);
            before = abcd;
            // The round-function selector must be a compile-time constant, so each stage of five
            // groups is written out rather than passing g / 5.
            switch (g / 5) {
            case 0: abcd = _mm_sha1rnds4_epu32(abcd, e, 0); break;
            case 1: abcd = _mm_sha1rnds4_epu32(abcd, e, 1); break;
            case 2: abcd = _mm_sha1rnds4_epu32(abcd, e, 2); break;
            default: abcd = _mm_sha1rnds4_epu32(abcd, e, 3); break;
            }
        }
        // Feeds the input e forward into the e carried to the next block, derived from the state
        // before the last group.
        e0 = _mm_sha1nexte_epu32(before, e_in);
        abcd = _mm_add_epi32(abcd, abcd_in);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    // The fifth word is read back from the top lane, where it was placed on entry.
    h[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

bool cpu_has_sha() {
    // The processor is queried once, on the first call, and the result is cached in a
    // function-local static.
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false;  // SSE4.1
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));     // SHA
    }();
    return has;
}
#endif

}  // namespace

// Read on every sha1 and sha256 call, so a change takes effect from the next digest.
bool digest_cpu_extensions = true;

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len) {
    // Inverting on the way in and out lets calls chain. From 0 the register starts at 0xFFFFFFFF,
    // and each later call undoes the previous call's final inversion. So
    // crc32_update(crc32_update(0, a), b) is the CRC of a followed by b.
    crc = ~crc;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        // The four bytes are read little-endian and xored into the register, so data[i] meets its
        // lowest byte.
        const uint32_t lo = crc ^ (uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                                   uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24);
        const uint8_t* hi = data + i + 4;
        // data[i] is followed by seven more bytes and goes through table 7, and hi[3], the last,
        // goes through table 0. The upper four bytes have no register bits to meet, since the
        // register holds only four bytes.
        crc = CRC_SLICES[7][lo & 0xFF] ^ CRC_SLICES[6][(lo >> 8) & 0xFF] ^
              CRC_SLICES[5][(lo >> 16) & 0xFF] ^ CRC_SLICES[4][lo >> 24] ^ CRC_SLICES[3][hi[0]] ^
              CRC_SLICES[2][hi[1]] ^ CRC_SLICES[1][hi[2]] ^ CRC_SLICES[0][hi[3]];
    }
    // The remaining len % 8 bytes are folded in one at a time: for len 13, one eight-byte step is
    // followed by five single-byte steps.
    for (; i < len; ++i) crc = CRC_TABLE[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void sha1(const uint8_t* data, size_t len, uint8_t out[20]) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
#ifdef TARN_SHA_EXTENSIONS
    // The instructions are used only when allowed by the switch and present on this processor;
    // otherwise the portable rounds run one block at a time.
    if (digest_cpu_extensions && cpu_has_sha()) {
        md_blocks(data, len, [&](const uint8_t* p, size_t n) { sha1_blocks_x86(h, p, n); });
    } else
#endif
    {
        md_blocks(data, len, [&](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) sha1_block(h, p + 64 * i);
        });
    }
    // The five state words are written out big-endian to form the 20-byte digest.
    for (int i = 0; i < 5; ++i) store_be32(out + 4 * i, h[i]);
}

void sha256(const uint8_t* data, size_t len, uint8_t out[32]) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
#ifdef TARN_SHA_EXTENSIONS
    if (digest_cpu_extensions && cpu_has_sha()) {
        md_blocks(data, len, [&](const uint8_t* p, size_t n) { sha256_blocks_x86(h, p, n); });
    } else
#endif
    {
        md_blocks(data, len, [&](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) sha256_block(h, p + 64 * i);
        });
    }
    for (int i = 0; i < 8; ++i) store_be32(out + 4 * i, h[i]);
}

void hex_string(const uint8_t* bytes, size_t n, char* out) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        // Each byte makes two digits, high nibble first: 0xA7 gives "a7". For n of 0, only the NUL
        // is written.
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    out[2 * n] = 0;
}

// Raw DEFLATE decoder (RFC 1951) into a destination of known size.
//
// Huffman codes are decoded through a 512-entry table indexed by the next
// 9 input bits (bit-reversed, as DEFLATE packs codes); each entry holds the
// code length in its low 4 bits and the symbol above them, and 0 for
// patterns whose code is longer than 9 bits or that match no code at all.
// Those fall back to a canonical walk over the count of codes of each length.
#include <cstring>

#include "files/archive.h"

namespace {

constexpr int PRIMARY_BITS = 9;
constexpr int MAX_BITS = 15;

struct Huffman {
    uint16_t primary[1 << PRIMARY_BITS];
    uint16_t count[MAX_BITS + 1];
    uint16_t symbol[288];
};

// Builds the decoding table from code lengths. Over-subscribed sets fail;
// incomplete ones are accepted (unused patterns fail when met).
int build(Huffman& h, const uint8_t* lengths, int n) {
    std::memset(h.count, 0, sizeof h.count);
    for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
    h.count[0] = 0;
    int left = 1;
    for (int len = 1; len <= MAX_BITS; ++len) {
        left = 2 * left - h.count[len];
        if (left < 0) return -1;
    }
    uint16_t offset[MAX_BITS + 2];
    offset[1] = 0;
    for (int len = 1; len <= MAX_BITS; ++len) offset[len + 1] = uint16_t(offset[len] + h.count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h.symbol[offset[lengths[s]]++] = uint16_t(s);

    std::memset(h.primary, 0, sizeof h.primary);
    // Canonical codes in (length, symbol) order, which is the order of h.symbol.
    uint32_t code = 0;
    int index = 0;
    for (int len = 1; len <= PRIMARY_BITS; ++len) {
        for (int i = 0; i < h.count[len]; ++i, ++index, ++code) {
            uint32_t reversed = 0;
            for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
            uint16_t entry = uint16_t((h.symbol[index] << 4) | len);
            for (uint32_t fill = reversed; fill < (1u << PRIMARY_BITS); fill += 1u << len) h.primary[fill] = entry;
        }
        code <<= 1;
    }
    return 0;
}

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DIST_BASE[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t CLEN_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Decoder {
    const uint8_t* src;
    size_t src_len;
    size_t pos;     // bytes moved into the bit buffer, zeros past the end included
    uint64_t buf;
    int cnt;        // bits held in buf
    uint8_t* dst;
    size_t dst_len;
    size_t out;

    // Keeps at least 56 bits in the buffer; past the end of the source the
    // buffer fills with zero bits so look-ahead never reads out of bounds.
    void refill() {
        if (cnt > 56) return;
        if (pos <= src_len && src_len - pos >= 8) {
            uint64_t word;
            std::memcpy(&word, src + pos, 8);
            buf |= word << cnt;
            pos += size_t(63 - cnt) >> 3;
            cnt |= 56;
            return;
        }
        while (cnt <= 56) {
            uint64_t byte = pos < src_len ? src[pos] : 0;
            buf |= byte << cnt;
            ++pos;
            cnt += 8;
        }
    }
    uint32_t bits(int n) {
        uint32_t v = uint32_t(buf & ((uint64_t(1) << n) - 1));
        buf >>= n;
        cnt -= n;
        return v;
    }
    // Bytes of the source actually consumed so far.
    size_t consumed() const { return pos - size_t(cnt >> 3); }
    bool overrun() const { return pos > src_len && consumed() > src_len; }

    // Needs at least 15 bits in the buffer. Returns the symbol or -1.
    int decode(const Huffman& h) {
        uint16_t e = h.primary[buf & ((1u << PRIMARY_BITS) - 1)];
        if (e) {
            bits(e & 15);
            return e >> 4;
        }
        int code = 0, first = 0, index = 0;
        uint64_t look = buf;
        for (int len = 1; len <= MAX_BITS; ++len) {
            code |= int(look & 1);
            look >>= 1;
            int count = h.count[len];
            if (code - first < count) {
                bits(len);
                return h.symbol[index + code - first];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    int stored() {
        bits(cnt & 7);
        uint32_t len = bits(16);
        uint32_t nlen = bits(16);
        if (len != (~nlen & 0xFFFF)) return -1;
        // Hand the whole bytes still buffered back to the source.
        size_t at = consumed();
        buf = 0;
        cnt = 0;
        if (at > src_len || src_len - at < len || dst_len - out < len) return -1;
        if (len) std::memcpy(dst + out, src + at, len);
        out += len;
        pos = at + len;
        return 0;
    }

    int codes(const Huffman& lit, const Huffman& dist) {
        for (;;) {
            refill();
            int sym = decode(lit);
            if (sym < 0) return -1;
            if (sym < 256) {
                if (out == dst_len) return -1;
                dst[out++] = uint8_t(sym);
                continue;
            }
            if (sym == 256) return 0;
            sym -= 257;
            if (sym >= 29) return -1;
            size_t length = LENGTH_BASE[sym] + bits(LENGTH_EXTRA[sym]);
            int dsym = decode(dist);
            if (dsym < 0 || dsym >= 30) return -1;
            size_t distance = DIST_BASE[dsym] + bits(DIST_EXTRA[dsym]);
            if (distance > out || length > dst_len - out) return -1;
            uint8_t* to = dst + out;
            const uint8_t* from = to - distance;
            out += length;
            if (distance >= 32) {
                while (length >= 16) {
                    std::memcpy(to, from, 16);
                    to += 16;
                    from += 16;
                    length -= 16;
                }
            }
            while (length--) *to++ = *from++;
        }
    }

    int dynamic(Huffman& lit, Huffman& dist) {
        refill();
        int nlen = int(bits(5)) + 257;
        int ndist = int(bits(5)) + 1;
        int ncode = int(bits(4)) + 4;
        if (nlen > 286 || ndist > 30) return -1;
        uint8_t lengths[286 + 30] = {};
        for (int i = 0; i < ncode; ++i) {
            if (cnt < 3) refill();
            lengths[CLEN_ORDER[i]] = uint8_t(bits(3));
        }
        Huffman& clen = dist;  // the code-length code is done before dist is built
        if (build(clen, lengths, 19) != 0) return -1;
        std::memset(lengths, 0, 19);
        int total = nlen + ndist;
        for (int i = 0; i < total;) {
            refill();
            int sym = decode(clen);
            if (sym < 0) return -1;
            if (sym < 16) {
                lengths[i++] = uint8_t(sym);
                continue;
            }
            int repeat;
            uint8_t value = 0;
            if (sym == 16) {
                if (i == 0) return -1;
                value = lengths[i - 1];
                repeat = 3 + int(bits(2));
            } else if (sym == 17) {
                repeat = 3 + int(bits(3));
            } else {
                repeat = 11 + int(bits(7));
            }
            if (repeat > total - i) return -1;
            while (repeat--) lengths[i++] = value;
        }
        if (lengths[256] == 0) return -1;
        if (build(lit, lengths, nlen) != 0) return -1;
        if (build(dist, lengths + nlen, ndist) != 0) return -1;
        return 0;
    }
};

struct FixedTables {
    Huffman lit, dist;
    FixedTables() {
        uint8_t lengths[288];
        for (int i = 0; i < 144; ++i) lengths[i] = 8;
        for (int i = 144; i < 256; ++i) lengths[i] = 9;
        for (int i = 256; i < 280; ++i) lengths[i] = 7;
        for (int i = 280; i < 288; ++i) lengths[i] = 8;
        build(lit, lengths, 288);
        for (int i = 0; i < 30; ++i) lengths[i] = 5;
        build(dist, lengths, 30);
    }
};

const FixedTables& fixed_tables() {
    static const FixedTables tables;
    return tables;
}

}  // namespace

int inflate_raw(const uint8_t* src, size_t src_len, uint8_t* dst, size_t dst_len) {
    Decoder d{src, src_len, 0, 0, 0, dst, dst_len, 0};
    Huffman lit, dist;
    for (;;) {
        d.refill();
        if (d.overrun()) return -1;
        int last = int(d.bits(1));
        int type = int(d.bits(2));
        int result;
        if (type == 0) {
            result = d.stored();
        } else if (type == 1) {
            const FixedTables& fixed = fixed_tables();
            result = d.codes(fixed.lit, fixed.dist);
        } else if (type == 2) {
            result = d.dynamic(lit, dist);
            if (result == 0) result = d.codes(lit, dist);
        } else {
            return -1;
        }
        if (result != 0) return -1;
        if (last) break;
    }
    if (d.consumed() > src_len) return -1;
    return d.out == dst_len ? 0 : -1;
}

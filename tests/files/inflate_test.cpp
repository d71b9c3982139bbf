/*
 * Checks inflate_raw, the raw DEFLATE decoder, in three ways: against streams zlib makes at every
 * level and strategy, against every truncation of one stream, and against hand-built bit streams
 * that reach each refusal and edge case of the format. Every call goes through inflate_into, which
 * gives the decoder a destination of a chosen size. The tests expect 0 only when the stream's
 * final block ends exactly as that destination fills, and -1 otherwise. BitWriter, canonical,
 * fixed_literal and write_dynamic_header assemble the crafted streams bit by bit. crafted_cases
 * pairs each stream with its destination size, result and output, and CraftedStreams runs them
 * all.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/archive.h"
#include "fixtures.h"

namespace {

using fixtures::Bytes;

// The whole destination is copied out even when decoding fails. Pass nullptr when only the result
// matters.
int inflate_into(const Bytes& src, size_t dst_len, Bytes* out = nullptr) {
    Bytes dst(dst_len);
    int r = inflate_raw(src.data(), src.size(), dst.data(), dst.size());
    if (out) *out = dst;
    return r;
}

// Streams of every level and strategy zlib offers, over data that gives
// stored, fixed and dynamic blocks, short and long matches.
TEST(Inflate, DecodesZlibStreams) {
    struct Data {
        const char* label;
        Bytes bytes;
    };
    // The inputs are chosen to draw out different blocks: random bytes barely compress, the text
    // gives short and long matches, and zeros give long runs.
    const Data inputs[] = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"random 70000", fixtures::random_bytes(70000, 1)},
        {"text 200000", fixtures::repetitive_bytes(200000, 2)},
        {"zeros 100000", Bytes(100000, 0)},
        {"mixed", [] {
             Bytes b = fixtures::repetitive_bytes(30000, 3);
             Bytes r = fixtures::random_bytes(30000, 4);
             b.insert(b.end(), r.begin(), r.end());
             b.insert(b.end(), b.begin(), b.begin() + 20000);  // a far repeat
             return b;
         }()},
    };
    // Level 0 gives stored blocks, Z_FIXED gives fixed-code blocks, Z_HUFFMAN_ONLY gives no
    // matches, and Z_RLE gives distance-1 matches only.
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const Data& d : inputs) {
        for (int level : {0, 1, 4, 6, 9}) {
            for (int strategy : strategies) {
                SCOPED_TRACE(std::string(d.label) + " level " + std::to_string(level) + " strategy " +
                             std::to_string(strategy));
                Bytes stream = fixtures::deflate_raw(d.bytes, level, strategy);
                Bytes out;
                ASSERT_EQ(inflate_into(stream, d.bytes.size(), &out), 0);
                EXPECT_TRUE(out == d.bytes);
                // The destination must be filled exactly.
                EXPECT_EQ(inflate_into(stream, d.bytes.size() + 1), -1);
                // Skipped for empty input, where size minus 1 would wrap around to the largest
                // size_t.
                if (!d.bytes.empty()) {
                    EXPECT_EQ(inflate_into(stream, d.bytes.size() - 1), -1);
                }
            }
        }
    }
}

// Every prefix of each stream, from 0 bytes up to one byte short, must fail. Four junk bytes after
// the final block must still decode to success.
TEST(Inflate, TruncatedStreamsFailAndTrailingBytesAreIgnored) {
    Bytes data = fixtures::repetitive_bytes(5000, 9);
    // The trailing run of 300 equal bytes makes the stream end inside long matches.
    data.insert(data.end(), 300, 0x77);
    for (int level : {0, 1, 9}) {
        Bytes stream = fixtures::deflate_raw(data, level);
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            Bytes prefix(stream.begin(), stream.begin() + long(cut));
            EXPECT_EQ(inflate_into(prefix, data.size()), -1) << "level " << level << " cut " << cut;
        }
        Bytes longer = stream;
        longer.insert(longer.end(), {1, 2, 3, 4});
        EXPECT_EQ(inflate_into(longer, data.size()), 0);
    }
}

// Packs bits the way DEFLATE does: values least significant bit first,
// Huffman codes most significant bit first.
struct BitWriter {
    Bytes bytes;
    // used counts the bits already filled in the last byte. It starts at 8 so that the first bit
    // opens a new byte.
    int used = 8;
    void bit(int b) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() |= uint8_t((b & 1) << used++);
    }
    void put(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bit(int(value >> i));
    }
    void code(uint32_t code, int n) {
        for (int i = n - 1; i >= 0; --i) bit(int(code >> i));
    }
    // Leaves the rest of the current byte as zeros, so the next bit starts a fresh byte, as
    // stored-block lengths need.
    void align() { used = 8; }
};

// Canonical codes of a set of lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> canonical(const std::vector<int>& lengths) {
    // count[0] is cleared so that unused symbols do not shift the codes. Example: lengths {1,2}
    // give next[1]=0 and next[2]=(0+1)<<1=2, so the codes are "0" and "10", and "11" is left
    // unused.
    int count[16] = {}, next[16] = {};
    for (int l : lengths) count[l]++;
    count[0] = 0;
    for (int b = 1, code = 0; b < 16; ++b) {
        code = (code + count[b - 1]) << 1;
        next[b] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = uint32_t(next[lengths[s]]++);
    return codes;
}

// Fixed-code helpers.
void fixed_literal(BitWriter& w, int sym) {
    // The fixed literal/length code: 0–143 use 8 bits from 0x30, 144–255 use 9 bits from 0x190,
    // 256–279 use 7 bits from 0, and 280–287 use 8 bits from 0xC0. For example, 'a' (97) is 0x91
    // in 8 bits.
    if (sym < 144) w.code(0x30 + sym, 8);
    else if (sym < 256) w.code(0x190 + sym - 144, 9);
    else if (sym < 280) w.code(sym - 256, 7);
    else w.code(0xC0 + sym - 280, 8);
}

struct Dynamic {
    // The smallest counts the format allows. The tests raise hlit to 287 and hdist to 31 and
    // expect both to be refused; both still fit their 5-bit fields.
    int hlit = 257, hdist = 1;
    std::vector<int> clen = std::vector<int>(19, 5);  // every code-length symbol 5 bits: code = symbol
    std::vector<std::pair<int, int>> sequence;        // code-length symbols with their extra value
};

// The order the format stores the code-length code's lengths in.
const int CLEN_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void write_dynamic_header(BitWriter& w, const Dynamic& d, bool last = true) {
    // BFINAL, then block type 2 (dynamic).
    w.put(last, 1);
    w.put(2, 2);
    w.put(uint32_t(d.hlit - 257), 5);
    w.put(uint32_t(d.hdist - 1), 5);
    // HCLEN stores the count minus 4, so 15 sends all 19 code-length lengths.
    w.put(15, 4);  // all 19 code-length lengths
    for (int i = 0; i < 19; ++i) w.put(uint32_t(d.clen[size_t(CLEN_ORDER[i])]), 3);
    std::vector<uint32_t> codes = canonical(d.clen);
    // The sequence has to cover hlit + hdist lengths. Symbol 16 repeats the previous length with 2
    // extra bits; 17 and 18 write runs of zeros with 3 and 7 extra bits.
    for (auto [sym, extra] : d.sequence) {
        w.code(codes[size_t(sym)], d.clen[size_t(sym)]);
        if (sym == 16) w.put(uint32_t(extra), 2);
        if (sym == 17) w.put(uint32_t(extra), 3);
        if (sym == 18) w.put(uint32_t(extra), 7);
    }
}

// Code-length sequence for explicit lengths, literally one symbol each.
std::vector<std::pair<int, int>> literally(const std::vector<int>& lengths) {
    // Each length is sent as its own code-length symbol (0–15), with no repeats. This works
    // because the default clen gives all 19 symbols a code.
    std::vector<std::pair<int, int>> s;
    for (int l : lengths) s.push_back({l, 0});
    return s;
}

// A dynamic block whose literal code holds 'A' (1 bit) and end of block
// (2 bits) only, an incomplete code, and one 1-bit distance code.
Dynamic incomplete_code() {
    // The 258 lengths are hlit 257 plus hdist 1. 'A' and end of block fill 1/2 + 1/4 of the code
    // space, leaving a quarter unused.
    Dynamic d;
    std::vector<int> lengths(257 + 1, 0);
    lengths['A'] = 1;
    lengths[256] = 2;
    lengths[257] = 1;  // the distance code
    d.sequence = literally(lengths);
    return d;
}

struct Crafted {
    const char* label;
    Bytes stream;
    size_t dst_len;
    int result;
    std::string output;
};

std::vector<Crafted> crafted_cases() {
    std::vector<Crafted> cases;
    auto add = [&](const char* label, const BitWriter& w, size_t dst, int result, std::string out = "") {
        cases.push_back({label, w.bytes, dst, result, out});
    };
    {
        BitWriter w;
        // BFINAL 1, block type 1 (fixed), then only end of block, so the output is empty.
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 256);
        add("empty fixed block", w, 0, 0);
        add("empty fixed block, destination too large", w, 1, -1);
    }
    {
        BitWriter w;
        // Block type 3 is reserved, so the stream must be refused whatever bits follow.
        w.put(1, 1), w.put(3, 2), w.put(0, 16);
        add("block type 3", w, 0, -1);
    }
    auto stored = [](uint32_t len, uint32_t nlen, const std::string& data) {
        BitWriter w;
        // After the 3 header bits the stream aligns to a byte. Then come LEN and NLEN, which must
        // be LEN's ones' complement: 3 pairs with 0xFFFC.
        w.put(1, 1), w.put(0, 2), w.align(), w.put(len, 16), w.put(nlen, 16);
        for (char c : data) w.put(uint8_t(c), 8);
        return w;
    };
    add("stored block", stored(3, 0xFFFC, "abc"), 3, 0, "abc");
    add("stored block, bad check value", stored(3, 0xFFFD, "abc"), 3, -1);
    // LEN says 5 bytes, but only 3 follow before the stream ends.
    add("stored block longer than the source", stored(5, 0xFFFA, "abc"), 5, -1);
    add("stored block longer than the destination", stored(3, 0xFFFC, "abc"), 2, -1);
    {
        BitWriter w;  // a non-final stored block, then a final fixed one
        // A length of 2 pairs with 0xFFFD. The block is not final, so decoding has to go on into
        // the fixed block.
        w.put(0, 1), w.put(0, 2), w.align(), w.put(2, 16), w.put(0xFFFD, 16), w.put('x', 8), w.put('y', 8);
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 'z'), fixed_literal(w, 256);
        add("stored then fixed", w, 3, 0, "xyz");
    }
    {
        BitWriter w;
        w.put(0, 1), w.put(1, 2), fixed_literal(w, 'a'), fixed_literal(w, 256);
        // The only block is not final, and the stream runs out after it.
        add("no final block", w, 1, -1);
    }
    {
        BitWriter w;
        // 286 has a fixed code but no meaning as a literal or length.
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 'a'), fixed_literal(w, 286);
        add("literal/length symbol 286", w, 10, -1);
    }
    {
        BitWriter w;
        // Symbol 257 is length 3. Its 5-bit distance code 30 is outside the valid range.
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 'a'), fixed_literal(w, 257), w.code(30, 5);
        add("distance symbol 30", w, 10, -1);
    }
    {
        BitWriter w;
        // Length 3 at distance 1 with nothing output yet to copy from.
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 257), w.code(0, 5), fixed_literal(w, 256);
        add("distance before any output", w, 3, -1);
    }
    {
        BitWriter w;
        // 'a', then length 3 at distance 1. The copy reads bytes it has just written, giving
        // "aaaa"; a 3-byte destination cannot hold the match.
        w.put(1, 1), w.put(1, 2), fixed_literal(w, 'a'), fixed_literal(w, 257), w.code(0, 5),
            fixed_literal(w, 256);
        add("overlapping match", w, 4, 0, "aaaa");
        add("match past the destination", w, 3, -1);
    }
    {
        // A 40-byte pattern repeated at distance 40 (the wide copy) and 5.
        BitWriter w;
        w.put(1, 1), w.put(1, 2);
        std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
        for (char c : pattern) fixed_literal(w, c);
        // length 258 (symbol 285), distance 40: symbol 10 (base 33, 4 extra bits)
        fixed_literal(w, 285), w.code(10, 5), w.put(7, 4);
        // length 10 (symbol 264), distance 5: symbol 4 (base 5, 1 extra bit)
        fixed_literal(w, 264), w.code(4, 5), w.put(0, 1);
        fixed_literal(w, 256);
        std::string expect = pattern;
        // The expected text is built one byte at a time from 40 and then 5 back, so overlapping
        // copies are modelled the same way the decoder must do them.
        for (int i = 0; i < 258; ++i) expect += expect[expect.size() - 40];
        for (int i = 0; i < 10; ++i) expect += expect[expect.size() - 5];
        add("long and short distances", w, expect.size(), 0, expect);
    }
    {
        BitWriter w;
        Dynamic d;
        // 287 literal/length codes, one more than the 286 the format allows.
        d.hlit = 287;
        write_dynamic_header(w, d);
        add("287 literal/length codes", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        d.hdist = 31;
        write_dynamic_header(w, d);
        add("31 distance codes", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        // Three 1-bit codes need 3 × 1/2 of the code space, more than exists.
        d.clen = std::vector<int>(19, 0);
        d.clen[0] = d.clen[1] = d.clen[8] = 1;
        write_dynamic_header(w, d);
        add("over-subscribed code-length code", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        // A repeat as the very first length has nothing before it to repeat.
        d.sequence = {{16, 0}};
        write_dynamic_header(w, d);
        add("repeat with no previous length", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        d.sequence = {{18, 127}, {18, 127}, {18, 0}};  // 138 + 138 + 11 > 258
        write_dynamic_header(w, d);
        add("repeat past the lengths", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        // Only 'A' and 'B' get codes (0 and 1), and end of block has length zero. The block can
        // never end, and the stream runs out after one 'A'.
        std::vector<int> lengths(258, 0);
        lengths['A'] = 1;
        lengths['B'] = 1;
        lengths[257] = 1;
        d.sequence = literally(lengths);
        write_dynamic_header(w, d);
        w.code(0, 1);
        add("end of block without a length", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        std::vector<int> lengths(258, 0);
        // 'A', 'B' and end of block each take a 1-bit code: three codes for two patterns.
        lengths['A'] = lengths['B'] = lengths[256] = 1;
        lengths[257] = 1;
        d.sequence = literally(lengths);
        write_dynamic_header(w, d);
        add("over-subscribed literal code", w, 1, -1);
    }
    {
        BitWriter w;
        Dynamic d = incomplete_code();
        write_dynamic_header(w, d);
        // 'A' (65) sorts before end of block (256), so lengths {1,2} give 'A' the code "0" and end
        // of block the code "10".
        std::vector<uint32_t> codes = canonical({1, 2});  // 'A' then end of block
        w.code(codes[0], 1), w.code(codes[0], 1), w.code(codes[1], 2);
        add("incomplete code is accepted", w, 2, 0, "AA");
    }
    {
        BitWriter w;
        write_dynamic_header(w, incomplete_code());
        // "11" is the quarter of the code space that the incomplete code leaves unused.
        w.code(0, 1), w.code(3, 2);  // 'A', then the pattern no code uses
        add("unused pattern of an incomplete code", w, 2, -1);
    }
    {
        BitWriter w;
        Dynamic d;
        std::vector<int> lengths(258, 0);
        lengths['A'] = 1;
        lengths[256] = 1;
        d.sequence = literally(lengths);  // the distance code has no lengths at all
        write_dynamic_header(w, d);
        // 'A' has code 0 and end of block has code 1. A distance code with every length zero is
        // expected to be fine as long as no match is used.
        w.code(0, 1), w.code(1, 1);
        add("no distance codes, literals only", w, 1, 0, "A");
    }
    return cases;
}

TEST(Inflate, CraftedStreams) {
    for (const Crafted& c : crafted_cases()) {
        SCOPED_TRACE(c.label);
        Bytes out;
        EXPECT_EQ(inflate_into(c.stream, c.dst_len, &out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.output);
        }
    }
}

}  // namespace

// Test fixtures made by the tests themselves: raw DEFLATE streams from zlib,
// ZIP archives written byte by byte, scratch folders and deterministic data.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scratch.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// std::mt19937 is fully specified by the standard, so one seed gives the same bytes on every
// platform. Each 32-bit draw keeps only its low byte.
inline Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = uint8_t(rng());
    return out;
}

// Text-like data with many short and long repeats.
inline Bytes repetitive_bytes(size_t n, uint32_t seed) {
    // Eight words, matching the rng() % 8 below; adding a word needs that divisor changed too. The
    // run of 'a's gives long matches and the short words give short ones.
    static const char* WORDS[] = {"tarn ", "helm ", "vexa ", "board ", "\n", "sprite ", "zoom ", "aaaaaaaa"};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(n);
    // The inner loop may cut a word short, so the result is exactly n bytes long.
    while (out.size() < n) {
        const char* w = WORDS[rng() % 8];
        while (*w && out.size() < n) out.push_back(uint8_t(*w++));
    }
    return out;
}

// A negative windowBits (-15) makes zlib write raw DEFLATE with no zlib header or trailer. This is
// what inflate_raw and ZIP members take. memLevel is 8.
inline Bytes deflate_raw(const Bytes& data, int level = 6, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // deflateBound plus 16 spare bytes lets one Z_FINISH call write the whole stream, so no output
    // loop is needed.
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// crc32 with a starting value of 0 is the CRC-32 that ZIP headers store.
inline uint32_t zlib_crc(const Bytes& data) { return uint32_t(crc32(0, data.data(), uInt(data.size()))); }

struct Member {
    std::string name;
    Bytes data;
    uint16_t method = 8;         // 0 stored, 8 DEFLATE, anything else is stored as is
    bool descriptor = false;     // sizes and CRC after the data, zeros in the local header
    // Used only when method is 8; other methods store the data unchanged.
    int level = 6;
};

// Fields are written little-endian, low byte first, as ZIP requires.
inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// set32 and set16 overwrite bytes already written, for example to alter a header field found
// through the offsets kept in Zip. at plus the field width must lie inside b.
inline void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The offsets let a test find and alter a single header after the archive is built.
struct Zip {
    Bytes bytes;
    std::vector<size_t> local;    // offset of each member's local header
    std::vector<size_t> central;  // offset of each member's central header
    size_t end = 0;               // offset of the end record
};

// Writes every local header with its data first, then the central directory, then the end record.
// Written carries each member's CRC, sizes, local offset and flags from the first pass to the
// second. The archive comment goes at the very end, after its length field.
inline Zip make_zip(const std::vector<Member>& members, const std::string& comment = "") {
    Zip z;
    struct Written {
        uint32_t crc, csize, usize, offset;
        uint16_t flags;
    };
    std::vector<Written> written;
    for (const Member& m : members) {
        Bytes packed = m.method == 8 ? deflate_raw(m.data, m.level) : m.data;
        // Flag value 8 (bit 3) marks a member whose CRC and sizes follow its data. The CRC is
        // taken over the data before packing.
        Written w{zlib_crc(m.data), uint32_t(packed.size()), uint32_t(m.data.size()), uint32_t(z.bytes.size()),
                  uint16_t(m.descriptor ? 8 : 0)};
        z.local.push_back(z.bytes.size());
        put32(z.bytes, 0x04034b50);
        put16(z.bytes, 20);
        put16(z.bytes, w.flags);
        put16(z.bytes, m.method);
        put32(z.bytes, 0);  // time and date
        // With a descriptor the local header holds zeros here, and the real values are written
        // after the data; the central header always has them.
        put32(z.bytes, m.descriptor ? 0 : w.crc);
        put32(z.bytes, m.descriptor ? 0 : w.csize);
        put32(z.bytes, m.descriptor ? 0 : w.usize);
        put16(z.bytes, uint32_t(m.name.size()));
        // This length of 4 matches the four bytes written after the name. A reader has to skip
        // both the name and this field to reach the data.
        put16(z.bytes, 4);  // a small extra field
        z.bytes.insert(z.bytes.end(), m.name.begin(), m.name.end());
        put32(z.bytes, 0xCAFE0000);
        z.bytes.insert(z.bytes.end(), packed.begin(), packed.end());
        if (m.descriptor) {
            put32(z.bytes, 0x08074b50);
            put32(z.bytes, w.crc);
            put32(z.bytes, w.csize);
            put32(z.bytes, w.usize);
        }
        written.push_back(w);
    }
    size_t dir = z.bytes.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const Written& w = written[i];
        z.central.push_back(z.bytes.size());
        put32(z.bytes, 0x02014b50);
        put16(z.bytes, 20);
        put16(z.bytes, 20);
        put16(z.bytes, w.flags);
        put16(z.bytes, m.method);
        put32(z.bytes, 0);
        put32(z.bytes, w.crc);
        put32(z.bytes, w.csize);
        put32(z.bytes, w.usize);
        put16(z.bytes, uint32_t(m.name.size()));
        put16(z.bytes, 0);
        // A file comment length of 3, matching the three bytes "cmt" written after the name; the
        // central extra field length before it is 0.
        put16(z.bytes, 3);  // a file comment
        put16(z.bytes, 0);
        put16(z.bytes, 0);
        put32(z.bytes, 0);
        // Each member's local header offset, taken from z.bytes.size() before that header was
        // written.
        put32(z.bytes, w.offset);
        z.bytes.insert(z.bytes.end(), m.name.begin(), m.name.end());
        z.bytes.insert(z.bytes.end(), {'c', 'm', 't'});
    }
    z.end = z.bytes.size();
    // End record: two zero disk numbers, the member count twice, the directory size (end minus
    // dir), the directory offset, then the comment length and the comment.
    put32(z.bytes, 0x06054b50);
    put32(z.bytes, 0);
    put16(z.bytes, uint32_t(members.size()));
    put16(z.bytes, uint32_t(members.size()));
    put32(z.bytes, uint32_t(z.end - dir));
    put32(z.bytes, uint32_t(dir));
    put16(z.bytes, uint32_t(comment.size()));
    z.bytes.insert(z.bytes.end(), comment.begin(), comment.end());
    return z;
}

inline Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // Parent folders are made first, so any path in a scratch folder can be written. Empty bytes
    // leave an empty file.
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives the same empty result as an empty file.
inline Bytes read_whole(const std::filesystem::path& path) {
    Bytes out;
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
}

// A fresh, empty scratch folder inside the running test's own folder.
inline std::filesystem::path scratch(const std::string& name) { return test_scratch::scratch(name); }

}  // namespace fixtures

/*
 * Exercises zip_list and zip_read on archives that fixtures::make_zip builds, and then on copies
 * with single header fields changed by hand, and inflate_raw on damaged DEFLATE streams. put
 * writes the bytes to a scratch file and list hands that path to zip_list. Entries that zip_list
 * returns are then passed back, sometimes altered, to zip_read on the same path. Offsets into the
 * end record and central headers follow the ZIP format, with make_zip reporting where each record
 * starts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "files/archive.h"
#include "fixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::Member;
using fixtures::Zip;

// The scratch folder is named from name, so each case gets its own file unless a test reuses a
// name on purpose.
std::string put(const std::string& name, const Bytes& bytes) {
    auto path = fixtures::scratch("zip_" + name) / "a.zip";
    fixtures::write_file(path, bytes);
    return path.string();
}

// Returns zip_list's count, or its negative result, for an archive made of exactly these bytes.
int list(const Bytes& bytes, std::vector<ZipEntry>& entries, const std::string& name) {
    return zip_list(put(name, bytes).c_str(), entries);
}

TEST(ZipList, EndRecordAndDirectoryLimits) {
    Zip empty = fixtures::make_zip({});
    // An archive with no members is the 22-byte end record alone, which is why dropping one byte
    // must fail.
    ASSERT_EQ(empty.bytes.size(), 22u);
    Member m{"a.bin", fixtures::random_bytes(100, 1)};
    Zip one = fixtures::make_zip({m});
    // A 65535-byte comment is the most its 16-bit length can hold, so the end record lies 65535 +
    // 22 bytes from the end and is still found. The extra byte below puts it just out of reach.
    Zip long_comment = fixtures::make_zip({m}, std::string(65535, 'c'));
    Bytes too_far = long_comment.bytes;
    too_far.push_back('c');  // the end record is now one byte beyond the search window
    Bytes three = fixtures::make_zip({m, m}).bytes;
    Zip two = fixtures::make_zip({m, m});
    // Offsets 8 and 10 are the two entry counts; both say 3 while only two central headers follow.
    fixtures::set16(three, two.end + 8, 3);
    fixtures::set16(three, two.end + 10, 3);
    Bytes outside = one.bytes;
    // Offset 16 is where the directory starts; setting it to the file size points just past the
    // last byte.
    fixtures::set32(outside, one.end + 16, uint32_t(one.bytes.size()));
    Bytes too_long = one.bytes;
    // Offset 12 is the directory's size; the whole file's length cannot fit after its true start.
    fixtures::set32(too_long, one.end + 12, uint32_t(one.bytes.size()));
    Bytes bad_signature = one.bytes;
    // Flipping one bit of the first central header's signature must reject the whole listing.
    bad_signature[one.central[0]] ^= 1;
    Bytes name_past_dir = one.bytes;
    // Offset 28 in a central header is the name length; 200 runs past the directory.
    fixtures::set16(name_past_dir, one.central[0] + 28, 200);
    Bytes no_end = one.bytes;
    // Damaging the end record's signature leaves no end record to find.
    no_end[one.end] = 'X';
    Bytes garbage_after = one.bytes;  // trailing bytes are taken as a comment
    garbage_after.insert(garbage_after.end(), 1000, 0);

    struct Case {
        const char* label;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"22-byte empty archive", empty.bytes, 0},
        {"21 bytes", Bytes(empty.bytes.begin() + 1, empty.bytes.end()), -1},
        {"empty file", {}, -1},
        {"one member", one.bytes, 1},
        {"comment of 65535 bytes", long_comment.bytes, 1},
        {"end record beyond the window", too_far, -1},
        {"3 announced, 2 present", three, -1},
        {"directory offset past the end", outside, -1},
        {"directory size past the end", too_long, -1},
        {"bad central signature", bad_signature, -1},
        {"name running past the directory", name_past_dir, -1},
        {"no end record", no_end, -1},
        {"bytes after the end record", garbage_after, 1},
    };
    // n gives each case a fresh file name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ZipEntry> entries;
        EXPECT_EQ(list(c.bytes, entries, "limits" + std::to_string(n++)), c.result);
        // A failed listing must leave entries empty, and a successful one must hold exactly the
        // count returned.
        EXPECT_EQ(entries.size(), size_t(c.result < 0 ? 0 : c.result));
    }
}

// The names "folder/" and "" are dropped, so four members list as two. The 300-byte name comes
// back cut to 255, and every field is checked against what make_zip wrote for the third member.
TEST(ZipList, KeepsFilesOnlyWithTheirDirectoryFields) {
    std::string long_name(300, 'n');
    Bytes data = fixtures::repetitive_bytes(5000, 2);
    Zip z = fixtures::make_zip({{"folder/", {}, 0},
                                {"", {}, 0},
                                {"folder/x.bin", data, 8},
                                {long_name, {1, 2, 3}, 0}});
    std::vector<ZipEntry> entries;
    ASSERT_EQ(list(z.bytes, entries, "fields"), 2);
    EXPECT_STREQ(entries[0].name, "folder/x.bin");
    EXPECT_EQ(entries[0].size, 5000u);
    EXPECT_EQ(entries[0].compressed_size, fixtures::deflate_raw(data).size());
    EXPECT_EQ(entries[0].crc32, fixtures::zlib_crc(data));
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[0].local_offset, z.local[2]);
    EXPECT_EQ(std::string(entries[1].name), long_name.substr(0, 255));
    EXPECT_EQ(entries[1].method, 0);
}

TEST(ZipRead, MembersOfEveryKind) {
    Bytes text = fixtures::repetitive_bytes(300000, 5);
    Bytes noise = fixtures::random_bytes(40000, 6);
    std::vector<Member> members = {
        {"stored.bin", noise, 0},
        {"deflated.bin", text, 8},
        {"descriptor.bin", text, 8, true},
        {"stored-descriptor.bin", noise, 0, true},
        {"store-level.bin", noise, 8, false, 0},
        {"empty-stored.bin", {}, 0},
        {"empty-deflated.bin", {}, 8},
    };
    std::string path = put("kinds", fixtures::make_zip(members).bytes);
    std::vector<ZipEntry> entries;
    ASSERT_EQ(zip_list(path.c_str(), entries), int(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        // out starts with a byte, so a read must replace its contents rather than append to them.
        Bytes out{9};
        ASSERT_EQ(zip_read(path.c_str(), entries[i], out), 0);
        EXPECT_TRUE(out == members[i].data);
    }
}

// Each case changes one field of a valid entry. zip_read must return -1 and empty out, which
// starts with three bytes.
TEST(ZipRead, BadMembersReadAsNone) {
    Bytes data = fixtures::repetitive_bytes(20000, 7);
    Zip z = fixtures::make_zip({{"a.bin", data, 8}, {"b.bin", data, 0}});
    std::string path = put("bad", z.bytes);
    std::vector<ZipEntry> entries;
    ASSERT_EQ(zip_list(path.c_str(), entries), 2);
    const ZipEntry deflated = entries[0], stored = entries[1];
    struct Case {
        const char* label;
        ZipEntry entry;
    };
    std::vector<Case> cases;
    auto with = [&](const char* label, ZipEntry e, auto change) {
        change(e);
        cases.push_back({label, e});
    };
    with("method 12", deflated, [](ZipEntry& e) { e.method = 12; });
    with("stored sizes differ", stored, [](ZipEntry& e) { e.size -= 1; });
    with("CRC-32 mismatch", deflated, [](ZipEntry& e) { e.crc32 ^= 1; });
    with("CRC-32 mismatch, stored", stored, [](ZipEntry& e) { e.crc32 ^= 0x80000000u; });
    with("uncompressed size one more", deflated, [](ZipEntry& e) { e.size += 1; });
    with("uncompressed size one less", deflated, [](ZipEntry& e) { e.size -= 1; });
    with("claims 4 GiB", deflated, [](ZipEntry& e) { e.size = 0xFFFFFFFFu; });
    with("compressed size past the file", stored, [](ZipEntry& e) { e.size = e.compressed_size = 0xFFFFFFF0u; });
    with("compressed data cut short", deflated, [](ZipEntry& e) { e.compressed_size -= 10; });
    with("local header offset past the file", deflated, [](ZipEntry& e) { e.local_offset = 0x7FFFFFF0u; });
    // One byte on, the offset no longer lands on a local header signature.
    with("local header offset not at a header", deflated, [](ZipEntry& e) { e.local_offset += 1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes out{1, 2, 3};
        EXPECT_EQ(zip_read(path.c_str(), c.entry, out), -1);
        EXPECT_TRUE(out.empty());
    }
    Bytes out;
    // A path that does not exist also fails.
    EXPECT_EQ(zip_read((path + ".missing").c_str(), deflated, out), -1);
}

// Random damage to a valid archive and to DEFLATE streams must never crash
// or read out of bounds (the sanitizer build runs this too); whatever still
// reads must have exactly its declared size.
TEST(ZipRead, SurvivesRandomCorruption) {
    std::vector<Member> members = {
        {"p/one.bin", fixtures::repetitive_bytes(6000, 11), 8},
        {"two.bin", fixtures::random_bytes(3000, 12), 0},
        {"three.bin", fixtures::repetitive_bytes(9000, 13), 8, true},
        {"four.bin", fixtures::repetitive_bytes(4000, 14), 8, false, 1},
    };
    Bytes good = fixtures::make_zip(members, "comment").bytes;
    // The fixed seed makes every run make the same 600 sets of edits.
    std::mt19937 rng(20240501);
    std::string path = put("corrupt", {});
    int listed = 0, read = 0;
    for (int round = 0; round < 600; ++round) {
        Bytes b = good;
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
            // The edits overwrite a byte, flip one bit, truncate, write a 32-bit value, or insert
            // a byte.
            case 0: b[rng() % b.size()] = uint8_t(rng()); break;
            case 1: b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8)); break;
            // At least one byte is kept, so the later rng() % b.size() never divides by zero.
            case 2: b.resize(rng() % b.size() + 1); break;
            case 3: {  // a large or small 32-bit value over a header field
                size_t at = rng() % (b.size() - 3);
                fixtures::set32(b, at, rng() % 2 ? rng() : rng() % 64);
                break;
            }
            default: b.insert(b.begin() + long(rng() % b.size()), uint8_t(rng())); break;
            }
        }
        fixtures::write_file(path, b);
        std::vector<ZipEntry> entries;
        // Only archives that still list are read.
        if (zip_list(path.c_str(), entries) < 0) continue;
        ++listed;
        for (const ZipEntry& e : entries) {
            Bytes out;
            if (zip_read(path.c_str(), e, out) == 0) {
                ++read;
                // Any read that succeeds must produce exactly the size its entry declares.
                EXPECT_EQ(out.size(), e.size);
            }
        }
    }
    // Both counts must be above zero, so the loop cannot pass by rejecting every damaged copy.
    EXPECT_GT(listed, 0);
    EXPECT_GT(read, 0);

    Bytes data = fixtures::repetitive_bytes(20000, 15);
    // The four streams use zlib levels 9, 1 with fixed codes only, 0 (stored blocks) and 6 with
    // Huffman coding only, so each kind of DEFLATE block gets damaged.
    const Bytes streams[] = {fixtures::deflate_raw(data, 9), fixtures::deflate_raw(data, 1, Z_FIXED),
                             fixtures::deflate_raw(data, 0), fixtures::deflate_raw(data, 6, Z_HUFFMAN_ONLY)};
    Bytes dst(data.size());
    for (int round = 0; round < 3000; ++round) {
        Bytes s = streams[round % 4];
        int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits; ++e) s[rng() % s.size()] ^= uint8_t(1u << (rng() % 8));
        // In one round out of four, the output buffer is shorter than the data, possibly zero
        // bytes, so running out of room is exercised as well.
        size_t dst_len = rng() % 4 ? dst.size() : rng() % dst.size();
        int r = inflate_raw(s.data(), s.size(), dst.data(), dst_len);
        // Damaged input may decode or fail, but the only results allowed are 0 and -1.
        EXPECT_TRUE(r == 0 || r == -1);
    }
}

}  // namespace

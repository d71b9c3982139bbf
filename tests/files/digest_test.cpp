/*
 * Checks SHA-1 and SHA-256 against the standard vectors and against the system's sha1sum and
 * sha256sum, each with digest_cpu_extensions set both on and off. It then checks CRC-32 against
 * its check value, against zlib, and for chaining across splits, and checks hex_string's output.
 * The helpers turn each digest into its hex text, so every check is one string comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/archive.h"
#include "fixtures.h"

namespace {

using fixtures::Bytes;

std::string hex(const uint8_t* bytes, size_t n) {
    // hex_string also writes a terminating zero, so the buffer holds one more byte than the digits
    // and pop_back drops it: 20 digest bytes give 41 chars, leaving 40.
    std::string out(2 * n + 1, '\0');
    hex_string(bytes, n, out.data());
    out.pop_back();
    return out;
}
std::string sha1_of(const Bytes& b) {
    uint8_t d[20];
    sha1(b.data(), b.size(), d);
    return hex(d, 20);
}
std::string sha256_of(const Bytes& b) {
    uint8_t d[32];
    sha256(b.data(), b.size(), d);
    return hex(d, 32);
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct DigestCase {
    const char* label;
    Bytes message;
    const char* sha1;
    const char* sha256;
};

// The standard vectors; between them the padding lands in every position
// that matters: 0, 3 and 48 bytes left over, 56 (length in a second block),
// and a message of whole blocks.
TEST(Digest, StandardVectors) {
    const DigestCase cases[] = {
        {"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         text("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
              "rstnopqrstu"),
         "a49b2446a02c645bf419f995b67091253a04a259",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"million a", Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Every vector is run through the CPU-extension path and then the portable one, so both give
    // the same digests.
    for (bool extensions : {true, false}) {
        digest_cpu_extensions = extensions;
        for (const DigestCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (extensions ? "" : ", portable"));
            EXPECT_EQ(sha1_of(c.message), c.sha1);
            EXPECT_EQ(sha256_of(c.message), c.sha256);
        }
    }
    digest_cpu_extensions = true;
}

// Messages ending on either side of each padding boundary, against the
// system's digest tools.
TEST(Digest, EveryPaddingLengthMatchesSystemTools) {
    // Both tools must answer to --version, or the test is skipped rather than failed.
    if (std::system("sha1sum --version >/dev/null 2>&1 && sha256sum --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sha1sum/sha256sum";
    auto dir = fixtures::scratch("digest_tools");
    // Every message is a prefix of this one buffer, whose 131 bytes cover the longest length, 129.
    Bytes all = fixtures::random_bytes(131, 7);
    // In a 64-byte block, 55 bytes still leave room for the 0x80 byte and the 8-byte length, while
    // 56 needs a second block. The lengths here sit on each side of that edge for one and two
    // blocks, and of the block ends 64 and 128.
    const size_t lengths[] = {0, 1, 54, 55, 56, 57, 63, 64, 65, 118, 119, 120, 127, 128, 129};
    for (size_t n : lengths) {
        Bytes m(all.begin(), all.begin() + long(n));
        std::string name = "m";
        name += std::to_string(n);
        auto file = dir / name;
        fixtures::write_file(file, m);
    }
    std::string names;
    for (size_t n : lengths) names += " m" + std::to_string(n);
    std::string cmd = "cd '";
    cmd += dir.string();
    cmd += "' && sha1sum" + names + " | cut -c1-40 > sums1 && sha256sum" + names + " | cut -c1-64 > sums256";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Bytes sums1 = fixtures::read_whole(dir / "sums1"), sums256 = fixtures::read_whole(dir / "sums256");
    std::string lines1(sums1.begin(), sums1.end()), lines256(sums256.begin(), sums256.end());
    for (size_t i = 0; i < std::size(lengths); ++i) {
        size_t n = lengths[i];
        Bytes m(all.begin(), all.begin() + long(n));
        // Each cut line is 40 hex digits plus a newline, so line i starts at 41*i; the SHA-256
        // lines likewise take 65 bytes each.
        std::string s1 = lines1.substr(41 * i, 40);
        std::string s256 = lines256.substr(65 * i, 64);
        for (bool extensions : {true, false}) {
            digest_cpu_extensions = extensions;
            EXPECT_EQ(sha1_of(m), s1) << n << (extensions ? "" : ", portable");
            EXPECT_EQ(sha256_of(m), s256) << n << (extensions ? "" : ", portable");
        }
        digest_cpu_extensions = true;
    }
}

TEST(Crc32, CheckValueAndChaining) {
    Bytes check = text("123456789");
    EXPECT_EQ(crc32_update(0, check.data(), check.size()), 0xCBF43926u);
    // A zero-length update returns the incoming CRC unchanged.
    EXPECT_EQ(crc32_update(0x12345678u, check.data(), 0), 0x12345678u);
    Bytes data = fixtures::random_bytes(1000, 3);
    uint32_t whole = crc32_update(0, data.data(), data.size());
    EXPECT_EQ(whole, fixtures::zlib_crc(data));
    for (size_t split : {size_t(0), size_t(1), size_t(333), size_t(999), size_t(1000)}) {
        uint32_t crc = crc32_update(0, data.data(), split);
        // Splits 0 and 1000 leave one part empty, so chaining must also hold when one part has no
        // bytes.
        EXPECT_EQ(crc32_update(crc, data.data() + split, data.size() - split), whole) << split;
    }
}

TEST(HexString, LowerCaseTwoDigitsPerByte) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x0F, 0xF0};
    // Room for 8 digits from 4 bytes plus the terminator.
    char out[9];
    hex_string(bytes, 2, out);
    EXPECT_STREQ(out, "00ab");
    hex_string(bytes, 4, out);
    EXPECT_STREQ(out, "00ab0ff0");
    // With no bytes, only the terminator is written, giving an empty string.
    hex_string(bytes, 0, out);
    EXPECT_STREQ(out, "");
}

}  // namespace

// The fingerprint lines against hashes worked out here from scratch, while
// work RAM, the palette and the picture change between lines the way a
// running game changes them: the lines must never reuse a stale hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "features/fingerprint.h"

namespace {

// FNV-1a step: each byte is XORed in, then multiplied by the 32-bit FNV prime with wraparound. The
// running hash is passed in, so calls can be chained over several buffers.
uint32_t fnv1a(uint32_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// The whole of work RAM is hashed in one pass, starting from the FNV offset basis.
uint32_t ram_reference() { return fnv1a(0x811C9DC5u, vx.ram, sizeof vx.ram); }

uint32_t palette_reference() {
    uint32_t h = 0x811C9DC5u;
    // Bank 0 starts at entry 0 and bank 1 at entry 4096. Only the shown bank is hashed, so edits
    // to the other bank must leave this hash unchanged.
    const uint16_t* bank = vx.palette + (vx.palette_bank & 1) * 4096;
    for (int i = 0; i < 4096; ++i) {
        // Each colour is fed high byte first, so 0x1234 hashes as 0x12 then 0x34, whatever the
        // host's byte order.
        const uint8_t pair[2] = {static_cast<uint8_t>(bank[i] >> 8), static_cast<uint8_t>(bank[i])};
        h = fnv1a(h, pair, 2);
    }
    return h;
}

uint64_t frame_reference() {
    uint64_t h = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(vx.frame);
    // Polynomial hash over 8-byte words, wrapping modulo 2^64. memcpy avoids a misaligned load,
    // and each word is read in host byte order.
    for (size_t i = 0; i < sizeof vx.frame; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = h * 31 + word;
    }
    return h;
}

std::string frame_lines(uint64_t frame) {
    std::FILE* f = std::tmpfile();
    fingerprint_frame_lines(f, frame);
    // After writing, ftell gives the byte count. The text is then read back from the start.
    std::string text(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    const size_t got = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    text.resize(got);
    return text;
}

std::string expected_lines(uint64_t frame) {
    char text[128];
    // Line one is "F", the frame and 16 hex digits of the picture hash. Line two is the frame,
    // then the RAM and palette hashes in 8 hex digits each.
    std::snprintf(text, sizeof text, "F %llu %016llX\n%llu %08X %08X\n", static_cast<unsigned long long>(frame),
                  static_cast<unsigned long long>(frame_reference()), static_cast<unsigned long long>(frame),
                  ram_reference(), palette_reference());
    return text;
}

struct Change {
    const char* what;
    void (*apply)();
};

// Order matters. The XOR pair restores byte 300, so that line's RAM hash must match the previous
// one. The bank flips bracket an edit to the hidden bank.
const Change CHANGES[] = {
    {"nothing", [] {}},
    {"first RAM byte", [] { vx.ram[0] ^= 0x5A; }},
    {"last RAM byte", [] { vx.ram[65535] += 1; }},
    {"RAM either side of a 1 KiB boundary", [] { vx.ram[1023] ^= 1, vx.ram[1024] ^= 2; }},
    {"RAM changed and changed back", [] { vx.ram[300] ^= 0xFF, vx.ram[300] ^= 0xFF; }},
    {"nothing again", [] {}},
    {"one colour", [] { vx.palette[vx.palette_bank * 4096 + 4095] ^= 0x8001; }},
    {"the other bank", [] { vx.palette_bank ^= 1; }},
    {"a colour in the bank not shown", [] { vx.palette[((vx.palette_bank ^ 1) & 1) * 4096 + 7] ^= 0x1234; }},
    {"back to the first bank", [] { vx.palette_bank ^= 1; }},
    {"one pixel", [] { vx.frame[224 * 320 - 1] ^= 0x00FF00FF; }},
    {"the whole picture", [] { for (uint32_t& p : vx.frame) p = 0xFF000000u | (p * 2654435761u); }},
    {"all of RAM", [] { for (size_t i = 0; i < sizeof vx.ram; ++i) vx.ram[i] = static_cast<uint8_t>(i * 7 + 3); }},
};

TEST(Fingerprint, LinesFollowEveryChange) {
    std::memset(vx.ram, 0, sizeof vx.ram);
    for (int i = 0; i < 8192; ++i) vx.palette[i] = static_cast<uint16_t>(i * 40503u);
    for (size_t i = 0; i < std::size(vx.frame); ++i) vx.frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2246822519u);
    vx.palette_bank = 0;
    uint64_t frame = 0;
    // Round two reapplies every change to the changed state. Its XORs undo round one's, and the
    // frame count runs on from 13 to 25.
    for (int round = 0; round < 2; ++round) {
        for (const Change& change : CHANGES) {
            SCOPED_TRACE(change.what);
            change.apply();
            ASSERT_EQ(frame_lines(frame), expected_lines(frame));
            ++frame;
        }
    }
}

// The vertical-blank line carries the same RAM and palette hashes, and
// sharing them with the frame lines must not let either go stale.
TEST(Fingerprint, VblankLineSharesTheHashes) {
    std::memset(vx.ram, 0x11, sizeof vx.ram);
    vx.palette_bank = 1;
    for (int step = 0; step < 4; ++step) {
        // Flips bytes 0, 20000, 40000 and 60000, all inside the 64 KiB RAM.
        vx.ram[step * 20000] ^= 0x80;
        std::FILE* f = std::tmpfile();
        fingerprint_vblank_line(f, static_cast<uint64_t>(step + 1));
        char text[160] = {};
        std::rewind(f);
        ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);
        std::fclose(f);
        char want[40];
        // Only the prefix up to "f=" is compared.
        std::snprintf(want, sizeof want, "V %d %08X %08X f=", step + 1, ram_reference(), palette_reference());
        EXPECT_EQ(std::string(text).substr(0, std::strlen(want)), want);
        // Asked right after the vertical-blank line, the frame lines must show the same changed
        // RAM.
        EXPECT_EQ(frame_lines(7), expected_lines(7));
    }
}

}  // namespace

// The title logo's cache: merging the two sprite captures, and reading back
// a file that may be damaged or absurd.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "ui/logo.h"

namespace {

namespace fs = std::filesystem;
constexpr int W = 320, H = 224;

// A file of the running test's own folder.
fs::path scratch(const char* name) { return test_scratch::test_dir() / name; }

TEST(Logo, MergeCropsToWhatWasDrawn) {
    std::vector<uint32_t> a(W * H, 0), b(W * H, 0);
    a[10 * W + 20] = 0x00112233;  // alpha 0 from the capture still counts as drawn
    a[12 * W + 25] = 0xFF445566;
    b[12 * W + 25] = 0xFF778899;  // the trigger sprite wins where it drew
    b[30 * W + 40] = 0xFFAABBCC;
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    ASSERT_EQ(logo_merge(a.data(), b.data(), out, w, h), 0);
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 21);
    ASSERT_EQ(out.size(), size_t(w) * h);
    EXPECT_EQ(out[0], 0xFF112233u);
    EXPECT_EQ(out[2 * w + 5], 0xFF778899u);
    EXPECT_EQ(out[20 * w + 20], 0xFFAABBCCu);
    EXPECT_EQ(out[1], 0u);  // transparent outside the sprites
}

TEST(Logo, MergeOfNothingIsNoLogo) {
    std::vector<uint32_t> a(W * H, 0), b(W * H, 0), out;
    int w = 0, h = 0;
    EXPECT_EQ(logo_merge(a.data(), b.data(), out, w, h), -1);
    // A logo filling the whole screen is kept whole.
    a.assign(W * H, 0xFF010203);
    ASSERT_EQ(logo_merge(a.data(), b.data(), out, w, h), 0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
}

TEST(Logo, FileRoundTrip) {
    const std::vector<uint32_t> pixels = {0xFF0000FF, 0x00000000, 0x80FF8000, 0xFFFFFFFF, 0xFF123456, 0x00000000};
    const fs::path path = scratch("round.png");
    ASSERT_EQ(logo_write_png(path.string().c_str(), pixels.data(), 3, 2), 0);
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_EQ(logo_read_png(path.string().c_str(), back, w, h), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, pixels);
}

// A PNG signature and header declaring a huge picture, with no data.
std::string huge_header(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    const uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R',
                            uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                            uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                            8, 6, 0, 0, 0, 0, 0, 0, 0};
    s.append(reinterpret_cast<const char*>(ihdr), sizeof ihdr);
    return s;
}

TEST(Logo, DamagedOrAbsurdFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a png", "hello, this is text"},
        {"cut short", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"absurd size", huge_header(60000, 60000)},
        {"larger than the screen", huge_header(321, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = scratch("bad.png");
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<uint32_t> pixels;
        int w = -1, h = -1;
        EXPECT_EQ(logo_read_png(path.string().c_str(), pixels, w, h), -1);
        EXPECT_TRUE(pixels.empty());
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_EQ(logo_read_png(scratch("missing.png").string().c_str(), pixels, w, h), -1);
}

}  // namespace

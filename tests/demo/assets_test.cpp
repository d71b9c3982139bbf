// The demo cartridge's asset tool: the two ADPCM codecs against the chip's
// rules, tile layouts as the video chip reads them, the shrink table, the
// colour words and the packing of the release files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "demo_assets.h"

namespace {

// Packs the codes two to a byte, with the even-indexed code in the high nibble: {7, 15, 0} gives
// 0x7F, 0x00. An odd count leaves the last low nibble zero.
std::vector<uint8_t> nibbles_to_bytes(const std::vector<int>& nibbles) {
    std::vector<uint8_t> out((nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles.size(); ++i)
        out[i / 2] |= static_cast<uint8_t>(i & 1 ? nibbles[i] : nibbles[i] << 4);
    return out;
}

// ---- decoders: known answers worked out by hand from the chip's rules

struct DecodeCase {
    const char* name;
    // The 4-bit codes in the order the decoder plays them.
    std::vector<int> nibbles;
    // The first decoded samples to check; the output is cut to this length before comparing.
    std::vector<int> expected;
};

TEST(DemoAdpcm, TypeADecoderFollowsTheChip) {
    const DecodeCase cases[] = {
        // Step 16 -> 37 -> 88: +30, +69, then -165, then +26 at step 209.
        {"up, up, down, small", {7, 7, 15, 0}, {480, 1584, -1056, -640}},
        // The step index cannot fall below 0: +2 twice.
        {"floor of the step table", {0, 0}, {32, 64}},
        // The 12-bit accumulator wraps: 1581 + 2186 = 3767 reads as -329.
        {"accumulator wraps", {7, 7, 7, 7, 7, 7}, {480, 1584, 4224, 10480, 25296, -5264}},
    };
    for (const auto& c : cases) {
        auto out = da_adpcma_decode(nibbles_to_bytes(c.nibbles));
        // Trimmed so that only the hand-worked samples are compared. The decoder's int16_t output
        // is widened on the next line to match the int table.
        out.resize(c.expected.size());
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected) << c.name;
    }
}

TEST(DemoAdpcm, TypeBDecoderFollowsTheChip) {
    const DecodeCase cases[] = {
        // Step 127 -> 303 -> 724 -> 644.
        {"up, up, small down", {7, 7, 8}, {238, 806, 716}},
        // The step never falls below 127: 127 * 57 / 64 is raised back.
        {"floor of the step", {0, 0, 0}, {15, 30, 45}},
        // The accumulator saturates instead of wrapping.
        {"saturation", {7, 7, 7, 7, 7, 7, 7, 7}, {238, 806, 2163, 5406, 13159, 31693, 32767, 32767}},
    };
    for (const auto& c : cases) {
        // Same check as the type A loop, run against the type B decoder's floor and saturation
        // rules.
        auto out = da_adpcmb_decode(nibbles_to_bytes(c.nibbles));
        out.resize(c.expected.size());
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected) << c.name;
    }
}

// ---- encoders: what the chip will play back is close to what was meant

double snr_db(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
    // Both sums run over want's length, so got must be at least that long; the caller resizes it
    // first.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        signal += double(want[i]) * want[i];
        double e = double(want[i]) - got[i];
        noise += e * e;
    }
    // Noise is floored at 1, so a perfect round trip still gives a finite figure: a signal energy
    // of 1e6 with no error gives 60 dB.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// One input signal, paired with the least signal-to-noise ratio its encode and decode must beat.
struct Signal {
    const char* name;
    std::vector<int16_t> pcm;
    double min_snr;  // dB; 4-bit ADPCM follows noise worst
};

// Each signal lasts a quarter of a second at the codec's rate; sample i is f(i / rate), so a rate
// of 8000 would give 2000 samples.
std::vector<Signal> signals(int rate) {
    auto make = [rate](auto f) {
        std::vector<int16_t> v(static_cast<size_t>(rate) / 4);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(f(double(i) / rate));
        return v;
    };
    // The noise lambda captures this seed by reference and advances it on every sample. The fixed
    // start makes the noise the same on every run.
    uint32_t seed = 99;
    return {
        {"sine 440 Hz, half scale", make([](double t) { return 16000 * std::sin(2 * std::numbers::pi * 440 * t); }),
         30},
        {"sine 2 kHz, quiet", make([](double t) { return 3000 * std::sin(2 * std::numbers::pi * 2000 * t); }), 18},
        // Near full scale, where a wrapping accumulator would flip sign.
        {"sine 100 Hz, full scale", make([](double t) { return 32700 * std::sin(2 * std::numbers::pi * 100 * t); }),
         40},
        {"decaying noise", make([&seed](double t) {
             seed = seed * 1103515245 + 12345;
             // Bits 16 and up, taken mod 40001 and shifted, give -20000 to 20000. The exp(-8t)
             // decay leaves e^-2, about 0.14 of that, at the end (t = 0.25).
             return ((seed >> 16) % 40001 - 20000.0) * std::exp(-t * 8);
         }),
         12},
    };
}

TEST(DemoAdpcm, EncodersRoundTrip) {
    struct Codec {
        const char* name;
        int rate;
        // The encoders take spans, so the vector<int16_t> signals pass straight in.
        std::vector<uint8_t> (*encode)(std::span<const int16_t>);
        std::vector<int16_t> (*decode)(std::span<const uint8_t>);
    };
    const Codec codecs[] = {
        {"ADPCM-A", DA_ADPCMA_RATE, da_adpcma_encode, da_adpcma_decode},
        {"ADPCM-B", DA_ADPCMB_RATE, da_adpcmb_encode, da_adpcmb_decode},
    };
    for (const auto& codec : codecs)
        for (const auto& s : signals(codec.rate)) {
            auto bytes = codec.encode(s.pcm);
            // One 4-bit code per sample, two per byte: 1001 samples need 501 bytes.
            ASSERT_EQ(bytes.size(), (s.pcm.size() + 1) / 2) << codec.name << ", " << s.name;
            auto back = codec.decode(bytes);
            // A byte decodes to two samples, so an odd-length input comes back one sample long; it
            // is trimmed before measuring.
            back.resize(s.pcm.size());
            EXPECT_GT(snr_db(s.pcm, back), s.min_snr) << codec.name << ", " << s.name;
        }
}

TEST(DemoAdpcm, SilenceStaysNearZero) {
    std::vector<int16_t> silence(4096, 0);
    // The bool chooses which codec's encode and decode pair handles the same 4096 zeros.
    for (auto decode_a : {true, false}) {
        auto back = decode_a ? da_adpcma_decode(da_adpcma_encode(silence)) : da_adpcmb_decode(da_adpcmb_encode(silence));
        int worst = 0;
        for (int16_t v : back) worst = std::max(worst, std::abs(int(v)));
        // A small idle wobble is allowed, but no sample may exceed 64 in magnitude.
        EXPECT_LE(worst, 64) << (decode_a ? "ADPCM-A" : "ADPCM-B");
    }
}

// ---- tile layouts

// A sprite tile row read the second way the video chip allows: bytes 0-3 of
// the row as a little-endian number hold columns 0-7 from the top nibble
// down, bytes 4-7 likewise columns 8-15.
int sprite_pixel_by_words(const uint8_t* tile, int x, int y) {
    // A row is 8 bytes, so row y starts at byte 8*y, and columns 8-15 take the second four bytes.
    const uint8_t* b = tile + 8 * y + (x < 8 ? 0 : 4);
    // Byte 3 is widened before the 24-bit shift, so a set top bit does not shift into an int's
    // sign.
    uint32_t word = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
    // Column 0 sits in bits 28-31. For (9, 2) the word starts at byte 20 and the shift is 24, so
    // the pixel is the low nibble of byte 23.
    return (word >> (28 - 4 * (x & 7))) & 15;
}

TEST(DemoTiles, SpritePixelsLandWhereTheChipReadsThem) {
    struct Case {
        int x, y, colour;
    };
    const Case cases[] = {{0, 0, 1}, {1, 0, 2}, {7, 3, 3}, {8, 5, 9}, {15, 15, 15}, {6, 9, 12}, {9, 2, 4}};
    for (const auto& c : cases) {
        uint8_t tile[128] = {};
        da_sprite_set(tile, c.x, c.y, c.colour);
        // All 256 pixels are read back, so a set that disturbs any other nibble fails. ASSERT
        // stops at the first stray pixel.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(sprite_pixel_by_words(tile, x, y), (x == c.x && y == c.y) ? c.colour : 0)
                    << "set (" << c.x << "," << c.y << "), read (" << x << "," << y << ")";
    }
}

TEST(DemoTiles, FixPixelsLandWhereTheChipReadsThem) {
    struct Case {
        int x, y, colour, byte;
        bool high;
    };
    // Each case names the byte and nibble that must take the colour. The cases fit byte 4*y + x/2
    // with odd x in the high nibble: (7, 2) gives byte 11, high.
    const Case cases[] = {{0, 0, 5, 0, false}, {1, 0, 6, 0, true}, {6, 7, 14, 31, false}, {7, 2, 3, 11, true}};
    for (const auto& c : cases) {
        uint8_t tile[32] = {};
        da_fix_set(tile, c.x, c.y, c.colour);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(tile[i], i == c.byte ? (c.high ? c.colour << 4 : c.colour) : 0)
                << "pixel (" << c.x << "," << c.y << ") byte " << i;
        // The getter must read back through the same layout the setter wrote.
        EXPECT_EQ(da_fix_get(tile, c.x, c.y), c.colour);
    }
}

TEST(DemoTiles, SettingAPixelKeepsItsNeighbour) {
    uint8_t sprite[128] = {}, fix[32] = {};
    // Columns 4 and 5 of a row share one byte, and so do fix columns 2 and 3 (byte 13 by the
    // layout above). The second write must not clear the first.
    da_sprite_set(sprite, 4, 1, 7);
    da_sprite_set(sprite, 5, 1, 9);  // the other nibble of the same byte
    EXPECT_EQ(da_sprite_get(sprite, 4, 1), 7);
    EXPECT_EQ(da_sprite_get(sprite, 5, 1), 9);
    da_fix_set(fix, 2, 3, 11);
    da_fix_set(fix, 3, 3, 4);
    EXPECT_EQ(da_fix_get(fix, 2, 3), 11);
    EXPECT_EQ(da_fix_get(fix, 3, 3), 4);
}

// ---- shrink table

TEST(DemoZoom, EachShrinkKeepsEvenlySpreadLines) {
    auto zoom = da_zoom_table();
    ASSERT_EQ(zoom.size(), DA_ZOOM_SIZE);
    for (int s : {0, 1, 15, 63, 127, 128, 200, 254, 255}) {
        int previous = -1;
        for (int v = 0; v <= s; ++v) {
            int line = zoom[s * 256 + v];  // slot << 4 | row is the line of the strip
            // Kept lines must strictly increase, so no source line shows twice.
            EXPECT_GT(line, previous) << "shrink " << s << " line " << v;
            // No kept line strays more than one step from its even share.
            EXPECT_LE(std::abs(line - v * 256.0 / (s + 1)), 1.0) << "shrink " << s << " line " << v;
            previous = line;
        }
        EXPECT_EQ(zoom[s * 256], 0) << "shrink " << s << " starts at the top";
        // Lines past the shrink hold 0xFF, the same past-the-end value the video fixture's own
        // table uses.
        for (int v = s + 1; v < 256; ++v) ASSERT_EQ(zoom[s * 256 + v], 0xFF) << "shrink " << s << " line " << v;
    }
}

// ---- colours

TEST(DemoColour, ChannelsGoToTheirNibblesAndLowBits) {
    struct Case {
        int r, g, b;
        uint16_t word;
    };
    // The cases fit value >> 3 as a 5-bit channel. Its top four bits go to a nibble (red 8-11,
    // green 4-7, blue 0-3) and its low bit to bit 14, 13 or 12. Blue 24 is 5-bit 3, giving nibble
    // 1 and bit 12: 0x1001. Bit 15 is never set.
    const Case cases[] = {
        {0, 0, 0, 0x0000},     {255, 255, 255, 0x7FFF}, {255, 0, 0, 0x4F00},
        {0, 255, 0, 0x20F0},   {0, 0, 255, 0x100F},     {8, 0, 0, 0x4000},  // 5-bit value 1: low bit only
        {0, 16, 0, 0x0010},    {0, 0, 24, 0x1001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(da_colour(c.r, c.g, c.b), c.word) << c.r << "," << c.g << "," << c.b;
}

// ---- the release files

TEST(DemoPack, ProgramsAreStoredLowByteFirst) {
    DemoAssets assets;
    assets.banks.assign(DA_PROGRAM_SIZE - 0x100000, 0);
    assets.banks[0] = 0xBA;
    assets.banks[1] = 0x50;
    // Each byte pair is swapped on packing, so 0x12, 0x34 is stored as 0x34, 0x12.
    const uint8_t game[] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t bios[] = {0x4E, 0x71};
    const uint8_t driver[] = {0xF3, 0xC3};
    DemoFiles files;
    std::string error;
    // Success is 0; on failure the result is -1 and error holds a message, as the next test
    // checks.
    ASSERT_EQ(da_pack(assets, game, bios, driver, files, error), 0) << error;
    EXPECT_EQ(files.program.size(), DA_PROGRAM_SIZE);
    EXPECT_EQ(files.program[0], 0x34);
    EXPECT_EQ(files.program[1], 0x12);
    EXPECT_EQ(files.program[2], 0x78);
    EXPECT_EQ(files.program[3], 0x56);
    EXPECT_EQ(files.program[0x100000], 0x50);  // the first bank, also swapped
    EXPECT_EQ(files.program[0x100001], 0xBA);
    EXPECT_EQ(files.bios.size(), DA_BIOS_SIZE);
    EXPECT_EQ(files.bios[0], 0x71);
    EXPECT_EQ(files.bios[1], 0x4E);
    // The Z80 is a byte machine: no swap.
    EXPECT_EQ(files.z80.size(), DA_Z80_SIZE);
    EXPECT_EQ(files.z80[0], 0xF3);
    EXPECT_EQ(files.z80[1], 0xC3);
}

TEST(DemoPack, RefusesProgramsThatDoNotFit) {
    DemoAssets assets;
    assets.banks.assign(DA_PROGRAM_SIZE - 0x100000, 0);
    // Each oversized input is just past its limit: the game by two bytes beyond the 0x100000 ahead
    // of the banks, the BIOS by two bytes, the driver by one. Every other input is 16 bytes, so
    // each case has one cause for refusal.
    std::vector<uint8_t> small(16), game_too_big(0x100002), bios_too_big(DA_BIOS_SIZE + 2),
        driver_too_big(DA_Z80_SIZE + 1);
    struct Case {
        const char* name;
        // References into the vectors above, which outlive the case table.
        const std::vector<uint8_t>& game;
        const std::vector<uint8_t>& bios;
        const std::vector<uint8_t>& driver;
    };
    const Case cases[] = {
        {"game", game_too_big, small, small},
        {"bios", small, bios_too_big, small},
        {"driver", small, small, driver_too_big},
    };
    for (const auto& c : cases) {
        DemoFiles files;
        std::string error;
        EXPECT_EQ(da_pack(assets, c.game, c.bios, c.driver, files, error), -1) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// The generated regions: samples where the driver's table says, glyphs in
// both fix fonts, and the sizes the loader expects.
class DemoBuilt : public ::testing::Test {
protected:
    // Builds the assets once and shares them across every test in the suite; the teardown frees
    // them.
    static void SetUpTestSuite() { assets = new DemoAssets(da_build_assets()); }
    static void TearDownTestSuite() {
        delete assets;
        assets = nullptr;
    }
    static DemoAssets* assets;
};
DemoAssets* DemoBuilt::assets = nullptr;

TEST_F(DemoBuilt, RegionsHaveTheReleaseSizes) {
    EXPECT_EQ(assets->fix.size(), DA_FIX_SIZE);
    EXPECT_EQ(assets->biosfix.size(), DA_BIOSFIX_SIZE);
    EXPECT_EQ(assets->tiles.size(), DA_TILES_SIZE);
    EXPECT_EQ(assets->zoom.size(), DA_ZOOM_SIZE);
    EXPECT_EQ(assets->adpcm.size(), DA_ADPCM_SIZE);
    EXPECT_EQ(assets->banks.size(), DA_PROGRAM_SIZE - 0x100000);
}

TEST_F(DemoBuilt, SamplesSitWhereTheDriverPlaysThem) {
    std::map<std::string, long> equ;
    std::istringstream text(assets->z80_layout);
    for (std::string line; std::getline(text, line);) {
        char name[64];
        long value;
        // Only lines of the form ".equ NAME, value" are kept, with the value read as hex. A later
        // duplicate name overwrites the earlier one.
        if (std::sscanf(line.c_str(), " .equ %63[A-Z_0-9], %lx", name, &value) == 2) equ[name] = value;
    }
    struct Sample {
        const char* name;
        bool type_b;
    };
    const Sample samples[] = {{"KICK", false}, {"SNARE", false}, {"HAT", false},
                              {"CLAP", false}, {"BOOM", false},  {"VOICE", true}};
    long previous_end = -1;
    for (const auto& s : samples) {
        std::string n = s.name;
        ASSERT_TRUE(equ.count("SMP_" + n + "_START") && equ.count("SMP_" + n + "_END")) << n;
        long start = equ["SMP_" + n + "_START"], end = equ["SMP_" + n + "_END"];
        // Starts must climb past the previous end, in the order listed, so no two samples share a
        // block.
        EXPECT_GT(start, previous_end) << n << " overlaps the sample before it";
        EXPECT_GE(end, start) << n;
        previous_end = end;
        // The chip plays from start << 8 to the end of block `end`.
        std::span<const uint8_t> data(&assets->adpcm[start << 8], static_cast<size_t>((end - start + 1) << 8));
        auto pcm = s.type_b ? da_adpcmb_decode(data) : da_adpcma_decode(data);
        int peak = 0;
        for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
        // A peak above 8000 means real sound sits where the driver plays; padding or a wrong
        // offset would decode near silence.
        EXPECT_GT(peak, 8000) << n << " is (nearly) silent where the driver plays it";
    }
}

TEST_F(DemoBuilt, EveryTextCharacterHasAGlyphInBothFonts) {
    // Every character from space (0x20) up to underscore (0x5F).
    const std::string printable = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
    for (char ch : printable) {
        ASSERT_NE(da_glyph(ch), nullptr) << ch;
        if (ch == ' ') continue;
        int ink_cart = 0, ink_board = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Each fix glyph is 32 bytes, indexed by character code.
                int c = da_fix_get(&assets->fix[ch * 32], x, y);
                // The cartridge font's face uses colours 1 to 7; higher colours such as its shadow
                // are left out. The board font draws its face in colour 1 only.
                ink_cart += c >= 1 && c <= 7;
                ink_board += da_fix_get(&assets->biosfix[ch * 32], x, y) == 1;
            }
        EXPECT_GT(ink_cart, 0) << ch;
        // Equal face counts in both fonts mean the two draw the same shape.
        EXPECT_EQ(ink_cart, ink_board) << "the two fonts draw " << ch << " differently";
    }
}

}  // namespace

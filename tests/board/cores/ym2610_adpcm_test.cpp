// ADPCM parts of our YM2610 core: generated sample streams decoded against
// the published decoding rules, levels, panning, addresses, end flags, key
// on and dump, and ADPCM-B's rate, repeat and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_test_util.h"
#include "scratch.h"

namespace {

using fake_ym::board;
using fake_ym::render;
using fake_ym::write;

// --- the published decoders -------------------------------------------

// ADPCM-A: 12-bit accumulator (wrapping), 49-entry step table.
std::vector<int32_t> decode_a(const uint8_t* data, size_t bytes, int* wraps = nullptr) {
    static const int steps[49] = {16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50,
                                  55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173,
                                  190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
                                  658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
    static const int adjust[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
    std::vector<int32_t> out;
    int acc = 0, index = 0;
    for (size_t i = 0; i < bytes * 2; ++i) {
        int n = (i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4;
        int d = (2 * (n & 7) + 1) * steps[index] / 8;
        acc += (n & 8) ? -d : d;
        if (wraps && (acc < -2048 || acc > 2047)) ++*wraps;
        acc = ((acc + 2048) & 4095) - 2048;
        index = std::clamp(index + adjust[n & 7], 0, 48);
        out.push_back(acc);
    }
    return out;
}

// ADPCM-B: 16-bit accumulator (saturating), step size scaled by the nibble.
// Nibbles from the given one on, from the given decoder state.
std::vector<int32_t> decode_b(const uint8_t* data, size_t bytes, size_t first = 0, int acc = 0,
                              int delta = 127) {
    static const int scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
    std::vector<int32_t> out;
    for (size_t i = first; i < bytes * 2; ++i) {
        int n = (i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4;
        int d = (2 * (n & 7) + 1) * delta / 8;
        acc = std::clamp(acc + ((n & 8) ? -d : d), -32768, 32767);
        delta = std::clamp(delta * scale[n & 7] / 64, 127, 24576);
        out.push_back(acc);
    }
    return out;
}

// ADPCM-A at full level (total and channel level at 0 dB): 7.5 times the
// 12-bit value, rounded down, the two lowest bits cleared.
int32_t a_full(int32_t v) { return static_cast<int32_t>(std::floor(v * 7.5)) & ~3; }

// Random bytes for a region of the ROM.
void fill(uint32_t at, size_t bytes, unsigned seed) {
    if (board.rom.size() < at + bytes) board.rom.resize(at + bytes);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < bytes; ++i) board.rom[at + i] = static_cast<uint8_t>(rng());
}

class YmAdpcm : public ::testing::Test {
protected:
    void SetUp() override {
        board.rom.assign(0x20000, 0);
        fake_ym::power_on();
    }
    // ADPCM-A channel c over 256-byte units start..end.
    static void a_channel(int c, uint16_t start, uint16_t end, uint8_t pan_level) {
        write(1, static_cast<uint8_t>(0x10 + c), start & 0xFF);
        write(1, static_cast<uint8_t>(0x18 + c), start >> 8);
        write(1, static_cast<uint8_t>(0x20 + c), end & 0xFF);
        write(1, static_cast<uint8_t>(0x28 + c), end >> 8);
        write(1, static_cast<uint8_t>(0x08 + c), pan_level);
    }
    static void b_channel(uint16_t start, uint16_t end, uint16_t delta_n, uint8_t level, uint8_t pan) {
        write(0, 0x12, start & 0xFF);
        write(0, 0x13, start >> 8);
        write(0, 0x14, end & 0xFF);
        write(0, 0x15, end >> 8);
        write(0, 0x19, delta_n & 0xFF);
        write(0, 0x1A, delta_n >> 8);
        write(0, 0x1B, level);
        write(0, 0x11, pan);
    }
};

// The ADPCM-A output holds each decoded value for three samples; find where
// the first one starts (0..2), or -1.
int a_phase(const std::vector<int32_t>& x, const std::vector<int32_t>& expected) {
    for (int p = 0; p < 3; ++p) {
        bool ok = true;
        for (size_t k = 0; k < expected.size() && ok; ++k)
            for (int j = 0; j < 3 && ok; ++j) ok = x[p + 3 * k + j] == expected[k];
        if (ok) return p;
    }
    return -1;
}

TEST_F(YmAdpcm, ChannelADecodesTheStream) {
    fill(0x200, 512, 1);
    a_channel(0, 2, 3, 0x80 | 31);
    write(1, 0x01, 63);
    write(1, 0x00, 0x01);
    auto x = render(1024 * 3 + 30, 0);
    int wraps = 0;
    auto ref = decode_a(&board.rom[0x200], 512, &wraps);
    EXPECT_GT(wraps, 0);  // the stream exercises the accumulator's wrap
    for (auto& v : ref) v = a_full(v);
    int p = a_phase(x, ref);
    ASSERT_GE(p, 0);
    // Silent afterwards, with exactly the two units read.
    for (size_t i = p + 3 * ref.size(); i < x.size(); ++i) EXPECT_EQ(x[i], 0) << i;
    EXPECT_EQ(board.rom_reads[0], 512u);
    EXPECT_EQ(board.rom_lowest[0], 0x200u);
    EXPECT_EQ(board.rom_highest[0], 0x3FFu);
    fake_ym::write_wav((test_scratch::test_dir() / "ym_adpcma.wav").string(), x, 2.0);
}

TEST_F(YmAdpcm, ChannelAAddressesAreWholeUnits) {
    // Units 0x0102..0x0103 are bytes 0x10200..0x103FF.
    fill(0x10200, 512, 2);
    a_channel(3, 0x0102, 0x0103, 0xC0 | 31);
    write(1, 0x01, 63);
    write(1, 0x00, 0x08);
    render(1024 * 3 + 30, 0);
    EXPECT_EQ(board.rom_lowest[0], 0x10200u);
    EXPECT_EQ(board.rom_highest[0], 0x103FFu);
    EXPECT_EQ(board.rom_reads[0], 512u);
}

struct LevelCase {
    int total, channel;
    double gain;  // 0.75 dB per step below 63 and 31
};

class YmAdpcmLevel : public YmAdpcm, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(YmAdpcmLevel, ScalesTheOutput) {
    const LevelCase& c = GetParam();
    fill(0x100, 256, 3);
    a_channel(1, 1, 1, static_cast<uint8_t>(0x80 | c.channel));
    write(1, 0x01, static_cast<uint8_t>(c.total));
    write(1, 0x00, 0x02);
    auto x = render(512 * 3, 0);
    auto ref = decode_a(&board.rom[0x100], 256);
    double got = 0, full = 0;
    for (int32_t v : x) got += std::abs(v);
    for (int32_t v : ref) full += 3.0 * std::abs(a_full(v));
    EXPECT_NEAR(got / full, c.gain, c.gain * 0.02 + 0.0005);
}

// The chip sums the two attenuations v = (31 - channel) + (63 - total) and
// scales by (15 - v mod 8) / 15 and a halving per eight units; from 63
// units on the channel is mute.
INSTANTIATE_TEST_SUITE_P(Levels, YmAdpcmLevel,
                         ::testing::Values(LevelCase{63, 31, 1.0}, LevelCase{63, 23, 0.5},
                                           LevelCase{55, 31, 0.5}, LevelCase{63, 30, 14.0 / 15},
                                           LevelCase{63, 0, 8.0 / 15 / 8},
                                           LevelCase{40, 10, 11.0 / 15 / 32},
                                           LevelCase{1, 31, 9.0 / 15 / 128}, LevelCase{0, 31, 0.0}));

TEST_F(YmAdpcm, DrumsSitAgainstFmAsOnTheChip) {
    // A full-level ADPCM-A value against a full-level FM carrier: the carrier's
    // 13-bit crest enters halved (4094 at most), the sample at 7.5 times its
    // 12-bit value, so a full-scale drum is 3.75 times a full FM voice.
    board.rom[0x100] = 0x77;  // two largest positive steps
    a_channel(0, 1, 1, 0x80 | 31);
    write(1, 0x01, 63);
    write(1, 0x00, 0x01);
    int32_t drum = 0;
    for (int32_t v : render(6, 0)) drum = std::max(drum, v);
    EXPECT_EQ(drum, a_full(decode_a(&board.rom[0x100], 1)[1]));
    fake_ym::power_on();
    ymt::sine(1, 1024, 7, ymt::Op{});
    int32_t crest = 0;
    for (int32_t v : render(64, 0)) crest = std::max(crest, v);
    EXPECT_GE(crest, 4080);
    EXPECT_LE(crest, 4094);
}

TEST_F(YmAdpcm, KeyOffHoldsTheValueToTheNextStep) {
    fill(0x100, 256, 4);
    a_channel(0, 1, 1, 0x80 | 31);
    write(1, 0x01, 63);
    write(1, 0x00, 0x01);
    auto ref = decode_a(&board.rom[0x100], 256);
    for (auto& v : ref) v = a_full(v);
    // Decoding steps fall on samples 2, 5, 8, ...: value k sounds on samples
    // 2 + 3k to 4 + 3k.
    auto x = render(30, 0);
    ASSERT_EQ(a_phase(x, std::vector<int32_t>(ref.begin(), ref.begin() + 9)), 2);
    // Keyed off after sample 30, the middle one of value 9's three: the value
    // lasts through sample 31, and from the step at 32 the channel is silent.
    x = render(1, 0);
    ASSERT_EQ(x[0], ref[9]);
    ASSERT_NE(ref[9], 0);
    write(1, 0x00, 0x80 | 0x01);
    x = render(10, 0);
    EXPECT_EQ(x[0], ref[9]);
    for (size_t i = 1; i < x.size(); ++i) EXPECT_EQ(x[i], 0) << i;
    EXPECT_EQ(ym_read(2), 0);  // a key-off raises no end flag
}

TEST_F(YmAdpcm, SixChannelsMixByPanning) {
    // All six keyed on together decode in step; each side hears its channels.
    const uint8_t pans[6] = {0x80, 0x40, 0xC0, 0x00, 0x80, 0xC0};
    std::vector<int32_t> refs[6];
    for (int c = 0; c < 6; ++c) {
        uint16_t unit = static_cast<uint16_t>(4 + c);
        fill(unit * 256u, 256, 10 + c);
        a_channel(c, unit, unit, pans[c] | 31);
        refs[c] = decode_a(&board.rom[unit * 256u], 256);
    }
    write(1, 0x01, 63);
    write(1, 0x00, 0x3F);
    int32_t out[3];
    std::vector<int32_t> left, right;
    for (int i = 0; i < 512 * 3 + 6; ++i) {
        fake_ym::sample(out);
        left.push_back(out[0]);
        right.push_back(out[1]);
    }
    std::vector<int32_t> want_l(512), want_r(512);
    for (int c = 0; c < 6; ++c)
        for (int k = 0; k < 512; ++k) {
            if (pans[c] & 0x80) want_l[k] += a_full(refs[c][k]);
            if (pans[c] & 0x40) want_r[k] += a_full(refs[c][k]);
        }
    // The sum clips only at the chip's 16-bit output.
    for (auto* w : {&want_l, &want_r})
        for (auto& v : *w) v = std::clamp(v, -32768, 32767);
    int p = a_phase(left, want_l);
    ASSERT_GE(p, 0);
    EXPECT_EQ(a_phase(right, want_r), p);
}

TEST_F(YmAdpcm, EndFlagsDumpAndMask) {
    for (int c = 0; c < 6; ++c) {
        fill(0x100u * (1 + c), 256, 20 + c);
        a_channel(c, static_cast<uint16_t>(1 + c), static_cast<uint16_t>(1 + c), 0xC0 | 31);
    }
    write(1, 0x01, 63);
    write(0, 0x1C, 0x04);  // channel 2's flag masked
    write(1, 0x00, 0x3F);
    render(100, 0);
    EXPECT_EQ(ym_read(2), 0);
    write(1, 0x00, 0x80 | 0x02);  // dump channel 1: it stops without a flag
    uint64_t per_channel = board.rom_reads[0] / 6;
    render(2000, 0);
    EXPECT_EQ(ym_read(2), 0x39);
    EXPECT_EQ(board.rom_reads[0], 5 * 256 + per_channel);
    // A mask bit clears its flag; without the mask the flag sets again.
    write(0, 0x1C, 0x05);
    EXPECT_EQ(ym_read(2), 0x38);
    write(0, 0x1C, 0x00);
    write(1, 0x00, 0x01);
    render(2000, 0);
    EXPECT_EQ(ym_read(2), 0x39);
}

TEST_F(YmAdpcm, KeyOnRestartsFromTheStart) {
    fill(0x100, 256, 5);
    a_channel(0, 1, 1, 0x80 | 31);
    write(1, 0x01, 63);
    write(1, 0x00, 0x01);
    auto first = render(300, 0);
    write(1, 0x00, 0x01);
    auto again = render(300, 0);
    auto ref = decode_a(&board.rom[0x100], 256);
    for (auto& v : ref) v = a_full(v);
    ref.resize(90);
    EXPECT_GE(a_phase(first, ref), 0);
    EXPECT_GE(a_phase(again, ref), 0);
}

// --- ADPCM-B -----------------------------------------------------------

TEST_F(YmAdpcm, ChannelBDecodesAndInterpolates) {
    // Half rate: a new value every second sample, with the midpoint between.
    fill(0x300, 256, 7);
    b_channel(3, 3, 0x8000, 255, 0x80);
    write(0, 0x10, 0x80);
    auto x = render(1100, 0);
    auto dec = decode_b(&board.rom[0x300], 256);
    std::vector<int32_t> ref = {0};
    ref.insert(ref.end(), dec.begin(), dec.end());
    auto scaled = [](double v) { return v * 255 / 512; };
    for (size_t k = 0; k < 511; ++k) {
        ASSERT_NEAR(x[2 * k + 1], scaled(ref[k]), 1.0) << k;
        if (k > 0) {
            ASSERT_NEAR(x[2 * k], scaled((ref[k - 1] + ref[k]) / 2.0), 1.5) << k;
        }
    }
    // The step that would take the end unit's last nibble passes the end
    // address: the channel stops there (sample 1023) without playing it, and
    // the value before it is heard only on its way in.
    ASSERT_EQ(ref.size(), 513u);
    EXPECT_NEAR(x[1021], scaled(dec[509]), 1.0);
    EXPECT_NEAR(x[1022], scaled((dec[509] + dec[510]) / 2.0), 1.5);
    for (size_t i = 1023; i < x.size(); ++i) EXPECT_EQ(x[i], 0) << i;
    EXPECT_EQ(ym_read(2), 0x80);
    EXPECT_EQ(board.rom_reads[1], 256u);
    fake_ym::write_wav((test_scratch::test_dir() / "ym_adpcmb.wav").string(), x, 1.0);
}

class YmAdpcmRate : public YmAdpcm, public ::testing::WithParamInterface<int> {};

TEST_P(YmAdpcmRate, DeltaNSetsTheNibbleRate) {
    // delta-N / 65536 nibbles per output sample.
    int delta_n = GetParam();
    b_channel(0, 0xFF, static_cast<uint16_t>(delta_n), 255, 0xC0);
    write(0, 0x10, 0x80);
    const int n = 20000;
    render(n, 0);
    int64_t nibbles = int64_t{n} * delta_n / 65536;
    EXPECT_EQ(static_cast<int64_t>(board.rom_reads[1]), (nibbles + 1) / 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, YmAdpcmRate, ::testing::Values(65535, 0x8000, 0x4000, 0x1234, 0x100));

TEST_F(YmAdpcm, ChannelBRepeatLoopsAndFlags) {
    fill(0x500, 256, 8);
    b_channel(5, 5, 0x8000, 200, 0xC0);
    write(0, 0x10, 0x90);
    auto x = render(1024 * 3, 1);
    EXPECT_EQ(board.rom_reads[1], 256u * 3);
    EXPECT_EQ(ym_read(2), 0x80);
    // The step at sample 1023 passes the end address: there the channel
    // starts over, clearing its decoder, and the nibble of that step (the end
    // unit's last) moves the cleared decoder. The next step reads the start
    // again: each pass is 512 steps, 1024 samples long.
    const uint8_t* rom = &board.rom[0x500];
    const uint8_t last = rom[255] & 15;
    int d = ((2 * (last & 7) + 1) * 127) / 8;
    int acc = (last & 8) ? -d : d;
    static const int scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
    int delta = std::max(127, 127 * scale[last & 7] / 64);
    auto scaled = [](double v) { return v * 200 / 512; };
    EXPECT_EQ(x[1023], 0);
    EXPECT_NEAR(x[1025], scaled(acc), 1.0);
    auto pass2 = decode_b(rom, 256, 0, acc, delta);
    for (size_t k = 0; k < 400; ++k) ASSERT_NEAR(x[1027 + 2 * k], scaled(pass2[k]), 1.0) << k;
}

TEST_F(YmAdpcm, ChannelBResetAndPanning) {
    fill(0x500, 256, 9);
    struct Case { uint8_t pan; bool left, right; } cases[] = {
        {0xC0, true, true}, {0x80, true, false}, {0x40, false, true}};
    for (const auto& c : cases) {
        fake_ym::power_on();
        b_channel(5, 5, 0x8000, 255, c.pan);
        write(0, 0x10, 0x80);
        auto l = render(200, 0);
        fake_ym::power_on();
        b_channel(5, 5, 0x8000, 255, c.pan);
        write(0, 0x10, 0x80);
        auto r = render(200, 1);
        auto loud = [](const std::vector<int32_t>& v) {
            return std::any_of(v.begin(), v.end(), [](int32_t s) { return s != 0; });
        };
        EXPECT_EQ(loud(l), c.left);
        EXPECT_EQ(loud(r), c.right);
    }
    // Reset stops playback at once, without an end flag.
    write(0, 0x10, 0x01);
    auto after = render(100, 0);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int32_t s) { return s == 0; }));
    EXPECT_EQ(ym_read(2), 0);
}

TEST_F(YmAdpcm, ChannelBFlagMask) {
    fill(0x500, 16, 9);
    b_channel(5, 5, 0xFFFF, 255, 0xC0);
    write(0, 0x1C, 0x80);
    write(0, 0x10, 0x80);
    render(600, 0);
    EXPECT_EQ(ym_read(2), 0);
    write(0, 0x1C, 0x00);
    write(0, 0x10, 0x80);
    render(600, 0);
    EXPECT_EQ(ym_read(2), 0x80);
    write(0, 0x1C, 0x80);
    EXPECT_EQ(ym_read(2), 0);
}

}  // namespace

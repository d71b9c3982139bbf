// SSG part of our YM2610 core: tone pitch, volume steps, the mixer, noise,
// the 16 envelope shapes and clocking the SSG on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_test_util.h"
#include "scratch.h"

namespace {

using fake_ym::render;
using fake_ym::write;

// Amplitude of one channel at envelope level 0..31: the chip's measured DAC
// curve, full scale 10922 (three channels fit 15 bits).
double amplitude(int level) {
    constexpr double MEASURED[32] = {
        0, 32, 78, 141, 178, 222, 262, 306, 369, 441, 509,
        585, 701, 836, 965, 1112, 1334, 1595, 1853, 2146, 2576, 3081,
        3576, 4135, 5000, 6006, 7005, 8119, 9853, 11848, 13848, 16383};
    return MEASURED[level] * 10922.0 / 16383.0;
}

int32_t ssg_sample() {
    int32_t out[3];
    fake_ym::sample(out);
    return out[2];
}

class YmSsg : public ::testing::Test {
protected:
    void SetUp() override { fake_ym::power_on(); }
    static void tone(int ch, int period) {
        write(0, static_cast<uint8_t>(ch * 2), static_cast<uint8_t>(period & 0xFF));
        write(0, static_cast<uint8_t>(ch * 2 + 1), static_cast<uint8_t>(period >> 8));
    }
};

class YmSsgPitch : public YmSsg, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(YmSsgPitch, ToneIs125kHzOverThePeriod) {
    auto [ch, period] = GetParam();
    tone(ch, period);
    write(0, 7, static_cast<uint8_t>(0x3F & ~(1 << ch)));  // this tone only
    write(0, static_cast<uint8_t>(8 + ch), 15);
    auto x = render(2 * 55555, 2);
    double expected = 125000.0 / period;
    EXPECT_NEAR(ymt::frequency(x), expected, expected * 0.001);
    if (period == 284) fake_ym::write_wav((test_scratch::test_dir() / "ym_ssg_tone.wav").string(), x);
}

INSTANTIATE_TEST_SUITE_P(Periods, YmSsgPitch,
                         ::testing::Values(std::pair{0, 50}, std::pair{1, 284}, std::pair{2, 1000},
                                           std::pair{0, 4095}, std::pair{1, 777}));

TEST_F(YmSsg, FixedVolumesFollowTheMeasuredCurve) {
    // Tone and noise off: the channel outputs its volume as a steady level.
    write(0, 7, 0x3F);
    int32_t level[16];
    for (int v = 0; v < 16; ++v) {
        write(0, 8, static_cast<uint8_t>(v));
        ssg_sample();
        level[v] = ssg_sample();
        EXPECT_NEAR(level[v], amplitude(v ? 2 * v + 1 : 0), 1.0) << v;
    }
    // The curve is not an even 3 dB per volume step: measured against one,
    // volume 2 is 1.6 dB and volume 10 0.5 dB louder.
    struct { int v; double above; } drift[] = {{2, 1.6}, {10, 0.5}, {15, 0.0}};
    for (const auto& d : drift) {
        double even = 3.0 * (15 - d.v);
        double got = -20 * std::log10(double(level[d.v]) / level[15]);
        EXPECT_NEAR(even - got, d.above, 0.1) << d.v;
    }
}

TEST_F(YmSsg, ChannelsAddUp) {
    write(0, 7, 0x3F);
    write(0, 8, 15);
    write(0, 9, 12);
    write(0, 10, 7);
    ssg_sample();
    EXPECT_NEAR(ssg_sample(), amplitude(31) + amplitude(25) + amplitude(15), 2.0);
}

TEST_F(YmSsg, MixerGatesToneAndNoise) {
    struct Case {
        uint8_t mixer;
        bool steady;  // no tone and no noise: the level itself
        bool tone;    // a square wave of the tone's period
    } cases[] = {{0x3F, true, false}, {0x3E, false, true}, {0x37, false, false}, {0x36, false, false}};
    for (const auto& c : cases) {
        fake_ym::power_on();
        tone(0, 100);  // 1250 Hz
        write(0, 6, 5);
        write(0, 7, c.mixer);
        write(0, 8, 15);
        auto x = render(20000, 2);
        auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        if (c.steady) {
            EXPECT_EQ(*lo, *hi) << int(c.mixer);
            continue;
        }
        EXPECT_EQ(*lo, 0) << int(c.mixer);
        EXPECT_NEAR(*hi, amplitude(31), 1) << int(c.mixer);
        double f = ymt::frequency(x);
        if (c.tone) {
            EXPECT_NEAR(f, 1250, 1.5) << int(c.mixer);
        } else {
            EXPECT_GT(std::abs(f - 1250), 50) << int(c.mixer);
        }
    }
}

TEST_F(YmSsg, NoiseShiftsEveryTwoPeriods) {
    // The noise register shifts once every 2 x NP SSG clocks; its output bit
    // changes on about half of the shifts.
    for (int np : {10, 31}) {
        fake_ym::power_on();
        write(0, 6, static_cast<uint8_t>(np));
        write(0, 7, 0x37);  // noise on channel A only
        write(0, 8, 15);
        const int n = 200000;
        auto x = render(n, 2);
        int changes = 0;
        double half = amplitude(31) / 2;
        for (size_t i = 1; i < x.size(); ++i) changes += (x[i - 1] < half) != (x[i] < half);
        double shifts = n * 4.5 / (2 * np);
        EXPECT_NEAR(changes, shifts / 2, shifts * 0.04) << np;
    }
}

// Envelope level at the middle of steps 4 and 28 of the first three cycles.
struct ShapeCase {
    int shape;
    int levels[6];
};

class YmSsgEnvelope : public YmSsg, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(YmSsgEnvelope, FollowsTheShape) {
    const ShapeCase& c = GetParam();
    const int period = 100;  // SSG clocks per envelope step
    write(0, 7, 0x3F);
    write(0, 8, 0x10);
    write(0, 11, period);
    write(0, 12, 0);
    write(0, 13, static_cast<uint8_t>(c.shape));
    const int steps[6] = {4, 28, 36, 60, 68, 92};
    long clock = 0;
    for (int i = 0; i < 6; ++i) {
        // A sample averages the next 4 or 5 clocks; start it well inside the step.
        long target = static_cast<long>(steps[i]) * period + 40;
        ym_ssg_clock(static_cast<int>(target - clock));
        int32_t out[3];
        ym_generate(out);
        clock = target + 5;
        EXPECT_NEAR(out[2], amplitude(c.levels[i]), 1.0) << "step " << steps[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, YmSsgEnvelope,
    ::testing::Values(ShapeCase{0, {27, 3, 0, 0, 0, 0}}, ShapeCase{1, {27, 3, 0, 0, 0, 0}},
                      ShapeCase{2, {27, 3, 0, 0, 0, 0}}, ShapeCase{3, {27, 3, 0, 0, 0, 0}},
                      ShapeCase{4, {4, 28, 0, 0, 0, 0}}, ShapeCase{5, {4, 28, 0, 0, 0, 0}},
                      ShapeCase{6, {4, 28, 0, 0, 0, 0}}, ShapeCase{7, {4, 28, 0, 0, 0, 0}},
                      ShapeCase{8, {27, 3, 27, 3, 27, 3}}, ShapeCase{9, {27, 3, 0, 0, 0, 0}},
                      ShapeCase{10, {27, 3, 4, 28, 27, 3}}, ShapeCase{11, {27, 3, 31, 31, 31, 31}},
                      ShapeCase{12, {4, 28, 4, 28, 4, 28}}, ShapeCase{13, {4, 28, 31, 31, 31, 31}},
                      ShapeCase{14, {4, 28, 27, 3, 4, 28}}, ShapeCase{15, {4, 28, 0, 0, 0, 0}}));

TEST_F(YmSsg, ShapeWriteRestartsTheEnvelope) {
    write(0, 7, 0x3F);
    write(0, 8, 0x10);
    write(0, 11, 100);
    write(0, 13, 0x0C);
    ym_ssg_clock(2000);  // step 20
    write(0, 13, 0x0C);
    ym_ssg_clock(440);
    int32_t out[3];
    ym_generate(out);
    EXPECT_NEAR(out[2], amplitude(4), 1.0);
}

TEST_F(YmSsg, ClockingAloneShiftsTheWaveform) {
    // A tone of 100 clocks per half-period: 100 extra clocks invert the
    // square, 200 bring it back; the FM side does not move.
    auto run = [](int extra) {
        fake_ym::power_on();
        tone(0, 100);
        write(0, 7, 0x3E);
        write(0, 8, 15);
        render(7, 2);
        ym_ssg_clock(extra);
        return render(1000, 2);
    };
    auto base = run(0), half = run(100), full = run(200), odd = run(37);
    int32_t top = static_cast<int32_t>(std::lround(amplitude(31)));
    for (size_t i = 0; i < base.size(); ++i) {
        ASSERT_EQ(full[i], base[i]) << i;
        ASSERT_NEAR(half[i], top - base[i], 1) << i;
    }
    EXPECT_NE(odd, base);
}

// While every channel is silent the tones, the noise and the envelope keep
// running: a stretch of silence with the channels at volume 0 must leave
// the SSG where the same stretch leaves it with one channel following an
// envelope held at level 0 (which is silent too, but clocked one by one).
// The tones and noise that follow must come out the same.
TEST_F(YmSsg, SilenceKeepsTheWaveformsRunning) {
  struct Setup {
    int periods[3];
    uint8_t noise;
  };
  const Setup setups[] = {{{1, 3, 7}, 1}, {{2, 5, 4}, 3}, {{4, 9, 130}, 31}};
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.periods[0]);
    std::vector<int32_t> after[2];
    for (int envelope_channel = 0; envelope_channel < 2; ++envelope_channel) {
      fake_ym::power_on();
      write(0, 11, 1);
      write(0, 12, 0);
      write(0, 13, 0x00);  // decay to 0 and hold
      render(20, 2);
      for (int ch = 0; ch < 3; ++ch) tone(ch, setup.periods[ch]);
      write(0, 6, setup.noise);
      write(0, 7, 0x00);  // every tone and noise
      if (envelope_channel) write(0, 10, 0x10);
      const std::vector<int32_t> silent = render(3001, 2);
      EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int32_t v) { return v == 0; }));
      write(0, 8, 15);
      write(0, 9, 12);
      write(0, 10, 9);
      after[envelope_channel] = render(3000, 2);
    }
    EXPECT_EQ(after[0], after[1]);
    EXPECT_TRUE(std::any_of(after[0].begin(), after[0].end(), [](int32_t v) { return v != 0; }));
  }
}

TEST_F(YmSsg, RegistersReadBack) {
    const uint8_t values[16] = {0x12, 0x0F, 0x34, 0x0A, 0x56, 0x0B, 0x1F, 0x38,
                                0x1F, 0x0C, 0x10, 0x78, 0x9A, 0x0E, 0, 0};
    for (int r = 0; r < 14; ++r) write(0, static_cast<uint8_t>(r), values[r]);
    for (int r = 0; r < 14; ++r) {
        ym_write(0, static_cast<uint8_t>(r));
        EXPECT_EQ(ym_read(1), values[r]) << r;
    }
}

}  // namespace

// FM part of our YM2610 core, measured on its output: pitch, envelope
// timing, key scaling, LFO, algorithms, channel 3's special mode, CSM and
// SSG-EG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_chip.h"
#include "board/cores/ym2610_test_util.h"
#include "scratch.h"

namespace {

using fake_ym::render;
using ymt::Op;

class Ym2610Fm : public ::testing::Test {
protected:
    void SetUp() override { fake_ym::power_on(); }
};

// ---------------------------------------------------------------- pitch

struct PitchCase {
    int ch, fnum, block, mul, dt;
    double detune;  // the datasheet's detune for this key code, in phase-step units
};

class Ym2610FmPitch : public Ym2610Fm, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Ym2610FmPitch, FollowsTheFrequencyFormula) {
    const PitchCase& c = GetParam();
    ymt::sine(c.ch, c.fnum, c.block, Op{.mul = c.mul, .dt = c.dt});
    auto x = render(2 * 55555, 0);
    // f = F-number x 2^(block-1) x fM / (144 x 2^20), with detune added to the
    // half-rate step and the multiple applied after it (0 halves).
    double step = c.fnum * std::ldexp(1.0, c.block) / 2 + c.detune;
    double mul = c.mul ? c.mul : 0.5;
    double expected = step * mul * ymt::FS / 1048576.0;
    EXPECT_NEAR(ymt::frequency(x), expected, expected * 0.001);
    if (c.fnum == 1084) fake_ym::write_wav((test_scratch::test_dir() / "ym_fm_sine.wav").string(), x, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, Ym2610FmPitch,
    ::testing::Values(PitchCase{1, 1084, 4, 1, 0, 0}, PitchCase{2, 644, 4, 1, 0, 0},
                      PitchCase{4, 1024, 2, 2, 0, 0}, PitchCase{5, 700, 3, 0, 0, 0},
                      PitchCase{1, 1500, 6, 3, 0, 0}, PitchCase{2, 2047, 5, 1, 0, 0},
                      PitchCase{4, 1380, 1, 15, 0, 0},
                      // key code 2: detune 3 adds 2, detune 7 takes 2 away
                      PitchCase{1, 1024, 0, 15, 3, 2}, PitchCase{1, 1024, 0, 15, 7, -2},
                      PitchCase{1, 1024, 0, 15, 2, 1},
                      // key code 29: detune 1 adds 8
                      PitchCase{5, 1400, 7, 1, 1, 8}));

TEST_F(Ym2610Fm, AbsentChannelsStaySilent) {
    // The plain YM2610 lacks OPNB channels 0 and 3: writes to them do nothing.
    for (int ch : {0, 3}) {
        ymt::sine(ch, 1000, 4, Op{});
        auto l = render(2000, 0), r = render(2000, 1);
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](int32_t v) { return v == 0; })) << ch;
        EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](int32_t v) { return v == 0; })) << ch;
    }
}

TEST_F(Ym2610Fm, PanningPicksTheSides) {
    struct Case { uint8_t reg; bool left, right; } cases[] = {
        {0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
    for (const auto& c : cases) {
        fake_ym::power_on();
        ymt::sine(4, 1000, 4, Op{});
        ymt::ch_write(4, 0xB4, c.reg);
        int32_t peak[2] = {0, 0}, out[3];
        for (int i = 0; i < 500; ++i) {
            fake_ym::sample(out);
            for (int k = 0; k < 2; ++k) peak[k] = std::max(peak[k], std::abs(out[k]));
        }
        EXPECT_EQ(peak[0] > 4000, c.left) << int(c.reg);
        EXPECT_EQ(peak[1] > 4000, c.right) << int(c.reg);
        EXPECT_EQ(peak[0] == 0, !c.left) << int(c.reg);
    }
}

// ------------------------------------------------------------- envelope

// A tone of fM/144/16 whose samples land on the sine's crest, so that each
// 16-sample window's peak reads the attenuation back. Its key code is 30.
constexpr int CREST_FNUM = 1024, CREST_BLOCK = 7, CREST_WINDOW = 16;

struct DecayCase {
    int dr;
    double samples;  // to fall by 512 units (48 dB), from the rate table
};

class Ym2610FmDecay : public Ym2610Fm, public ::testing::WithParamInterface<DecayCase> {};

TEST_P(Ym2610FmDecay, FallsAtTheTableRate) {
    // Rate = 2 x DR + key code / 8. Below rate 48 the envelope moves on every
    // 2^(11 - rate/4)-th envelope clock by an average of 4/8, 5/8, 6/8 or 7/8;
    // above it by 1, 1.25, 1.5 or 1.75 doubled every four rates, up to 8. The
    // envelope clock is a third of the sample rate.
    const DecayCase& c = GetParam();
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.dr = c.dr, .sl = 15});
    auto att = ymt::attenuation(render(static_cast<int>(c.samples * 1.5) + 2000, 0), CREST_WINDOW);
    int a = ymt::first_window(att, 64, true), b = ymt::first_window(att, 576, true);
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a);
    double measured = (b - a) * CREST_WINDOW;
    EXPECT_NEAR(measured, c.samples, c.samples * 0.03 + 2 * CREST_WINDOW);
}

INSTANTIATE_TEST_SUITE_P(Rates, Ym2610FmDecay,
                         ::testing::Values(DecayCase{14, 28087}, DecayCase{18, 7022},
                                           DecayCase{22, 1755}, DecayCase{24, 878},
                                           DecayCase{26, 439}, DecayCase{28, 219},
                                           DecayCase{30, 192}));

TEST_F(Ym2610Fm, SustainLevelStopsTheDecay) {
    // SL 4 is 12 dB (128 units); the decay rate is fast and the sustain rate 0.
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.dr = 28, .sr = 0, .sl = 4});
    auto att = ymt::attenuation(render(8000, 0), CREST_WINDOW);
    EXPECT_NEAR(att.back(), 128, 8);
    EXPECT_NEAR(att[att.size() / 2], 128, 8);
}

TEST_F(Ym2610Fm, ReleaseFollowsKeyOff) {
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.rr = 6});
    auto on = ymt::attenuation(render(2000, 0), CREST_WINDOW);
    EXPECT_LT(on.back(), 2);
    ymt::key(1, 0);
    // Release rate = 4 x RR + 2 + key code / 8 = 29: every 16th envelope clock,
    // 5/8 on average, so 512 units take 512 / (5/8) x 16 x 3 samples.
    auto att = ymt::attenuation(render(60000, 0), CREST_WINDOW);
    int a = ymt::first_window(att, 64, true), b = ymt::first_window(att, 576, true);
    ASSERT_GT(b, a);
    EXPECT_NEAR((b - a) * CREST_WINDOW, 39322, 39322 * 0.03);
}

struct AttackCase {
    int ar;
    double halving;  // samples per halving of the attenuation
};

class Ym2610FmAttack : public Ym2610Fm, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(Ym2610FmAttack, CurveHalvesTheAttenuationAtASteadyPace) {
    // The attack adds (~att x step) / 16: the attenuation shrinks by about the
    // same fraction on each move, so a halving takes about 16 ln 2 / average
    // step moves. The rounding of each move towards minus infinity makes the
    // later, smaller halvings a little quicker (a linear ramp would halve the
    // time of each).
    const AttackCase& c = GetParam();
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.ar = c.ar});
    auto att = ymt::attenuation(render(static_cast<int>(c.halving * 12), 0), CREST_WINDOW);
    int t[4];
    const double levels[4] = {512, 256, 128, 64};
    for (int i = 0; i < 4; ++i) {
        t[i] = ymt::first_window(att, levels[i], false);
        ASSERT_GE(t[i], 0) << levels[i];
    }
    EXPECT_NEAR((t[1] - t[0]) * CREST_WINDOW, c.halving, c.halving * 0.1);
    for (int i = 1; i < 3; ++i) {
        double ratio = double(t[i + 1] - t[i]) / (t[i] - t[i - 1]);
        EXPECT_GT(ratio, 0.75) << i;
        EXPECT_LT(ratio, 1.0) << i;
    }
    EXPECT_LT(att.back(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, Ym2610FmAttack,
                         ::testing::Values(AttackCase{8, 4867}, AttackCase{10, 2434},
                                           AttackCase{12, 1217}));

TEST_F(Ym2610Fm, TopAttackRateIsImmediate) {
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.ar = 31});
    auto att = ymt::attenuation(render(CREST_WINDOW, 0), CREST_WINDOW);
    EXPECT_LT(att[0], 1);
}

struct KeyScaleCase {
    int fnum, block, mul, window, ks;
    double samples;  // for 512 units at DR 16
};

class Ym2610FmKeyScale : public Ym2610Fm, public ::testing::WithParamInterface<KeyScaleCase> {};

TEST_P(Ym2610FmKeyScale, RaisesTheRateByKeyCode) {
    // The rate gains key code >> (3 - KS).
    const KeyScaleCase& c = GetParam();
    ymt::sine(1, c.fnum, c.block, Op{.dr = 16, .sl = 15, .ks = c.ks, .mul = c.mul});
    auto att = ymt::attenuation(render(static_cast<int>(c.samples * 1.5) + 2000, 0), c.window);
    int a = ymt::first_window(att, 64, true), b = ymt::first_window(att, 576, true);
    ASSERT_GT(b, a);
    EXPECT_NEAR((b - a) * c.window, c.samples, c.samples * 0.03 + 2 * c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, Ym2610FmKeyScale,
    ::testing::Values(KeyScaleCase{1024, 7, 1, 16, 0, 14043},   // key code 30: rate 35
                      KeyScaleCase{1024, 7, 1, 16, 1, 7022},    // rate 39
                      KeyScaleCase{1024, 7, 1, 16, 2, 1755},    // rate 47
                      KeyScaleCase{1024, 7, 1, 16, 3, 192},     // rate 62
                      KeyScaleCase{1024, 3, 8, 32, 0, 19661},   // key code 14: rate 33
                      KeyScaleCase{1024, 3, 8, 32, 3, 2048}));  // rate 46

// ------------------------------------------------------------------ LFO

struct TremoloCase {
    int ams;
    double depth_db;
};

class Ym2610FmTremolo : public Ym2610Fm, public ::testing::WithParamInterface<TremoloCase> {};

TEST_P(Ym2610FmTremolo, DepthFollowsAms) {
    const TremoloCase& c = GetParam();
    // LFO on, 9.86 Hz: 44 samples per step, so that some windows lie wholly
    // at the triangle's top and some at its bottom (reached at sample 2817).
    fake_ym::write(0, 0x22, 0x08 | 5);
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.am = 1});
    ymt::ch_write(1, 0xB4, static_cast<uint8_t>(0xC0 | (c.ams << 4)));
    auto att = ymt::attenuation(render(768 * 4, 0), CREST_WINDOW);
    auto [lo, hi] = std::minmax_element(att.begin(), att.end());
    EXPECT_NEAR((*hi - *lo) * 0.09375, c.depth_db, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Depths, Ym2610FmTremolo,
                         ::testing::Values(TremoloCase{0, 0}, TremoloCase{1, 1.4},
                                           TremoloCase{2, 5.9}, TremoloCase{3, 11.8}));

TEST_F(Ym2610Fm, TremoloSkipsOperatorsWithoutAm) {
    fake_ym::write(0, 0x22, 0x08 | 7);
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.am = 0});
    ymt::ch_write(1, 0xB4, 0xF0);
    auto att = ymt::attenuation(render(768 * 2, 0), CREST_WINDOW);
    auto [lo, hi] = std::minmax_element(att.begin(), att.end());
    EXPECT_LT(*hi - *lo, 0.5);
}

class Ym2610FmLfoRate : public Ym2610Fm, public ::testing::WithParamInterface<std::pair<int, double>> {};

TEST_P(Ym2610FmLfoRate, CyclesAtTheChipsFrequency) {
    auto [rate, hz] = GetParam();
    fake_ym::write(0, 0x22, static_cast<uint8_t>(0x08 | rate));
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.am = 1});
    ymt::ch_write(1, 0xB4, 0xF0);
    int cycles = 3;
    auto x = render(static_cast<int>(ymt::FS / hz * cycles) + 1000, 0);
    auto att = ymt::attenuation(x, CREST_WINDOW);
    std::vector<int32_t> a(att.begin(), att.end());
    double f = ymt::frequency(a) / CREST_WINDOW;
    EXPECT_NEAR(f, hz, hz * 0.001);
}

// A step every divider - 1 samples, 128 steps a cycle: faster than the
// datasheet's 3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1 and 72.2 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, Ym2610FmLfoRate,
                         ::testing::Values(std::pair{0, 4.019}, std::pair{1, 5.637}, std::pair{2, 6.113},
                                           std::pair{3, 6.478}, std::pair{4, 7.000}, std::pair{5, 9.864},
                                           std::pair{6, 54.25}, std::pair{7, 86.81}));

class Ym2610FmVibrato : public Ym2610Fm, public ::testing::WithParamInterface<std::pair<int, double>> {};

TEST_P(Ym2610FmVibrato, SwingFollowsPms) {
    auto [pms, cents] = GetParam();
    fake_ym::write(0, 0x22, 0x08 | 0);  // 3.98 Hz
    ymt::sine(1, 1000, 3, Op{.mul = 4});
    ymt::ch_write(1, 0xB4, static_cast<uint8_t>(0xC0 | pms));
    auto x = render(15000, 0);
    // The pitch over stretches of about four periods, across one LFO cycle.
    double lo = 1e9, hi = 0;
    for (size_t from = 0; from + 260 < x.size(); from += 130) {
        double f = ymt::frequency(x, from, from + 260);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    double swing = 1200 * std::log2(hi / lo) / 2;
    EXPECT_NEAR(swing, cents, cents * 0.1 + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Depths, Ym2610FmVibrato,
                         ::testing::Values(std::pair{0, 0.0}, std::pair{4, 14.0}, std::pair{5, 20.0},
                                           std::pair{6, 40.0}, std::pair{7, 80.0}));

// The samples after a register sequence at which the LFO's first, second and
// tenth steps land. The sub-counter below the step runs from 0 to the
// divider, and on the sample after that the step moves on and the
// sub-counter starts again at 2: the first step comes divider + 1 samples
// after the LFO is switched on, each later one divider - 1 samples after the
// one before (the tenth at 10 x divider - 8). Switched off, the LFO holds the
// counter at 0, so switching it on again starts over.
TEST_F(Ym2610Fm, LfoStepsLandOnTheChipsSamples) {
    struct Case {
        const char* name;
        int rate;
        int off_after;  // samples run before the LFO is switched off and on again (0: not)
        int first, second, tenth;
    } cases[] = {
        {"rate 0", 0, 0, 110, 218, 1082},
        {"rate 7", 7, 0, 7, 12, 52},
        {"rate 0, off and on again", 0, 300, 110, 218, 1082},
        {"rate 7, off and on again", 7, 30, 7, 12, 52},
    };
    for (const Case& c : cases) {
        fake_ym::power_on();
        const uint8_t on = static_cast<uint8_t>(0x08 | c.rate);
        fake_ym::write(0, 0x22, on);
        if (c.off_after) {
            render(c.off_after, 0);
            ASSERT_NE(ym::chip.lfo_step, 0) << c.name;
            fake_ym::write(0, 0x22, static_cast<uint8_t>(c.rate));
            render(50, 0);
            EXPECT_EQ(ym::chip.lfo_step, 0) << c.name;
            EXPECT_EQ(ym::chip.lfo_am, 126) << c.name;
            fake_ym::write(0, 0x22, on);
        }
        std::vector<int> steps;  // the sample (counted from 1) of each step
        for (int n = 1; steps.size() < 10 && n <= 2000; ++n) {
            const uint8_t before = ym::chip.lfo_step;
            render(1, 0);
            if (ym::chip.lfo_step != before) {
                EXPECT_EQ(ym::chip.lfo_step, (before + 1) & 127) << c.name;
                steps.push_back(n);
            }
        }
        ASSERT_EQ(steps.size(), 10u) << c.name;
        EXPECT_EQ(steps[0], c.first) << c.name;
        EXPECT_EQ(steps[1], c.second) << c.name;
        EXPECT_EQ(steps[9], c.tenth) << c.name;
    }
}

TEST_F(Ym2610Fm, LfoRateLoweredBelowTheSubCounterStepsAtOnce) {
    // The sub-counter never runs past the divider, whatever the order of
    // the writes: past the new divider it steps on the next sample.
    fake_ym::write(0, 0x22, 0x08 | 0);
    render(100, 0);
    ASSERT_EQ(ym::chip.lfo_step, 0);
    fake_ym::write(0, 0x22, 0x08 | 7);
    render(1, 0);
    EXPECT_EQ(ym::chip.lfo_step, 1);
    EXPECT_EQ(ym::chip.lfo_count, 2u);
    render(5, 0);
    EXPECT_EQ(ym::chip.lfo_step, 2);
}

TEST_F(Ym2610Fm, LfoOffLeavesPitchAndLevelSteady) {
    fake_ym::write(0, 0x22, 0x07);  // rate set, LFO off
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.am = 1});
    ymt::ch_write(1, 0xB4, 0xF7);
    auto att = ymt::attenuation(render(3000, 0), CREST_WINDOW);
    auto [lo, hi] = std::minmax_element(att.begin(), att.end());
    EXPECT_LT(*hi - *lo, 0.5);
}

// ------------------------------------------------------------ algorithms

// Carriers and modulation links (modulator, modulated) of each algorithm,
// operators counted S1 = 1 .. S4 = 4.
struct AlgorithmCase {
    int alg;
    int carriers;  // bit s-1 for Ss
    std::vector<std::pair<int, int>> edges;
};

class Ym2610FmAlgorithm : public Ym2610Fm, public ::testing::WithParamInterface<AlgorithmCase> {
protected:
    // Channel 1 with the operators in the mask at full level, the others silent.
    std::vector<int32_t> play(int alg, int loud) {
        fake_ym::power_on();
        ymt::quiet_channel(1, alg);
        for (int s = 0; s < 4; ++s)
            if (loud & (1 << s)) ymt::op_setup(1, s, Op{.tl = 0, .mul = s + 1});
        ymt::set_freq(1, 600, 4);
        ymt::key(1, 15);
        return render(400, 0);
    }
    // Operator k and everything it feeds, as a mask.
    static int downstream(const AlgorithmCase& c, int k) {
        int mask = 1 << (k - 1);
        for (const auto& [m, t] : c.edges)
            if (m == k) mask |= downstream(c, t);
        return mask;
    }
};

TEST_P(Ym2610FmAlgorithm, ConnectsItsOperators) {
    const AlgorithmCase& c = GetParam();
    for (int s = 0; s < 4; ++s) {
        auto x = play(c.alg, 1 << s);
        bool sounds = std::any_of(x.begin(), x.end(), [](int32_t v) { return std::abs(v) > 1000; });
        EXPECT_EQ(sounds, (c.carriers >> s) & 1) << "S" << s + 1;
    }
    // With operator k and its path to the output sounding, adding a silent
    // modulator m changes the output exactly when m feeds one of them.
    for (int k = 1; k <= 4; ++k) {
        int loud = downstream(c, k);
        auto base = play(c.alg, loud);
        for (int m = 1; m <= 4; ++m) {
            if ((loud >> (m - 1)) & 1 || (c.carriers >> (m - 1)) & 1) continue;
            bool feeds = std::any_of(c.edges.begin(), c.edges.end(), [&](const auto& e) {
                return e.first == m && ((loud >> (e.second - 1)) & 1);
            });
            EXPECT_EQ(play(c.alg, loud | (1 << (m - 1))) != base, feeds) << "S" << m << " into S" << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, Ym2610FmAlgorithm,
    ::testing::Values(AlgorithmCase{0, 0b1000, {{1, 2}, {2, 3}, {3, 4}}},
                      AlgorithmCase{1, 0b1000, {{1, 3}, {2, 3}, {3, 4}}},
                      AlgorithmCase{2, 0b1000, {{1, 4}, {2, 3}, {3, 4}}},
                      AlgorithmCase{3, 0b1000, {{1, 2}, {2, 4}, {3, 4}}},
                      AlgorithmCase{4, 0b1010, {{1, 2}, {3, 4}}},
                      AlgorithmCase{5, 0b1110, {{1, 2}, {1, 3}, {1, 4}}},
                      AlgorithmCase{6, 0b1110, {{1, 2}}}, AlgorithmCase{7, 0b1111, {}}));

TEST_F(Ym2610Fm, FeedbackAddsHarmonicsStepByStep) {
    // S1 alone: with feedback 0 a pure sine; more feedback moves more energy
    // away from the fundamental.
    double last = -1;
    for (int fb = 0; fb < 8; ++fb) {
        fake_ym::power_on();
        ymt::quiet_channel(1, 7, fb);
        ymt::op_setup(1, 0, Op{.tl = 0});
        ymt::set_freq(1, 1024, 6);  // 32 samples per period
        ymt::key(1, 1);
        auto x = render(32 * 64, 0);
        double re = 0, im = 0, total = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            double a = 2 * std::numbers::pi * static_cast<double>(i) / 32.0;
            re += x[i] * std::cos(a);
            im += x[i] * std::sin(a);
            total += double(x[i]) * x[i];
        }
        double fundamental = 2 * (re * re + im * im) / static_cast<double>(x.size());
        double rest = 1 - fundamental / total;
        if (fb == 0) {
            EXPECT_LT(rest, 0.001);
        }
        EXPECT_GT(rest, last) << fb;
        last = rest;
    }
    EXPECT_GT(last, 0.3);
}

// ------------------------------------------------ channel 3 and CSM

class Ym2610FmSpecial : public Ym2610Fm, public ::testing::WithParamInterface<int> {};

TEST_P(Ym2610FmSpecial, EachOperatorHasItsOwnFrequency) {
    struct { int slot; } c{GetParam()};  // 0..3 = S1..S4
    fake_ym::write(0, 0x27, 0x40);
    ymt::quiet_channel(2);
    ymt::op_setup(2, c.slot, Op{.tl = 0});
    const int fnums[4] = {500, 700, 900, 1100};
    const uint8_t lo[4] = {0xA9, 0xAA, 0xA8, 0xA2}, hi[4] = {0xAD, 0xAE, 0xAC, 0xA6};
    for (int s = 0; s < 4; ++s) {
        fake_ym::write(0, hi[s], static_cast<uint8_t>((4 << 3) | (fnums[s] >> 8)));
        fake_ym::write(0, lo[s], static_cast<uint8_t>(fnums[s] & 0xFF));
    }
    ymt::key(2, 15);
    double expected = fnums[c.slot] * 16.0 / 2 * ymt::FS / 1048576.0;
    EXPECT_NEAR(ymt::frequency(render(55555, 0)), expected, expected * 0.001);

    // Back in normal mode every operator plays the channel's own frequency.
    fake_ym::write(0, 0x27, 0x00);
    double normal = 1100 * 16.0 / 2 * ymt::FS / 1048576.0;
    EXPECT_NEAR(ymt::frequency(render(55555, 0)), normal, normal * 0.001);
}

INSTANTIATE_TEST_SUITE_P(Slots, Ym2610FmSpecial, ::testing::Values(0, 1, 2, 3));

TEST_F(Ym2610Fm, CsmKeysChannel3OnTimerAOverflow) {
    struct Case { uint8_t mode; bool keyed; } cases[] = {
        {0x81, true},   // CSM, timer A loaded
        {0x41, false},  // special frequencies only
        {0x01, false},  // normal mode
    };
    for (const auto& c : cases) {
        fake_ym::power_on();
        ymt::quiet_channel(2);
        ymt::op_setup(2, 3, Op{.tl = 0, .rr = 0});
        ymt::set_freq(2, 1000, 4);
        fake_ym::write(0, 0x24, 0xFF);
        fake_ym::write(0, 0x25, 0x00);  // NA = 1020: 4 x 144 clocks = 4 samples
        fake_ym::write(0, 0x27, c.mode);
        auto x = render(400, 0);
        ASSERT_FALSE(fake_ym::board.expiries[0].empty());
        int first = -1;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != 0) {
                first = static_cast<int>(i);
                break;
            }
        if (!c.keyed) {
            EXPECT_EQ(first, -1) << int(c.mode);
            continue;
        }
        // Sample n is generated at clock 144 (n + 1): the overflow at clock 576
        // keys the operators on just before sample 3.
        EXPECT_EQ(fake_ym::board.expiries[0][0], 576);
        EXPECT_EQ(first, 3);
    }
}

TEST_F(Ym2610Fm, CsmKeyOnReleasesAfterOneSample) {
    // With a fast release, a CSM key-on alone fades; a register key-on holds.
    for (bool held : {false, true}) {
        fake_ym::power_on();
        ymt::quiet_channel(2);
        ymt::op_setup(2, 3, Op{.tl = 0, .rr = 15});
        ymt::set_freq(2, 1000, 4);
        if (held) ymt::key(2, 8);
        fake_ym::write(0, 0x24, 0xFF);
        fake_ym::write(0, 0x27, 0x80);
        ym_timer_expired(0);  // the board reports an overflow
        render(4000, 0);
        auto x = render(2000, 0);
        int32_t peak = 0;
        for (int32_t v : x) peak = std::max(peak, std::abs(v));
        if (held) {
            EXPECT_GT(peak, 4000);
        } else {
            EXPECT_EQ(peak, 0);
        }
    }
}

// -------------------------------------------------------------- SSG-EG

struct SsgEgCase {
    int shape;
    double first, second;  // attenuation a quarter into cycles 1 and 2 (or held)
};

class Ym2610FmSsgEg : public Ym2610Fm, public ::testing::WithParamInterface<SsgEgCase> {};

TEST_P(Ym2610FmSsgEg, ShapesTheEnvelope) {
    // DR 18 at key code 30 is rate 39; SSG-EG moves four times as fast and a
    // cycle ends at 512 units: 512 / (4 x 7/8) x 4 x 3 = 1755 samples.
    const SsgEgCase& c = GetParam();
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.dr = 18, .sr = 18, .ssg = c.shape});
    auto att = ymt::attenuation(render(5000, 0), CREST_WINDOW);
    const double cycle = 1755.0 / CREST_WINDOW;
    auto at = [&](double cycles) { return att[static_cast<size_t>(cycles * cycle)]; };
    EXPECT_NEAR(at(0.25), c.first, 24);
    EXPECT_NEAR(at(1.25), c.second, 24);
    // A third cycle repeats the first, unless the shape holds.
    EXPECT_NEAR(at(2.25), (c.shape & 1) ? c.second : c.first, 24);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Ym2610FmSsgEg,
    ::testing::Values(SsgEgCase{8, 128, 128}, SsgEgCase{9, 128, 1023}, SsgEgCase{10, 128, 384},
                      SsgEgCase{11, 128, 0}, SsgEgCase{12, 384, 384}, SsgEgCase{13, 384, 0},
                      SsgEgCase{14, 384, 128}, SsgEgCase{15, 384, 1023}));

// ------------------------------------------------- the chip's own details

// A sine from S4 at 16 samples per period: the phase steps 64 of 1024 per
// sample (F-number 1024, block 7).
double crest_sine(int k) { return 4094.0 * std::sin(std::numbers::pi * (2.0 * 64 * k + 1) / 1024); }

TEST_F(Ym2610Fm, PhaseMovesBeforeTheOperatorReadsIt) {
    // Keyed on before sample 0, the operator already sounds phase 64 there: a
    // voice is not one sample late. A carrier's 13-bit magnitude enters the
    // output halved (4094 at the crest).
    ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{});
    auto x = render(32, 0);
    // (The chip's log-sine and exponent tables stay within 0.5 % of a sine.)
    for (int k = 0; k < 32; ++k) EXPECT_NEAR(x[k], crest_sine(k + 1), std::abs(crest_sine(k + 1)) * 0.005 + 2) << k;
}

TEST_F(Ym2610Fm, CarriersAddWithoutClippingUntilTheOutput) {
    // Algorithm 7 with four equal carriers: the channel reaches four times a
    // carrier, which the old per-channel clip at 8191 cut off. Three such
    // channels exceed 16 bits and clip at the chip's output only.
    struct Case { int channels; int32_t peak; } cases[] = {{1, 4 * 4084}, {2, 8 * 4084}, {3, 32767}};
    for (const auto& c : cases) {
        fake_ym::power_on();
        for (int i = 0; i < c.channels; ++i) {
            int ch = ymt::FM_CHANNELS[i];
            ymt::quiet_channel(ch, 7);
            for (int s = 0; s < 4; ++s) ymt::op_setup(ch, s, Op{.tl = 0});
            ymt::set_freq(ch, CREST_FNUM, CREST_BLOCK);
            ymt::key(ch, 15);
        }
        auto x = render(64, 0);
        auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        EXPECT_NEAR(*hi, c.peak, 8) << c.channels;
        if (c.channels == 3) {
            EXPECT_EQ(*hi, 32767);
            EXPECT_EQ(*lo, -32768);
        }
    }
}

TEST_F(Ym2610Fm, TremoloStartsAtFullDepthAndFalls) {
    // AMS 3: the LFO's 126 units are 11.8 dB. The triangle starts at its full
    // depth and falls; with the LFO switched off it rests there, so an
    // AM-enabled operator stays 11.8 dB down.
    struct Case { uint8_t lfo; bool falls; } cases[] = {{0x08 | 7, true}, {0x07, false}};
    for (const auto& c : cases) {
        fake_ym::power_on();
        fake_ym::write(0, 0x22, c.lfo);
        ymt::sine(1, CREST_FNUM, CREST_BLOCK, Op{.am = 1});
        ymt::ch_write(1, 0xB4, 0xF0);
        auto att = ymt::attenuation(render(CREST_WINDOW * 24, 0), CREST_WINDOW);
        // (A window's loudest sample is its last: the first window's is two
        // LFO steps in, at samples 7 and 12.)
        EXPECT_NEAR(att[0], c.falls ? 122 : 126, 2) << int(c.lfo);
        if (c.falls) {
            // A step every 5 samples from then on, 2 units per step: window
            // 10 ends on sample 176, 34 steps (68 units) in.
            EXPECT_LT(att[4], att[0] - 15);
            EXPECT_NEAR(att[10], 126 - 68, 2);
        } else {
            EXPECT_NEAR(att.back(), 126, 3);
        }
    }
}

struct PmCase {
    int pms, fnum;
    int offset[8];  // added to the F-number in halves at LFO levels 0..7
};

class Ym2610FmPmTable : public Ym2610Fm, public ::testing::WithParamInterface<PmCase> {};

TEST_P(Ym2610FmPmTable, OffsetsComeFromTheUpperFNumberBits) {
    // The chip's vibrato table: the offset depends on PMS, the LFO's level and
    // the F-number's upper seven bits only. The phase step at block 2 and
    // multiple 1 is the F-number in halves plus the offset.
    const PmCase& c = GetParam();
    fake_ym::write(0, 0x22, 0x08 | 7);
    ymt::sine(1, c.fnum, 2, Op{});
    ymt::ch_write(1, 0xB4, static_cast<uint8_t>(0xC0 | c.pms));
    int seen = 0;
    for (int i = 0; i < 6 * 128 && seen != 0x1FF; ++i) {
        render(1, 0);
        int pm = ym::chip.lfo_pm;
        int32_t step = static_cast<int32_t>(ym::chip.ch[1].op[3].inc);
        int32_t want = 2 * c.fnum + (pm < 0 ? -c.offset[-pm] : c.offset[pm]);
        EXPECT_EQ(step, want) << "level " << pm;
        seen |= 1 << (pm + 1 < 0 ? 0 : pm + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ym2610FmPmTable,
    ::testing::Values(
        // F-number bit 10 alone at the deepest setting, and PMS 5 and 4.
        PmCase{7, 0x400, {0, 0, 32, 48, 64, 64, 80, 96}},
        PmCase{5, 0x400, {0, 0, 8, 12, 16, 16, 20, 24}},
        PmCase{4, 0x400, {0, 0, 4, 8, 8, 8, 12, 16}},
        // Several upper bits: each shifted copy is rounded down as a whole.
        PmCase{7, 0x5F0, {0, 0, 47, 70, 95, 95, 118, 142}},
        // The smallest depths leave low F-numbers alone.
        PmCase{1, 0x0F0, {0, 0, 0, 0, 0, 0, 0, 0}},
        PmCase{2, 0x1F0, {0, 0, 0, 1, 1, 1, 3, 3}}));

TEST_F(Ym2610Fm, RepeatingSsgEgRestartsLikeAKeyOn) {
    // Shape 8 (and 12, its inverted twin) starts each cycle over as a key-on
    // does, the operator's phase included: the samples after each restart
    // repeat those after the key-on. The tone (F-number 1000) does not divide
    // the cycle evenly, so a running phase would not line up.
    for (int shape : {8}) {
        fake_ym::power_on();
        ymt::sine(1, 1000, CREST_BLOCK, Op{.dr = 20, .sr = 20, .ssg = shape});
        auto x = render(4000, 0);
        const int32_t first[4] = {x[0], x[1], x[2], x[3]};
        int restarts = 0;
        for (size_t r = 64; r + 4 < x.size(); ++r) {
            // A restart follows the quiet end of a cycle (48 dB down).
            bool quiet = true;
            for (size_t k = r - 8; k < r && quiet; ++k) quiet = std::abs(x[k]) < 64;
            if (!quiet || std::abs(x[r]) < 64) continue;
            ++restarts;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[r + k], first[k], std::abs(first[k]) * 0.05 + 8) << shape << " " << r;
            r += 64;
        }
        EXPECT_GE(restarts, 2);
    }
}

// The pitch of channel ch, in F-number units at block 4 (one unit is
// FS / 2^17 Hz at multiple 1).
double fnum_of(int ch) {
    auto x = fake_ym::render(6000, 0);
    (void)ch;
    return ymt::frequency(x) * 1048576.0 / ymt::FS / 8.0;
}

TEST_F(Ym2610Fm, FNumberLatchBelongsToItsRegisterGroup) {
    // The high byte waits in a latch until the low byte of the same group
    // takes it: one latch per part, channel 3's special registers their own.
    // A low byte without a fresh high byte keeps the channel's high bits.
    auto setup = [](int ch) {
        fake_ym::power_on();
        ymt::quiet_channel(ch);
        ymt::op_setup(ch, 3, Op{.tl = 0});
        ymt::key(ch, 8);
    };
    const uint8_t high = (4 << 3) | 3;  // block 4, F-number 0x3xx

    // Paired in order: the channel takes both bytes.
    setup(1);
    fake_ym::write(0, 0xA5, high);
    fake_ym::write(0, 0xA1, 0x20);
    EXPECT_NEAR(fnum_of(1), 0x320, 0x320 * 0.003);

    // A low byte to another channel finds the latch emptied by channel 1's:
    // channel 2 keeps its own high bits instead of taking 0x3xx.
    setup(2);
    fake_ym::write(0, 0xA6, (4 << 3) | 1);
    fake_ym::write(0, 0xA2, 0x00);  // channel 2: block 4, 0x100
    fake_ym::write(0, 0xA5, high);
    fake_ym::write(0, 0xA1, 0x20);  // channel 1 takes the latch
    fake_ym::write(0, 0xA2, 0x80);  // low byte alone: block 4, 0x180
    EXPECT_NEAR(fnum_of(2), 0x180, 0x180 * 0.003);

    // Part 1's low byte does not take part 0's latch.
    setup(4);
    fake_ym::write(1, 0xA5, (4 << 3) | 2);
    fake_ym::write(1, 0xA1, 0x00);  // channel 4: block 4, 0x200
    fake_ym::write(0, 0xA6, high);  // part 0's latch armed
    fake_ym::write(1, 0xA1, 0x40);  // channel 4 keeps block 4, 0x2xx
    EXPECT_NEAR(fnum_of(4), 0x240, 0x240 * 0.003);

    // The special registers' latch is separate from the channels'.
    setup(1);
    fake_ym::write(0, 0xA5, (4 << 3) | 2);
    fake_ym::write(0, 0xAD, high);  // channel 3's S1 high byte
    fake_ym::write(0, 0xA1, 0x10);  // channel 1 takes its own latch
    EXPECT_NEAR(fnum_of(1), 0x210, 0x210 * 0.003);
}

}  // namespace

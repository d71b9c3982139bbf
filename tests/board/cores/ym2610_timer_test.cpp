// Timers, status, interrupt and busy flag of our YM2610 core, its reset,
// and saving and restoring the whole chip.
#include <gtest/gtest.h>

#include <random>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_test_util.h"

namespace {

using fake_ym::board;
using fake_ym::render;
using fake_ym::write;

class YmTimer : public ::testing::Test {
protected:
    void SetUp() override { fake_ym::power_on(); }
};

struct PeriodCase {
    int timer;
    int value;       // NA (10 bits) or NB
    int64_t clocks;  // between overflows
};

class YmTimerPeriod : public YmTimer, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(YmTimerPeriod, OverflowsAtTheChipsPeriod) {
    // Timer A: 144 x (1024 - NA) clocks; timer B: 144 x 16 x (256 - NB).
    const PeriodCase& c = GetParam();
    if (c.timer == 0) {
        write(0, 0x24, static_cast<uint8_t>(c.value >> 2));
        write(0, 0x25, static_cast<uint8_t>(c.value & 3));
        write(0, 0x27, 0x01);
    } else {
        write(0, 0x26, static_cast<uint8_t>(c.value));
        write(0, 0x27, 0x02);
    }
    fake_ym::advance(c.clocks * 3 + 10);
    const auto& e = board.expiries[c.timer];
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], c.clocks);
    EXPECT_EQ(e[1] - e[0], c.clocks);
    EXPECT_EQ(e[2] - e[1], c.clocks);
    EXPECT_TRUE(board.expiries[1 - c.timer].empty());
}

INSTANTIATE_TEST_SUITE_P(Values, YmTimerPeriod,
                         ::testing::Values(PeriodCase{0, 0, 147456}, PeriodCase{0, 1, 147312},
                                           PeriodCase{0, 0x201, 73584}, PeriodCase{0, 1023, 144},
                                           PeriodCase{1, 0, 589824}, PeriodCase{1, 200, 129024},
                                           PeriodCase{1, 255, 2304}));

TEST_F(YmTimer, NewValueTakesEffectAtTheNextLoad) {
    write(0, 0x26, 255);
    write(0, 0x27, 0x02);
    write(0, 0x26, 254);  // while running: the current count goes on
    fake_ym::advance(2304 + 4608 + 1);
    ASSERT_EQ(board.expiries[1].size(), 2u);
    EXPECT_EQ(board.expiries[1][0], 2304);
    EXPECT_EQ(board.expiries[1][1], 2304 + 4608);
}

TEST_F(YmTimer, ClearingTheLoadBitStopsTheTimer) {
    write(0, 0x26, 255);
    write(0, 0x27, 0x02);
    fake_ym::advance(1000);
    write(0, 0x27, 0x00);
    EXPECT_EQ(board.timer[1], -1);
    fake_ym::advance(10000);
    EXPECT_TRUE(board.expiries[1].empty());
    // Loading again starts a full period from now.
    write(0, 0x27, 0x02);
    EXPECT_EQ(board.timer[1], board.now + 2304);
}

struct FlagCase {
    uint8_t mode;    // written to 0x27 with both timers loaded
    uint8_t status;  // timer flags after both overflowed
};

class YmTimerFlags : public YmTimer, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(YmTimerFlags, EnableBitsGateFlagsAndInterrupt) {
    const FlagCase& c = GetParam();
    write(0, 0x24, 0xFF);
    write(0, 0x25, 0x03);
    write(0, 0x26, 0xFF);
    write(0, 0x27, static_cast<uint8_t>(c.mode | 0x03));
    fake_ym::advance(5000);
    EXPECT_EQ(ym_read(0) & 3, c.status);
    EXPECT_EQ(board.irq, c.status ? 1 : 0);
    // Both timers keep running whether or not they flag.
    EXPECT_GE(board.expiries[0].size(), 30u);
    EXPECT_GE(board.expiries[1].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, YmTimerFlags,
                         ::testing::Values(FlagCase{0x00, 0}, FlagCase{0x04, 1}, FlagCase{0x08, 2},
                                           FlagCase{0x0C, 3}));

TEST_F(YmTimer, ResetBitsClearFlagsAndReleaseTheInterrupt) {
    write(0, 0x24, 0xFF);
    write(0, 0x25, 0x03);
    write(0, 0x26, 0xFF);
    write(0, 0x27, 0x0F);
    fake_ym::advance(2400);
    ASSERT_EQ(ym_read(0) & 3, 3);
    ASSERT_EQ(board.irq, 1);
    write(0, 0x27, 0x0F | 0x10);  // reset A only
    EXPECT_EQ(ym_read(0) & 3, 2);
    EXPECT_EQ(board.irq, 1);
    write(0, 0x27, 0x0F | 0x20);  // reset B
    EXPECT_EQ(ym_read(0) & 3, 0);
    EXPECT_EQ(board.irq, 0);
    // The reset bits are strobes: the next overflow flags again.
    fake_ym::advance(144);
    EXPECT_EQ(ym_read(0) & 3, 1);
    EXPECT_EQ(board.irq, 1);
    // The line is only driven on changes.
    int calls = board.irq_calls;
    fake_ym::advance(144 * 4);
    EXPECT_EQ(board.irq_calls, calls);
}

TEST_F(YmTimer, DataWritesRaiseBusy) {
    struct Case { int part; uint8_t addr; int64_t clocks; } cases[] = {
        {0, 0x40, 83},  // FM operator register
        {1, 0x9E, 83},
        {0, 0xA4, 47},  // FM channel register
        {1, 0xB4, 47},
        {0, 0x08, 47},  // SSG
        {0, 0x1B, 47},  // ADPCM-B
        {1, 0x08, 47},  // ADPCM-A
    };
    for (const auto& c : cases) {
        fake_ym::advance(1000);
        ym_write(c.part * 2, c.addr);
        EXPECT_FALSE(ym_read(0) & 0x80) << "address writes leave it idle";
        ym_write(c.part * 2 + 1, 0);
        EXPECT_TRUE(ym_read(0) & 0x80) << int(c.addr);
        fake_ym::advance(c.clocks - 1);
        EXPECT_TRUE(ym_read(0) & 0x80) << int(c.addr);
        fake_ym::advance(1);
        EXPECT_FALSE(ym_read(0) & 0x80) << int(c.addr);
    }
}

TEST_F(YmTimer, ResetSilencesAndStops) {
    // Everything playing, timers running and flagged, then a reset.
    ymt::sine(1, 1000, 4, ymt::Op{});
    write(0, 7, 0x3E);
    write(0, 8, 15);
    write(0, 0x26, 0xFF);
    write(0, 0x27, 0x0A);
    fake_ym::advance(3000);
    ASSERT_EQ(board.irq, 1);
    ym_reset();
    EXPECT_EQ(board.irq, 0);
    EXPECT_EQ(board.timer[0], -1);
    EXPECT_EQ(board.timer[1], -1);
    EXPECT_EQ(ym_read(0) & 0x7F, 0);
    EXPECT_EQ(ym_read(2), 0);
    int32_t out[3];
    for (int i = 0; i < 100; ++i) {
        fake_ym::sample(out);
        ASSERT_EQ(out[0], 0);
        ASSERT_EQ(out[1], 0);
        ASSERT_EQ(out[2], 0);
    }
}

// ---------------------------------------------------------- saved state

// Every part busy: FM with LFO, SSG-EG and CSM, SSG tone, noise and envelope,
// ADPCM-A and ADPCM-B from a random ROM, both timers.
void busy_chip() {
    board.rom.resize(0x40000);
    std::mt19937 rng(42);
    for (auto& b : board.rom) b = static_cast<uint8_t>(rng());
    fake_ym::power_on();
    write(0, 0x22, 0x0B);
    for (int ch : ymt::FM_CHANNELS) {
        ymt::quiet_channel(ch, ch & 7, 5);
        for (int s = 0; s < 4; ++s)
            ymt::op_setup(ch, s, ymt::Op{.tl = 10 + 8 * s, .ar = 20 + s, .dr = 10, .sr = 4, .sl = 6,
                                         .rr = 5, .ks = s, .mul = s + 1, .dt = s, .am = s & 1,
                                         .ssg = ch == 4 && s == 3 ? 0x0A : 0});
        ymt::ch_write(ch, 0xB4, 0xC0 | 0x35);
        ymt::set_freq(ch, 600 + 100 * ch, 4);
        ymt::key(ch, 15);
    }
    write(0, 0x24, 0xF0);
    write(0, 0x26, 0xF0);
    write(0, 0x27, 0x8F);
    for (int r = 0; r < 6; ++r) write(0, static_cast<uint8_t>(r), static_cast<uint8_t>(60 + 30 * r));
    write(0, 6, 9);
    write(0, 7, 0x30);
    write(0, 8, 15);
    write(0, 9, 0x10);
    write(0, 10, 11);
    write(0, 11, 40);
    write(0, 13, 0x0E);
    for (int c = 0; c < 6; ++c) {
        write(1, static_cast<uint8_t>(0x10 + c), static_cast<uint8_t>(c * 8));
        write(1, static_cast<uint8_t>(0x20 + c), static_cast<uint8_t>(c * 8 + 7));
        write(1, static_cast<uint8_t>(0x08 + c), static_cast<uint8_t>(0xC0 | (20 + c)));
    }
    write(1, 0x01, 60);
    write(1, 0x00, 0x3F);
    write(0, 0x12, 0x00);
    write(0, 0x13, 0x02);
    write(0, 0x14, 0x40);
    write(0, 0x15, 0x02);
    write(0, 0x19, 0x34);
    write(0, 0x1A, 0x92);
    write(0, 0x1B, 0xC0);
    write(0, 0x11, 0xC0);
    write(0, 0x10, 0x90);
}

std::vector<int32_t> run(int n) {
    std::vector<int32_t> v;
    int32_t out[3];
    for (int i = 0; i < n; ++i) {
        fake_ym::sample(out);
        v.insert(v.end(), out, out + 3);
    }
    return v;
}

TEST_F(YmTimer, SaveLoadContinuesIdentically) {
    busy_chip();
    run(3000);
    std::vector<uint8_t> saved(ym_state_size());
    ym_state_save(saved.data());
    fake_ym::Board board_then = board;
    auto expected = run(20000);
    uint8_t status_then = ym_read(0) & 0x7F;

    // Disturb the chip thoroughly, then restore it and the board.
    busy_chip();
    write(0, 0x28, 0x01);
    write(1, 0x00, 0x80 | 0x3F);
    run(777);
    ym_state_load(saved.data());
    board = board_then;
    auto got = run(20000);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "sample " << i / 3;
    EXPECT_EQ(ym_read(0) & 0x7F, status_then);

    // The stream has a fixed size and saving twice gives the same bytes.
    std::vector<uint8_t> a(ym_state_size()), b(ym_state_size());
    ym_state_save(a.data());
    ym_state_save(b.data());
    EXPECT_EQ(a, b);
    // Sanity: the scenario actually exercises every part.
    bool sounds[3] = {false, false, false};
    for (size_t i = 0; i < got.size(); ++i) sounds[i % 3] |= got[i] != 0;
    EXPECT_TRUE(sounds[0] && sounds[1] && sounds[2]);
    EXPECT_GT(board.rom_reads[0], 0u);
    EXPECT_GT(board.rom_reads[1], 0u);
}

}  // namespace

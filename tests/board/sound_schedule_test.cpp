// The sound board's scheduling of samples and YM2610 timers, its mix and its
// ring, against a stand-in YM2610 that records what the board asks of it.
// This program defines every ym_* function itself, so the real chip is not
// linked in.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/cores/ym2610.h"
#include "board/state.h"
#include "sound_support.h"

using namespace sound_fixture;

namespace {

struct Event {
    char kind;  // G generate, T timer expired, W write, C SSG clocks, R reset, L state load
    int arg;
    int64_t ym_time;
    int64_t z80_time;
    bool operator==(const Event&) const = default;
};

std::vector<Event> events;
std::function<void(int32_t out[3], uint64_t n)> generator;
std::function<void(int port, uint8_t value)> on_write;
int32_t reload[2] = {-1, -1};
uint64_t generated;
uint8_t chip_state[16];

void record(char kind, int arg) { events.push_back({kind, arg, s.ym_time, s.z80_time}); }

std::vector<Event> of_kind(const std::string& kinds) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (kinds.find(e.kind) != std::string::npos) out.push_back(e);
    return out;
}

}  // namespace

void ym_core_init() {}
void ym_reset() { record('R', 0); }
uint8_t ym_read(int) { return 0; }
void ym_write(int port, uint8_t data) {
    record('W', port << 8 | data);
    if (on_write) on_write(port, data);
}
void ym_generate(int32_t out[3]) {
    record('G', 0);
    out[0] = out[1] = out[2] = 0;
    if (generator) generator(out, generated);
    ++generated;
}
void ym_ssg_clock(int n) { record('C', n); }
void ym_timer_expired(int t) {
    record('T', t);
    if (reload[t] >= 0) vx_ym_timer(t, reload[t]);
}
size_t ym_state_size() { return sizeof chip_state; }
void ym_state_save(uint8_t* out) { std::memcpy(out, chip_state, sizeof chip_state); }
void ym_state_load(const uint8_t* in) {
    std::memcpy(chip_state, in, sizeof chip_state);
    record('L', 0);
}

namespace {

class SoundSchedule : public ::testing::Test {
protected:
    void SetUp() override { start("ymloop"); }
    void TearDown() override {
        generator = nullptr;
        on_write = nullptr;
        reload[0] = reload[1] = -1;
    }
    void start(const std::string& program) {
        ASSERT_TRUE(load_z80(program, 0x8000));
        power_on();
        events.clear();
        generated = 0;
    }
};

TEST_F(SoundSchedule, SamplesFollowTheirTicks) {
    vx_sound_until(24000000);  // two seconds
    const std::vector<Event> samples = of_kind("G");
    ASSERT_GT(samples.size(), 100000u);
    EXPECT_EQ(samples[0].ym_time, 439);
    int64_t in_second_second = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const Event& e = samples[i];
        // Produced in the Z80 clock cycle whose end passes the sample's tick.
        ASSERT_LE(e.ym_time, e.z80_time) << i;
        ASSERT_GT(e.ym_time, e.z80_time - 6) << i;
        if (i > 0) {
            const int64_t gap = e.ym_time - samples[i - 1].ym_time;
            ASSERT_TRUE(gap == 432 || gap == 433) << i << ": " << gap;
        }
        if (e.ym_time > 24000000 && e.ym_time <= 48000000) ++in_second_second;
    }
    EXPECT_EQ(in_second_second, 55555);
    EXPECT_EQ(s.sample_index, samples.size());
}

TEST_F(SoundSchedule, MixesToSixteenBitsWithClipping) {
    struct Case {
        int32_t l, r, ssg;
        int16_t left, right;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {1000, -1000, 0, 980, -980},
        {-1001, 1001, 0, -980, 980},      // truncated toward zero, not floored
        {0, 0, 1000, 840, 840},           // the SSG goes to both sides
        {0, 0, -1001, -840, -840},
        {-1001, 1001, -1001, -1821, 140},
        {32768, -32768, 0, 32112, -32112},
        {30000, -30000, 10000, 32767, -21000},
        {-40000, 40000, 0, -32768, 32767},
        {100000, -100000, 0, 32767, -32768},
        {-5000, 5000, 5000, -700, 9100},
    };
    for (const Case& c : cases) {
        start("ymloop");
        generator = [&](int32_t out[3], uint64_t) {
            out[0] = c.l;
            out[1] = c.r;
            out[2] = c.ssg;
        };
        vx_sound_until(1000);
        int16_t frame[2];
        ASSERT_EQ(vx_audio_read(frame, 1), 1u);
        EXPECT_EQ(frame[0], c.left) << c.l << "," << c.r << "," << c.ssg;
        EXPECT_EQ(frame[1], c.right) << c.l << "," << c.r << "," << c.ssg;
    }
}

TEST_F(SoundSchedule, AudioOffStillRunsTheChip) {
    vx_audio_enabled = 0;
    vx_sound_until(202752);
    const size_t produced = of_kind("G").size();
    EXPECT_GT(produced, 900u);
    EXPECT_EQ(s.sample_index, produced);
    EXPECT_EQ(s.ring_write, 0u);
    int16_t frame[2];
    EXPECT_EQ(vx_audio_read(frame, 1), 0u);
    vx_audio_enabled = 1;
    vx_sound_until(2 * 202752);
    EXPECT_EQ(s.ring_write, s.sample_index - produced);
}

// Runs until exactly n samples have been produced since power-on.
void run_to_sample(uint64_t n) {
    while (s.sample_index < n) vx_sound_only_advance(100);  // < 1 sample a step
}

TEST_F(SoundSchedule, FullRingDropsTheOldestFrames) {
    generator = [](int32_t out[3], uint64_t n) {
        out[0] = static_cast<int32_t>(n % 30000);
        out[1] = static_cast<int32_t>(n / 30000);
    };
    // Reference: every frame, drained as it comes.
    std::vector<int16_t> all;
    while (s.sample_index < 65540) {
        vx_sound_only_advance(100000);
        const std::vector<int16_t> part = drain();
        all.insert(all.end(), part.begin(), part.end());
    }

    // The ring holds 65,536 frames; the write that would overflow it drops
    // the oldest two, leaving the newest 65,535.
    struct Case {
        uint64_t produced, kept;
    } cases[] = {{65535, 65535}, {65536, 65536}, {65537, 65535}, {65538, 65536}, {65539, 65535}};
    for (const Case& c : cases) {
        start("ymloop");
        run_to_sample(c.produced);
        ASSERT_EQ(s.sample_index, c.produced);
        const std::vector<int16_t> kept = drain();
        ASSERT_EQ(kept.size(), 2 * c.kept) << c.produced;
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin() + 2 * (c.produced - c.kept)))
            << c.produced;
    }

    // Partial reads continue where the last one stopped.
    start("ymloop");
    run_to_sample(10);
    int16_t a[2 * 3], b[2 * 3];
    ASSERT_EQ(vx_audio_read(a, 3), 3u);
    ASSERT_EQ(vx_audio_read(b, 3), 3u);
    EXPECT_TRUE(std::equal(a, a + 6, all.begin()));
    EXPECT_TRUE(std::equal(b, b + 6, all.begin() + 6));
}

TEST_F(SoundSchedule, EarlyTimersExpireAheadOfTheZ80) {
    // Timers due within 12 ticks of the next Z80 cycle are expired before it,
    // at their own tick, the earlier first and timer A on a tie.
    struct Case {
        int32_t a, b;                 // durations in chip clocks
        std::vector<Event> expected;  // T events
    } cases[] = {
        {100, 100, {{'T', 0, 300, 288}, {'T', 1, 300, 288}}},
        {101, 100, {{'T', 1, 300, 288}, {'T', 0, 303, 294}}},
        {100, -1, {{'T', 0, 300, 288}}},
        {200, 99, {{'T', 1, 297, 288}, {'T', 0, 600, 588}}},
    };
    for (const Case& c : cases) {
        start("ymloop");
        vx_ym_timer(0, c.a);
        vx_ym_timer(1, c.b);
        vx_sound_until(400);
        EXPECT_EQ(of_kind("T"), c.expected) << c.a << "," << c.b;
    }
}

TEST_F(SoundSchedule, RestartedTimerKeepsItsOwnPeriod) {
    reload[0] = 1000;  // 3,000 ticks, restarted by the chip at each expiry
    vx_ym_timer(0, 1000);
    vx_sound_until(15000 + 5);
    const std::vector<Event> expired = of_kind("T");
    ASSERT_EQ(expired.size(), 10u);
    for (size_t i = 0; i < expired.size(); ++i) EXPECT_EQ(expired[i].ym_time, 3000 * int64_t(i + 1));
    EXPECT_EQ(vx_sound_next_event(), 33000 / 2);
}

TEST_F(SoundSchedule, EventsInOneZ80CycleGoInTimeOrder) {
    // A write starts both timers within the cycle it happens in, with a
    // sample due in the same cycle: the sample goes first on a tie, then
    // timer A, then timer B.
    struct Case {
        int sample, a, b;  // offsets in ticks from the write's cycle
        const char* order;
    } cases[] = {
        {6, 6, 6, "GT0T1"}, {3, 6, 3, "GT1T0"}, {6, 3, 6, "T0GT1"}, {6, 6, 3, "T1GT0"},
        {3, 3, 3, "GT0T1"},
    };
    for (const Case& c : cases) {
        start("ymloop");
        int64_t at = -1;
        on_write = [&](int, uint8_t) {
            if (at >= 0) return;
            at = s.ym_time;
            s.next_sample = s.ym_time + c.sample;
            vx_ym_timer(0, c.a / 3);
            vx_ym_timer(1, c.b / 3);
        };
        vx_sound_until(300);
        ASSERT_GE(at, 0);
        const std::vector<Event> done = of_kind("GT");
        ASSERT_GE(done.size(), 3u);
        std::string order;
        for (size_t i = 0; i < 3; ++i) {
            const Event& e = done[i];
            order += e.kind;
            if (e.kind == 'T') order += static_cast<char>('0' + e.arg);
            const int offset = e.kind == 'G' ? c.sample : (e.arg == 0 ? c.a : c.b);
            EXPECT_EQ(e.ym_time, at + offset) << c.order << " event " << i;
            EXPECT_EQ(e.z80_time, at + 6) << c.order << " event " << i;
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(SoundSchedule, NextEventIsTheEarlierTimerInCycles) {
    struct Case {
        int64_t a, b, expected;
    } cases[] = {
        {-1, -1, INT64_MAX}, {300, -1, 150}, {301, -1, 151}, {-1, 299, 150}, {500, 301, 151},
    };
    for (const Case& c : cases) {
        s.ym_timer[0] = c.a;
        s.ym_timer[1] = c.b;
        EXPECT_EQ(vx_sound_next_event(), c.expected) << c.a << "," << c.b;
    }
}

TEST_F(SoundSchedule, ChipRequestsAreMeasuredInItsOwnClock) {
    s.ym_time = 1000;
    vx_ym_busy_until(32);
    EXPECT_EQ(s.ym_busy_until, 1096);
    s.ym_time = 1095;
    EXPECT_TRUE(vx_ym_busy());
    s.ym_time = 1096;
    EXPECT_FALSE(vx_ym_busy());
    vx_ym_timer(1, 7);
    EXPECT_EQ(s.ym_timer[1], 1096 + 21);
    vx_ym_timer(1, -1);
    EXPECT_EQ(s.ym_timer[1], -1);
    vx_ym_irq(1);
    EXPECT_EQ(s.ym_irq, 1u);
    vx_ym_irq(0);
    EXPECT_EQ(s.ym_irq, 0u);
}

TEST_F(SoundSchedule, SampleRomReads) {
    load_adpcm(0x3000);
    struct Case {
        int access;
        uint32_t address;
        int expected;  // -1: the ROM byte at address & 0xFFFFFF
    } cases[] = {
        {YM_ACCESS_ADPCM_A, 0x0000, -1},   {YM_ACCESS_ADPCM_B, 0x2FFF, -1},
        {YM_ACCESS_ADPCM_A, 0x3000, 0},    {YM_ACCESS_ADPCM_B, 0x1000123, -1},
        {YM_ACCESS_ADPCM_A, 0xFFFFFFFF, 0}, {7, 0x0010, 0},
    };
    for (const Case& c : cases) {
        const int expected = c.expected >= 0 ? c.expected : vx_roms.adpcm[c.address & 0xFFFFFF];
        EXPECT_EQ(vx_ym_rom(c.access, c.address), expected) << std::hex << c.address;
    }
}

TEST_F(SoundSchedule, WatchdogResetCatchesUpTheSsg) {
    struct Case {
        int64_t run_to;        // 68000 cycle before the reset
        uint64_t samples;      // samples made by then
        int clocked;           // SSG clocks caught up at the reset (0: none)
        int64_t ledger_after;  // ssg_clocks after the reset
    } cases[] = {
        // 10 samples: 5+4+5+4... = 45 clocks; an even count owes 5 of them.
        {2300, 10, 40, 50},
        // 11 samples: 50 clocks; an odd count owes 4.
        {2500, 11, 46, 54},
        // In a new 20 ms window with no sample yet the ledger starts over.
        {240100, 1111, 0, 4},
    };
    for (const Case& c : cases) {
        start("ymloop");
        vx_sound_until(c.run_to);
        ASSERT_EQ(s.sample_index, c.samples);
        events.clear();
        vx_sound_reset();
        std::vector<Event> expected = {{'R', 0, s.ym_time, s.z80_time}};
        if (c.clocked) expected.push_back({'C', c.clocked, s.ym_time, s.z80_time});
        expected.push_back({'G', 0, s.ym_time, s.z80_time});
        EXPECT_EQ(of_kind("RCG"), expected) << c.run_to;
        EXPECT_EQ(s.ssg_clocks, c.ledger_after);
        EXPECT_EQ(s.ssg_sample_count, c.samples + 1);
        EXPECT_EQ(s.sample_index, c.samples);
    }
}

TEST_F(SoundSchedule, SnapshotRestoresTheChipOnlyWhenItsSizeMatches) {
    StateStream sizing{nullptr, 0, 0, 1};
    vx_sound_state(sizing);
    ASSERT_EQ(sizing.pos, sizeof(SoundBoard) + 4 + sizeof chip_state);

    std::memset(chip_state, 0x5C, sizeof chip_state);
    std::vector<uint8_t> buffer(sizing.pos);
    StateStream save{buffer.data(), buffer.size(), 0, 1};
    vx_sound_state(save);
    uint32_t stored;
    std::memcpy(&stored, buffer.data() + sizeof(SoundBoard), 4);
    EXPECT_EQ(stored, sizeof chip_state);

    struct Case {
        uint32_t stored;
        bool loaded;
    } cases[] = {{sizeof chip_state, true}, {sizeof chip_state + 1, false}, {0, false}};
    for (const Case& c : cases) {
        std::memcpy(buffer.data() + sizeof(SoundBoard), &c.stored, 4);
        std::memset(chip_state, 0, sizeof chip_state);
        events.clear();
        StateStream load{buffer.data(), buffer.size(), 0, 0};
        vx_sound_state(load);
        EXPECT_EQ(load.pos, buffer.size());
        EXPECT_EQ(of_kind("L").size(), c.loaded ? 1u : 0u) << c.stored;
        EXPECT_EQ(chip_state[0], c.loaded ? 0x5C : 0) << c.stored;
    }
}

}  // namespace

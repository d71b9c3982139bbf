// The calendar chip: the running BCD clock, the serial protocol the BIOS
// speaks to it, hold and read, and the TP and 1 Hz outputs.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/rtc.h"
#include "board/state.h"

namespace {

// CPU cycles per clock second as the tests count them: 12,000,000 cycles make one second.
constexpr int64_t SECOND = 12000000;

struct Time {
    int year, month, day, weekday, hour, minute, second;
};

// The tests drive the global vx_cpu and rtc directly, so both are reset before each test and the
// chip record again after it.
class Calendar : public ::testing::Test {
protected:
    void SetUp() override {
        vx_cpu = CpuState{};
        rtc = Rtc{};
    }
    void TearDown() override { rtc = Rtc{}; }

    // Presets the time and powers the chip on at cycle `at`, which becomes the point whole seconds
    // are counted from.
    static void start(const Time& t, int64_t at = 0) {
        rtc = Rtc{};
        vx_rtc_set(t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second);
        vx_cpu.cycles = at;
        vx_rtc_init();
    }
    // Packs the three input lines into one write: data in bit 0, clock in bit 1, strobe in bit 2.
    // For example, lines(1, 1, 0) writes 3.
    static void lines(int data, int clock, int strobe) {
        vx_rtc_write(static_cast<uint8_t>(data | (clock << 1) | (strobe << 2)));
    }
    // Sets the data with the clock low and then raises the clock, giving one rising edge with the
    // bit already stable.
    static void clock_bit(int bit) {
        lines(bit, 0, 0);
        lines(bit, 1, 0);
    }
    // Clocks the four command bits in (lowest first) and strobes them.
    static void command(int c) {
        for (int i = 0; i < 4; ++i) clock_bit((c >> i) & 1);
        // A strobe pulse, high then low, latches the four command bits.
        lines(0, 0, 1);
        lines(0, 0, 0);
    }
    // Reads the 48-bit register through the data output in shift mode.
    static uint64_t read_serially() {
        command(3);  // time read: the register takes the time
        command(1);  // shift: the output shows bit 0
        uint64_t value = 0;
        for (int i = 0; i < 48; ++i) {
            // Samples before each clock, because each rising edge shifts the next bit to the
            // output; bit i lands at position i.
            value |= static_cast<uint64_t>(vx_rtc_data()) << i;
            clock_bit(0);
        }
        return value;
    }
};

// Builds the 48-bit register image from seconds in the lowest byte up to the year at bits 40 to
// 47, each in BCD. The byte at bit 32 instead holds the month in its high nibble and the weekday
// in its low nibble, so second 59 gives 0x59, and month 6 with weekday 6 gives 0x66.
uint64_t fields_of(const Time& t) {
    auto bcd = [](int v) { return static_cast<uint64_t>(((v / 10) << 4) | (v % 10)); };
    return bcd(t.second) | bcd(t.minute) << 8 | bcd(t.hour) << 16 | bcd(t.day) << 24 |
           static_cast<uint64_t>((t.month << 4) | t.weekday) << 32 | bcd(t.year % 100) << 40;
}

// Reads the six bytes from rtc.seconds onward as one little-endian value for comparison with
// fields_of, so it relies on those six fields lying consecutively in the record.
uint64_t current_fields() {
    uint64_t v = 0;
    const uint8_t* f = &rtc.seconds;
    for (int i = 5; i >= 0; --i) v = (v << 8) | f[i];
    return v;
}

struct RollCase {
    const char* name;
    Time before, after;
};

TEST_F(Calendar, OneSecondLaterCarriesThroughTheCalendar) {
    const RollCase cases[] = {
        {"second", {24, 6, 15, 6, 12, 34, 56}, {24, 6, 15, 6, 12, 34, 57}},
        {"BCD second digit", {24, 6, 15, 6, 12, 34, 9}, {24, 6, 15, 6, 12, 34, 10}},
        {"minute", {24, 6, 15, 6, 12, 9, 59}, {24, 6, 15, 6, 12, 10, 0}},
        {"hour", {24, 6, 15, 6, 19, 59, 59}, {24, 6, 15, 6, 20, 0, 0}},
        {"day", {24, 1, 9, 2, 23, 59, 59}, {24, 1, 10, 3, 0, 0, 0}},
        {"Saturday to Sunday", {24, 6, 15, 6, 23, 59, 59}, {24, 6, 16, 0, 0, 0, 0}},
        {"31-day month", {24, 1, 31, 3, 23, 59, 59}, {24, 2, 1, 4, 0, 0, 0}},
        {"30-day month", {24, 4, 30, 2, 23, 59, 59}, {24, 5, 1, 3, 0, 0, 0}},
        {"28 February of a leap year", {24, 2, 28, 3, 23, 59, 59}, {24, 2, 29, 4, 0, 0, 0}},
        {"29 February", {24, 2, 29, 4, 23, 59, 59}, {24, 3, 1, 5, 0, 0, 0}},
        {"28 February of another year", {23, 2, 28, 2, 23, 59, 59}, {23, 3, 1, 3, 0, 0, 0}},
        {"leap year 16 (decimal, not its BCD byte)", {16, 2, 28, 0, 23, 59, 59}, {16, 2, 29, 1, 0, 0, 0}},
        {"leap year 00", {0, 2, 28, 1, 23, 59, 59}, {0, 2, 29, 2, 0, 0, 0}},
        {"year 19 to 20 in BCD", {19, 12, 31, 2, 23, 59, 59}, {20, 1, 1, 3, 0, 0, 0}},
        {"century wrap", {99, 12, 31, 5, 23, 59, 59}, {0, 1, 1, 6, 0, 0, 0}},
    };
    // Each case starts at cycle 1000, so the check one cycle before the whole second shows that
    // nothing rolls over early.
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.before, 1000);
        vx_rtc_update(1000 + SECOND - 1);
        EXPECT_EQ(current_fields(), fields_of(c.before));
        vx_rtc_update(1000 + SECOND);
        EXPECT_EQ(current_fields(), fields_of(c.after));
    }
}

TEST_F(Calendar, PartialSecondsAreKeptForTheNextUpdate) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    // At 1.5 s, one second has been counted and last_tick sits at the whole second, so the half
    // second carries over. An hour later the hours go from 0x12 to 0x13 and the seconds are
    // unchanged.
    vx_rtc_update(SECOND * 3 / 2);
    EXPECT_EQ(rtc.seconds, 0x01);
    EXPECT_EQ(rtc.last_tick, SECOND);
    vx_rtc_update(SECOND * 2);
    EXPECT_EQ(rtc.seconds, 0x02);
    vx_rtc_update(SECOND * 2 + 3600 * SECOND);
    EXPECT_EQ(rtc.hours, 0x13);
    EXPECT_EQ(rtc.seconds, 0x02);
}

TEST_F(Calendar, PresetSurvivesPowerOnAndRestartsEveryTime) {
    vx_rtc_set(2000, 1, 1, 6, 0, 0, 0);
    // Power-on at cycle 0 and at 50 s both restart from the preset and count from the power-on
    // cycle.
    for (int64_t at : {int64_t{0}, 50 * SECOND}) {
        SCOPED_TRACE(at);
        vx_cpu.cycles = at;
        vx_rtc_init();
        EXPECT_EQ(current_fields(), fields_of({0, 1, 1, 6, 0, 0, 0}));
        EXPECT_EQ(rtc.preset, 1u);
        EXPECT_EQ(rtc.running, 1u);
        EXPECT_EQ(rtc.last_tick, at);
        vx_rtc_update(at + 5 * SECOND);
        EXPECT_EQ(rtc.seconds, 0x05);
    }
}

TEST_F(Calendar, BiosReadsTheTimeSerially) {
    const Time t{24, 2, 28, 3, 23, 59, 58};
    start(t, 0);
    // Only the cycle count moves; the serial read brings the clock up to date, so 23:59:58 plus
    // one second reads back as 23:59:59.
    vx_cpu.cycles = SECOND + 100;
    EXPECT_EQ(read_serially(), fields_of({24, 2, 28, 3, 23, 59, 59}));
}

TEST_F(Calendar, ShiftModeMovesOneBitPerRisingClockEdge) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    command(1);
    // The register is set by hand so that a single shift step can be checked bit by bit.
    rtc.shift[0] = 0x01;  // bit 0 set, bit 1 clear
    rtc.shift[5] = 0x00;
    rtc.command = 0x1;
    EXPECT_EQ(vx_rtc_data(), 1);
    lines(1, 0, 0);
    EXPECT_EQ(rtc.shift[0], 0x01);  // no edge yet
    lines(1, 1, 0);
    EXPECT_EQ(rtc.command, 0x8);
    EXPECT_EQ(rtc.shift[5], 0x80);  // old command bit 0 entered at bit 47
    EXPECT_EQ(vx_rtc_data(), 0);
    lines(1, 1, 0);  // clock still high: no edge
    EXPECT_EQ(rtc.command, 0x8);
}

TEST_F(Calendar, BiosSetsTheTimeSeriallyAndHoldsIt) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    const Time set{25, 11, 30, 0, 8, 15, 42};
    const uint64_t bits = fields_of(set);
    command(1);
    for (int i = 0; i < 48; ++i) clock_bit(static_cast<int>((bits >> i) & 1));
    command(2);  // its four bits push the last data bits into the register
    EXPECT_EQ(current_fields(), bits);
    EXPECT_EQ(rtc.running, 0u);

    // Held: whole seconds pass without changing the time.
    vx_cpu.cycles = 10 * SECOND + SECOND / 2;
    EXPECT_EQ(vx_rtc_data(), 0);
    EXPECT_EQ(current_fields(), bits);
    // While the clock was held, whole seconds passed without being added. After command 3 the
    // seconds go from 0x42 to 0x43 only at cycle 11 s.
    command(3);  // counts again, from the last whole second
    EXPECT_EQ(rtc.running, 1u);
    vx_cpu.cycles = 11 * SECOND - 1;
    vx_rtc_update(vx_cpu.cycles);
    EXPECT_EQ(current_fields(), bits);
    vx_rtc_update(11 * SECOND);
    EXPECT_EQ(rtc.seconds, 0x43);
}

struct WaveCase {
    int command;
    int64_t half;
};

TEST_F(Calendar, TimePulseTogglesFromTheMomentOfTheCommand) {
    // `half` is the half-period in cycles; for example 93750 is 12,000,000 / 128, the half-period
    // of a 64 Hz wave.
    const WaveCase cases[] = {
        {4, 93750}, {5, 23437}, {6, 2929}, {7, 1464}, {8, 6000000}, {9, 60000000}, {10, 180000000}, {11, 360000000},
        {0, 93750},  // register hold also sets 64 Hz
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.command);
        start({24, 6, 15, 6, 12, 0, 0}, 0);
        const int64_t t = 777;
        for (int i = 0; i < 4; ++i) clock_bit((c.command >> i) & 1);
        lines(0, 0, 0);
        vx_cpu.cycles = t;
        lines(0, 0, 1);
        // TP goes high exactly at the strobe's rising edge and toggles every half period after
        // that.
        const struct {
            int64_t at;
            int level;
        } samples[] = {{t - 1, 0}, {t, 1}, {t + c.half - 1, 1}, {t + c.half, 0}, {t + 2 * c.half, 1}};
        for (const auto& s : samples) {
            vx_cpu.cycles = s.at;
            EXPECT_EQ(vx_rtc_tp(), s.level) << "at " << s.at;
        }
    }
}

TEST_F(Calendar, RegisterHoldShowsTheOneHertzWave) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    vx_cpu.cycles = 1000;
    command(0);
    EXPECT_EQ(rtc.out_pulse, 1u);
    const struct {
        int64_t at;
        int level;
    } samples[] = {{1000, 1}, {1000 + SECOND / 2 - 1, 1}, {1000 + SECOND / 2, 0}, {1000 + SECOND, 1}};
    for (const auto& s : samples) {
        vx_cpu.cycles = s.at;
        EXPECT_EQ(vx_rtc_data(), s.level) << "at " << s.at;
    }
    // A later command re-bases the waves at their present level: TP (high
    // here, from the hold's 64 Hz) changes at the command's moment.
    vx_cpu.cycles = 1000 + SECOND / 2 + 5;
    ASSERT_EQ(vx_rtc_tp(), 1);
    command(4);
    EXPECT_EQ(vx_rtc_tp(), 0);
    command(1);
    EXPECT_EQ(rtc.out_level, 0u);
    EXPECT_EQ(rtc.out_half, 0);
}

TEST_F(Calendar, CommandFifteenLeavesTheClockAsItIs) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    command(2);
    ASSERT_EQ(rtc.running, 0u);
    command(15);
    EXPECT_EQ(rtc.running, 0u);
    // Command 15 is recorded as the mode but leaves running unchanged; command 12 then restarts
    // the clock.
    EXPECT_EQ(rtc.mode, 15);
    command(12);
    EXPECT_EQ(rtc.running, 1u);
}

TEST_F(Calendar, SnapshotBlockIsTheWholeRecord) {
    start({24, 6, 15, 6, 12, 0, 0}, 0);
    command(4);
    const Rtc saved = rtc;
    uint8_t buffer[96];
    // The last field chooses the direction: 1 saves the record into the buffer and 0 loads it
    // back. The memcmp shows that the 96 bytes carry the whole record.
    StateStream out{buffer, sizeof buffer, 0, 1};
    vx_rtc_state(out);
    EXPECT_EQ(out.pos, 96u);
    rtc = Rtc{};
    StateStream in{buffer, sizeof buffer, 0, 0};
    vx_rtc_state(in);
    EXPECT_EQ(std::memcmp(&rtc, &saved, sizeof saved), 0);
}

}  // namespace

// The sound board with its real Z80 and YM2610 cores, driven by the small
// sound driver in z80prog/driver.s.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <cstdlib>
#include <vector>

#include "board/cores/ym2610.h"
#include "board/cores/z80.h"
#include "board/state.h"
#include "board/timing.h"
#include "scratch.h"
#include "sound_support.h"

using namespace sound_fixture;

namespace {

constexpr int64_t FRAME = VX_CYCLES_PER_FRAME;

class SoundDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(load_z80("driver")) << "driver.bin missing";
        load_adpcm();
        power_on();
        vx_sound_only_advance(2000);  // the driver's start-up
        std::fill(std::begin(vx_notes), std::end(vx_notes), 0u);
    }
    void TearDown() override { vx_trace = nullptr; }
};

// Puts the 68000's scheduler far away so late reply reads cannot sync.
void park_scheduler(int64_t next_event) {
    vx.frame_base = next_event;
    vx.next_line = 0;
    vx.line_offset = 0;
    vx.timer_next = -1;
    vx.watchdog_deadline = INT64_MAX;
    vblank_done = 1;
    reload_done = 1;
}

TEST_F(SoundDriver, AnswersCommands) {
    struct Case {
        uint8_t command;
        uint8_t reply;
    } cases[] = {{0x01, 0xA5}, {0x33, 0xCC}, {0x00, 0xFF}, {0xFE, 0x01}};
    for (const Case& c : cases) EXPECT_EQ(send(c.command), c.reply) << int(c.command);
}

TEST_F(SoundDriver, BankWindowsMapTheirPages) {
    struct Case {
        int window;
        uint8_t bank;
        uint32_t rom_size;
        uint32_t first;   // ROM offset seen at the window's first address
        uint32_t last;    // ... and at its last
    } cases[] = {
        {3, 0x2F, 0x100000, 0xBC000, 0xBFFFF},   // IN from port 0x0B, 0x2F high
        {3, 0x2F, 0x80000, 0x3C000, 0x3FFFF},    // page beyond the ROM wraps
        {2, 0x41, 0x100000, 0x82000, 0x83FFF},
        {1, 0x9A, 0x100000, 0x9A000, 0x9AFFF},
        {0, 0xFF, 0x100000, 0x7F800, 0x7FFFF},
        {0, 0x13, 0x40000, 0x09800, 0x09FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " bank " << int(c.bank));
        ASSERT_TRUE(load_z80("driver", c.rom_size));
        power_on();
        vx_sound_only_advance(2000);
        send(0x02);
        EXPECT_EQ(send(c.bank), c.bank);
        EXPECT_EQ(send(static_cast<uint8_t>(0x60 + c.window)), pattern(c.first));
        EXPECT_EQ(s.bank[c.window], c.bank);
        EXPECT_EQ(send(static_cast<uint8_t>(0x64 + c.window)), pattern(c.last));
    }
}

TEST_F(SoundDriver, PowerOnBanksMapTheSecond32KiBInOrder) {
    for (int w = 0; w < 4; ++w) {
        static constexpr uint32_t last[4] = {0xF7FF, 0xEFFF, 0xDFFF, 0xBFFF};
        EXPECT_EQ(send(static_cast<uint8_t>(0x64 + w)), pattern(last[w])) << "window " << w;
    }
}

TEST_F(SoundDriver, RomIgnoresWritesAndRamKeepsThem) {
    EXPECT_EQ(send(0x05), pattern(0x8000));
    // The copy of 256 ROM bytes into RAM sums to the ROM's own sum.
    uint8_t sum = 0;
    for (uint32_t o = 0x8000; o < 0x8100; ++o) sum = static_cast<uint8_t>(sum + pattern(o));
    EXPECT_EQ(send(0x06), sum);
}

TEST_F(SoundDriver, CommandIsLatchedSevenTicksBeforeTheWrite) {
    // The Z80 runs whole clock cycles up to 2t - 7 ticks before the latch.
    struct Case {
        int64_t t;
        int64_t z80_time;
    } cases[] = {{10000, 19992}, {10003, 19998}, {10004, 19998}, {10006, 20004}};
    for (const Case& c : cases) {
        power_on();
        vx_cpu.cycles = c.t;
        vx_sound_command(0x01, c.t);
        EXPECT_EQ(s.z80_time, c.z80_time) << c.t;
        EXPECT_EQ(s.command, 0x01);
        EXPECT_EQ(s.command_pending, 1);
        EXPECT_EQ(s.command_fresh_until, c.t + 600);
    }
}

TEST_F(SoundDriver, ReplyReadsSyncOnlyWhileTheCommandIsFresh) {
    const int64_t t = s.z80_time / 2 + 100;
    park_scheduler(t + 100000);
    vx_cpu.cycles = t;
    vx_sound_command(0x01, t);
    // At once the Z80 has not answered yet; within 600 cycles it has.
    EXPECT_EQ(vx_sound_reply(), 0x00);
    vx_cpu.cycles = t + 600;
    EXPECT_EQ(vx_sound_reply(), 0xA5);
    // The Z80 stops at the last whole clock cycle before the read.
    EXPECT_EQ(s.z80_time, 2 * (t + 600) / 6 * 6);

    // A later read leaves the Z80 where it is while the next event is ahead.
    vx_sound_command(0x02, t + 600);
    vx_cpu.cycles = t + 1300;
    EXPECT_EQ(vx_sound_reply(), 0xA5);
    EXPECT_EQ(s.z80_time, 2 * (t + 600) / 6 * 6);
    // Once the read is 8 cycles past the scheduler's next event, the Z80 is
    // brought up to that event.
    park_scheduler(t + 1290);
    if (vx_next_limit() != t + 1290) GTEST_SKIP() << "scheduler not in this build";
    EXPECT_EQ(vx_sound_reply(), 0x02);
    EXPECT_EQ(s.z80_time, 2 * (t + 1290) / 6 * 6);
}

// Every listener hears every byte, in the order they were added; none can
// take another's place, and a hold silences them all until released.
TEST_F(SoundDriver, EveryListenerHearsEveryByte) {
    static std::vector<int> seen;
    seen.clear();
    const VxSoundListener first = [](uint8_t b) { seen.push_back(b); };
    const VxSoundListener second = [](uint8_t b) { seen.push_back(0x100 | b); };
    ASSERT_EQ(vx_sound_listen(first), 0);
    ASSERT_EQ(vx_sound_listen(second), 0);
    EXPECT_EQ(vx_sound_listen(first), 0) << "a listener added twice hears once";
    send(0x01);
    send(0x7E);
    EXPECT_EQ(seen, (std::vector<int>{0x01, 0x101, 0x7E, 0x17E}));

    seen.clear();
    vx_sound_listeners_hold();
    vx_sound_listeners_hold();
    send(0x02);
    vx_sound_listeners_release();
    send(0x03);
    vx_sound_listeners_release();
    send(0x04);
    EXPECT_EQ(seen, (std::vector<int>{0x04, 0x104})) << "holds nest";

    seen.clear();
    vx_sound_unlisten(first);
    send(0x05);
    EXPECT_EQ(seen, (std::vector<int>{0x105})) << "taking one away leaves the other";
    EXPECT_FALSE(vx_sound_listening(first));
    vx_sound_unlisten(second);

    // The list is fixed: past its size a listener is refused, not swapped in.
    static int heard[VX_SOUND_LISTENERS + 1];
    std::fill(std::begin(heard), std::end(heard), 0);
    const VxSoundListener many[VX_SOUND_LISTENERS + 1] = {
        [](uint8_t) { ++heard[0]; }, [](uint8_t) { ++heard[1]; }, [](uint8_t) { ++heard[2]; },
        [](uint8_t) { ++heard[3]; }, [](uint8_t) { ++heard[4]; }, [](uint8_t) { ++heard[5]; },
        [](uint8_t) { ++heard[6]; }, [](uint8_t) { ++heard[7]; }, [](uint8_t) { ++heard[8]; }};
    static_assert(VX_SOUND_LISTENERS == 8);
    for (int i = 0; i < VX_SOUND_LISTENERS; ++i) EXPECT_EQ(vx_sound_listen(many[i]), 0);
    EXPECT_EQ(vx_sound_listen(many[VX_SOUND_LISTENERS]), -1);
    EXPECT_EQ(vx_sound_listen(nullptr), -1);
    send(0x06);
    for (int i = 0; i < VX_SOUND_LISTENERS; ++i) EXPECT_EQ(heard[i], 1) << i;
    EXPECT_EQ(heard[VX_SOUND_LISTENERS], 0);
    for (VxSoundListener l : many) vx_sound_unlisten(l);
}

TEST_F(SoundDriver, ChannelsReachTheRightSpeakers) {
    struct Case {
        uint8_t command;
        int min_left, min_right;   // peaks of at least
        int max_left, max_right;   // ... and at most
        bool same;                 // left and right identical
        int note;                  // counter that counts the start
    } cases[] = {
        {0x20, 1000, 1000, 32767, 32767, true, VX_NOTE_FM},
        {0x21, 1000, 0, 32767, 64, false, VX_NOTE_FM},
        {0x30, 500, 500, 32767, 32767, true, VX_NOTE_SSG},
        {0x40, 100, 100, 32767, 32767, true, VX_NOTE_ADPCM_A},
        {0x41, 0, 100, 64, 32767, false, VX_NOTE_ADPCM_A},
        {0x50, 100, 100, 32767, 32767, true, VX_NOTE_ADPCM_B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << std::hex << int(c.command));
        power_on();
        vx_sound_only_advance(2000);
        std::fill(std::begin(vx_notes), std::end(vx_notes), 0u);
        drain();
        send(c.command);
        vx_sound_only_advance(FRAME);
        const std::vector<int16_t> frames = drain();
        ASSERT_GT(frames.size(), 2u * 900);
        EXPECT_GE(peak(frames, 0), c.min_left);
        EXPECT_GE(peak(frames, 1), c.min_right);
        EXPECT_LE(peak(frames, 0), c.max_left);
        EXPECT_LE(peak(frames, 1), c.max_right);
        if (c.same) {
            bool equal = true;
            for (size_t i = 0; i < frames.size(); i += 2) equal &= frames[i] == frames[i + 1];
            EXPECT_TRUE(equal);
        }
        for (int n = 0; n < 4; ++n) EXPECT_EQ(vx_notes[n], n == c.note ? 1u : 0u) << "counter " << n;
    }
}

TEST_F(SoundDriver, SilentUntilToldToPlay) {
    drain();
    vx_sound_only_advance(FRAME);
    const std::vector<int16_t> frames = drain();
    EXPECT_LE(peak(frames, 0), 64);
    EXPECT_LE(peak(frames, 1), 64);
    // Silencing after playing brings the output back down.
    send(0x20);
    send(0x30);
    send(0x0F);
    vx_sound_only_advance(4 * FRAME);
    drain();
    vx_sound_only_advance(FRAME);
    const std::vector<int16_t> after = drain();
    EXPECT_LE(peak(after, 0), 64);
    EXPECT_LE(peak(after, 1), 64);
}

TEST_F(SoundDriver, TimerInterruptsArriveAtTheChipsRate) {
    // Timer A of 100 counts of 144 chip clocks: every 1.8 ms. Timer B of 56
    // counts of 2,304 chip clocks: every 16.128 ms.
    struct Case {
        uint8_t command;
        int per_second;
    } cases[] = {{0x70, 555}, {0x71, 62}};
    for (const Case& c : cases) {
        power_on();
        vx_sound_only_advance(2000);
        send(c.command);
        const uint16_t before = static_cast<uint16_t>(s.z80_ram[2] | s.z80_ram[3] << 8);
        vx_sound_only_advance(12000000);
        const uint16_t after = static_cast<uint16_t>(s.z80_ram[2] | s.z80_ram[3] << 8);
        EXPECT_NEAR(after - before, c.per_second, 2) << std::hex << int(c.command);
    }
}

TEST_F(SoundDriver, WatchdogResetRestartsTheZ80AndKeepsTheRest) {
    send(0x02);
    send(0x2F);
    send(0x63);
    send(0x20);
    const uint8_t reply = s.reply;
    const std::vector<uint8_t> ram(s.z80_ram, s.z80_ram + sizeof s.z80_ram);
    const uint16_t sp = z80_get(s.z80_regs, Z80_SP);
    const uint16_t bc = z80_get(s.z80_regs, Z80_BC);
    vx_sound_only_command(0x01);  // pending, never read
    const uint32_t written = s.ring_write;

    vx_sound_reset();
    EXPECT_EQ(z80_get(s.z80_regs, Z80_PC), 0);
    EXPECT_EQ(z80_get(s.z80_regs, Z80_SP), sp);
    EXPECT_EQ(z80_get(s.z80_regs, Z80_BC), bc);
    EXPECT_EQ(s.command_pending, 0);
    EXPECT_EQ(s.nmi_enabled, 0);
    EXPECT_EQ(s.ym_timer[0], -1);
    EXPECT_EQ(s.ym_timer[1], -1);
    EXPECT_EQ(s.bank[3], 0x2F);
    EXPECT_EQ(s.reply, reply);
    EXPECT_EQ(std::vector<uint8_t>(s.z80_ram, s.z80_ram + sizeof s.z80_ram), ram);
    EXPECT_EQ(s.ring_write, written + 1);  // one sample at once

    // The driver starts again and answers.
    vx_sound_only_advance(2000);
    EXPECT_EQ(send(0x01), 0xA5);
}

TEST_F(SoundDriver, SnapshotContinuesExactly) {
    send(0x20);
    send(0x30);
    send(0x50);
    send(0x70);
    vx_sound_only_advance(FRAME / 2);
    drain();

    StateStream sizing{nullptr, 0, 0, 1};
    vx_sound_state(sizing);
    std::vector<uint8_t> buffer(sizing.pos);
    StateStream save{buffer.data(), buffer.size(), 0, 1};
    vx_sound_state(save);
    ASSERT_EQ(save.pos, buffer.size());

    vx_sound_only_advance(3 * FRAME);
    send(0x40);
    vx_sound_only_advance(FRAME);
    const std::vector<int16_t> first = drain();
    const int64_t first_end = s.z80_time;

    vx_sound_only_advance(FRAME);  // leaves samples waiting in the ring
    StateStream load{buffer.data(), buffer.size(), 0, 0};
    vx_sound_state(load);
    EXPECT_EQ(s.ring_read, s.ring_write);
    std::vector<int16_t> none(2);
    EXPECT_EQ(vx_audio_read(none.data(), 1), 0u);

    vx_sound_only_advance(3 * FRAME);
    send(0x40);
    vx_sound_only_advance(FRAME);
    const std::vector<int16_t> second = drain();
    EXPECT_EQ(s.z80_time, first_end);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}

template <typename... Args>
std::string format(const char* f, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, f, args...);
    return text;
}

std::string read_all(FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(SoundDriver, TraceShowsCommandsRepliesAndWhatThe68000Saw) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    vx_trace = f;
    const int64_t t = 120000;  // 10,000 us
    ASSERT_LT(s.z80_time, 2 * t);
    vx.frame_counter = 7;
    vx.frame_base = t - 3 * 768 - 10;
    vx_cpu.pc = 0x00C0FFEE & 0xFFFFFF;
    vx_cpu.cycles = t;
    vx_sound_command(0x01, t);
    vx_cpu.cycles = t + 600;
    vx_sound_reply();
    vx_sound_reply();  // same value: not repeated
    vx_trace = nullptr;
    const std::vector<std::string> lines = lines_of(read_all(f));
    std::fclose(f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "10000.000 f=7 line=3 pc=C0FFEE CMD 01");
    double when = 0;
    unsigned value = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf RESP %X", &when, &value), 2) << lines[1];
    EXPECT_EQ(value, 0xA5u);
    EXPECT_GT(when, 10000.0);
    EXPECT_LE(when, 10050.0);
    EXPECT_EQ(lines[1], format("%.3f RESP A5", when));
    EXPECT_EQ(lines[2], "10050.000 VISTO A5");
}

// The Z80 trace file named by QW_TRACE_Z80, between two times in
// microseconds; QW_TRACE_YM switches it from instructions to port writes.
std::vector<std::string> z80_trace_of(const char* window, bool ports) {
    const std::string path = (test_scratch::test_dir() / "z80_trace.txt").string();
    const std::string value = path + window;
    setenv("QW_TRACE_Z80", value.c_str(), 1);
    if (ports)
        setenv("QW_TRACE_YM", "1", 1);
    else
        unsetenv("QW_TRACE_YM");
    z80_trace_ready = 0;
    vx_sound_only_advance(200);
    EXPECT_EQ(vx_z80_trace_close(true), 0);
    unsetenv("QW_TRACE_Z80");
    unsetenv("QW_TRACE_YM");
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A Z80 that waits for interrupts in HALT or on JR $ is advanced in one
// step up to the next event. The driver's main loop is patched into such a
// wait; the same commands, timer interrupts and sound, run both ways, must
// leave the whole sound record (registers, pins, R, time, ring) and the chip
// byte for byte the same.
TEST(SoundIdle, SkippingASpinChangesNothing) {
    const std::vector<uint8_t> main_loop = {0x21, 0x00, 0x01, 0x11, 0x00, 0xF9};  // LD HL,0100h; LD DE,F900h
    const std::vector<uint8_t> waits[] = {{0x18, 0xFE}, {0x76, 0x18, 0xFD}};     // JR $ / HALT; JR $-1
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.size() == 2 ? "JR $" : "HALT");
        std::vector<uint8_t> record[2], chip[2];
        std::vector<int16_t> audio[2];
        for (int skip = 0; skip < 2; ++skip) {
            ASSERT_TRUE(load_z80("driver"));
            auto at = std::search(vx_roms.z80.begin(), vx_roms.z80.begin() + 0x100, main_loop.begin(), main_loop.end());
            ASSERT_NE(at, vx_roms.z80.begin() + 0x100);
            std::copy(wait.begin(), wait.end(), at);
            load_adpcm();
            power_on();
            vx_z80_skip_idle = skip;
            vx_sound_only_advance(2000);
            for (uint8_t command : {0x70, 0x20, 0x30, 0x40, 0x03, 0x71, 0x50})
                vx_sound_only_command(command), vx_sound_only_advance(VX_CYCLES_PER_FRAME / 3 + command);
            vx_sound_only_advance(2 * VX_CYCLES_PER_FRAME);
            audio[skip] = drain();
            const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
            record[skip].assign(bytes, bytes + sizeof s);
            chip[skip].resize(ym_state_size());
            ym_state_save(chip[skip].data());
        }
        vx_z80_skip_idle = 1;
        EXPECT_GT(audio[0].size(), 5000u);
        EXPECT_TRUE(audio[0] == audio[1]);
        EXPECT_TRUE(chip[0] == chip[1]);
        ASSERT_EQ(record[0].size(), record[1].size());
        size_t first = 0;
        while (first < record[0].size() && record[0][first] == record[1][first]) ++first;
        EXPECT_EQ(first, record[0].size()) << "first difference at byte " << first;
    }
}

// The Z80 in batches with the samples produced lazily, against clock by
// clock with every sample and timer handled right after its cycle: the
// driver's commands, its timer interrupts, the chip's ADPCM flags read back
// through a port and the SSG ledger must come out byte for byte the same.
TEST(SoundBatches, SameAsCycleByCycle) {
    std::vector<uint8_t> record[2], chip[2];
    std::vector<int16_t> audio[2];
    std::vector<uint8_t> replies[2];
    for (int batch = 0; batch < 2; ++batch) {
        ASSERT_TRUE(load_z80("driver"));
        load_adpcm();
        power_on();
        vx_z80_batch = batch;
        vx_z80_skip_idle = batch;
        vx_sound_only_advance(2000);
        for (uint8_t command : {0x70, 0x20, 0x30, 0x40, 0x03, 0x71, 0x50, 0x02}) {
            vx_sound_only_command(command);
            vx_sound_only_advance(VX_CYCLES_PER_FRAME / 5 + command);
            replies[batch].push_back(s.reply);
            // Odd stretches, so that runs end at every phase of a sample.
            for (int k = 1; k < 40; ++k) vx_sound_only_advance(37 * k + command);
        }
        vx_sound_only_advance(2 * VX_CYCLES_PER_FRAME);
        audio[batch] = drain();
        const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
        record[batch].assign(bytes, bytes + sizeof s);
        chip[batch].resize(ym_state_size());
        ym_state_save(chip[batch].data());
    }
    vx_z80_batch = 1;
    vx_z80_skip_idle = 1;
    EXPECT_GT(audio[0].size(), 5000u);
    EXPECT_TRUE(audio[0] == audio[1]);
    EXPECT_TRUE(replies[0] == replies[1]);
    EXPECT_TRUE(chip[0] == chip[1]);
    ASSERT_EQ(record[0].size(), record[1].size());
    size_t first = 0;
    while (first < record[0].size() && record[0][first] == record[1][first]) ++first;
    EXPECT_EQ(first, record[0].size()) << "first difference at byte " << first;
}

TEST(SoundTrace, InstructionsInTheWindow) {
    ASSERT_TRUE(load_z80("trace"));
    power_on();
    // 0 to 10 us: Z80 cycles 0 to 40.
    const std::vector<std::string> lines = z80_trace_of(",0,10", false);
    // NOP, NOP, NOP, NOP (4 cycles each), LD A,n (7), OUT (n),A (11).
    struct Line {
        long long cycle;
        unsigned pc;
    };
    std::vector<Line> got;
    for (const std::string& l : lines) {
        Line x{};
        ASSERT_EQ(std::sscanf(l.c_str(), "C=%lld %04X:", &x.cycle, &x.pc), 2) << l;
        EXPECT_EQ(l, format("C=%lld %04X:", x.cycle, x.pc));
        got.push_back(x);
    }
    ASSERT_GE(got.size(), 5u);
    size_t i = 0;
    while (i < got.size() && got[i].pc != 1) ++i;
    ASSERT_LT(i + 4, got.size());
    const unsigned pcs[] = {1, 2, 3, 4, 6};
    const long long gaps[] = {4, 4, 4, 7};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(got[i + k].pc, pcs[k]) << k;
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(got[i + k + 1].cycle - got[i + k].cycle, gaps[k]) << k;
    for (const Line& x : got) EXPECT_LE(x.cycle, 40);
}

TEST(SoundTrace, PortWritesInTheWindow) {
    ASSERT_TRUE(load_z80("trace"));
    power_on();
    const std::vector<std::string> all = z80_trace_of(",0,100", true);
    ASSERT_EQ(all.size(), 2u);
    double t1 = 0, t2 = 0;
    unsigned p1 = 0, v1 = 0, p2 = 0, v2 = 0;
    ASSERT_EQ(std::sscanf(all[0].c_str(), "%lf %X %X", &t1, &p1, &v1), 3);
    ASSERT_EQ(std::sscanf(all[1].c_str(), "%lf %X %X", &t2, &p2, &v2), 3);
    EXPECT_EQ(p1, 0x20u);
    EXPECT_EQ(v1, 0x11u);
    EXPECT_EQ(p2, 0x21u);
    EXPECT_EQ(v2, 0x22u);
    // The second write comes 18 Z80 cycles (4.5 us) after the first.
    EXPECT_NEAR(t2 - t1, 4.5, 1e-9);
    EXPECT_EQ(all[0].substr(all[0].find(' ')), " 20 11");

    power_on();
    // A window that closes before the first write.
    EXPECT_TRUE(z80_trace_of(",0,3", true).empty());
}

TEST(SoundNmi, LineStaysUpUntilTheCommandIsRead) {
    ASSERT_TRUE(load_z80("nmi"));
    power_on();
    vx_sound_only_advance(1000);
    // The program toggles the enable; every new edge while the command waits
    // is an NMI. The third handler reads the command, and no NMI follows.
    vx_sound_only_command(0x42);
    vx_sound_only_advance(20000);
    EXPECT_EQ(s.z80_ram[0], 3);
    EXPECT_EQ(s.reply, 3);
    EXPECT_EQ(s.command_pending, 0);
    // Another command: the line rises at the next enable.
    vx_sound_only_command(0x43);
    vx_sound_only_advance(20000);
    EXPECT_GE(s.z80_ram[0], 4);
}

}  // namespace

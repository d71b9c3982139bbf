// Machine snapshots of the demo cartridge: every snapshot the board really
// produces passes the load checks, and a damaged or inconsistent one is
// refused as a whole, naming the reason, with the machine left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cores/ym2610_chip.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/sound_board.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/archive.h"
#include "files/romset.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The snapshot layout the tests assume: a 12-byte header (magic at the start, format version as a
// u32 at offset 8), then the board state, the CPU state and 40 further bytes, the calendar, the
// sound board and 4 further bytes, then the YM2610 chip, with a CRC-32 in the last four bytes.
constexpr size_t HEADER = 12;
constexpr size_t BOARD_AT = HEADER;
constexpr size_t CPU_AT = BOARD_AT + sizeof(BoardState);
constexpr size_t RTC_AT = CPU_AT + sizeof(CpuState) + 40;
constexpr size_t SOUND_AT = RTC_AT + sizeof(Rtc);
constexpr size_t YM_AT = SOUND_AT + sizeof(SoundBoard) + 4;

// The snapshot buffer is released with std::free, so the caller owns it; the copy lets tests
// compare snapshots with == and edit them freely.
Bytes save() {
    size_t size = 0;
    uint8_t* s = vx_state_save(&size);
    Bytes out(s, s + size);
    std::free(s);
    return out;
}

// memcpy reads a field at any byte offset without alignment concerns, in host byte order, which is
// the order the snapshot was written in.
template <typename T>
T get(const Bytes& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Writes in host byte order, matching get; the caller must keep at + sizeof(T) within the buffer.
template <typename T>
void put(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The checksum covers every byte except the last four and is stored there. Any edit made after
// reseal is refused as "checksum" before the field checks run.
void reseal(Bytes& b) {
    const uint32_t crc = crc32_update(0, b.data(), b.size() - 4);
    put(b, b.size() - 4, crc);
}

// The snapshots are taken once and shared by every test in the suite. Tests load them into the
// machine but never modify the stored copies.
class Snapshots : public ::testing::Test {
protected:
    // A short session of the cartridge with snapshots between frames and
    // one in the middle of a frame, at a sound command.
    static void SetUpTestSuite() {
        char error[1200] = {};
        // Without the cartridge nothing else can run, so a load failure stops the suite and prints
        // the loader's message.
        ASSERT_EQ(vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error), 0) << error;
        rc_interpreter_only = 1;
        rc_interpreter_init();
        vx_audio_enabled = 1;
        vx_power_on();
        int16_t drain[8192];
        // Input alternates every 25 frames between 0x18 and 0x24. A snapshot is taken at frames 0,
        // 20, …, 180, giving ten snapshots; taken[3] is the one from frame 60.
        for (int f = 0; f < 200; ++f) {
            vx.inputs.player[0] = static_cast<uint8_t>((f / 25) & 1 ? 0x18 : 0x24);
            vx_run_frame();
            // The audio is drained each frame until a read comes back short of 4096, so the sound
            // buffer never fills during the session.
            while (vx_audio_read(drain, 4096) == 4096) {
            }
            if (f % 20 == 0) taken.push_back(save());
        }
        // The lambda captures nothing so it can become a VxSoundListener; it reaches the static
        // mid_frame instead. Only the first sound command saves a snapshot, which lands at index
        // 10, inside a frame.
        const VxSoundListener take = [](uint8_t) {
            if (!mid_frame) taken.push_back(save());
            mid_frame = true;
        };
        vx_sound_listen(take);
        vx.inputs.player[0] = 0x10;
        // Stops after the frame in which the listener fired, or after 30 frames if no sound
        // command came; the first test then fails on mid_frame.
        for (int f = 0; f < 30 && !mid_frame; ++f) vx_run_frame();
        vx_sound_unlisten(take);
        // Input is cleared before the last snapshot, which is taken between frames. taken.back()
        // refers to this snapshot.
        vx.inputs.player[0] = 0;
        taken.push_back(save());
    }
    static void TearDownTestSuite() {
        taken.clear();
        vx_roms_free(vx_roms);
    }

    static inline std::vector<Bytes> taken;
    static inline bool mid_frame = false;
};

TEST_F(Snapshots, EverySnapshotTheBoardMakesLoads) {
    // Without a mid-frame snapshot the list is shorter, and the checks below would cover no
    // snapshot taken inside a frame.
    ASSERT_TRUE(mid_frame) << "the cartridge sent no sound command";
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(vx_state_verify(taken[i].data(), taken[i].size()), 0) << "snapshot " << i << ": " << vx_state_error();
    }
    // Loading one and running on gives the same as running from it again.
    ASSERT_EQ(vx_state_load(taken[3].data(), taken[3].size()), 0);
    for (int f = 0; f < 5; ++f) vx_run_frame();
    const Bytes first = save();
    ASSERT_EQ(vx_state_load(taken[3].data(), taken[3].size()), 0);
    for (int f = 0; f < 5; ++f) vx_run_frame();
    EXPECT_TRUE(save() == first);
}

// The runtime's interrupt level is not part of a snapshot: loading derives
// it from the pending flags, or an interrupt pending in the snapshot would
// be taken late or one acknowledged since would be taken again.
TEST_F(Snapshots, LoadingDerivesTheInterruptLevelFromThePendingFlags) {
    // The expected level is the highest pending one, so {1, 1, 0} gives 2 and {1, 1, 1} gives 3.
    struct Case {
        uint8_t pending[3];  // levels 1, 2, 3
        int level;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{1, 1, 0}, 2}, {{0, 0, 1}, 3}, {{1, 1, 1}, 3},
    };
    for (const Case& c : cases) {
        // Each case starts from the last snapshot (between frames) and resets the three pending
        // bytes.
        Bytes b = taken.back();
        for (int i = 0; i < 3; ++i) put<uint8_t>(b, BOARD_AT + offsetof(BoardState, irq_pending) + i, c.pending[i]);
        reseal(b);
        // Presetting -1, which no case expects, shows that the load itself set the level.
        rc_irq_level = -1;
        ASSERT_EQ(vx_state_load(b.data(), b.size()), 0) << vx_state_error();
        EXPECT_EQ(rc_irq_level, c.level) << int{c.pending[0]} << int{c.pending[1]} << int{c.pending[2]};
    }
}

// Each case damages one field of a real snapshot (between frames) and
// recomputes the checksum, as a hand-made file would.
TEST_F(Snapshots, FieldsOutOfRangeAreRefusedWithTheirReason) {
    using Edit = std::function<void(Bytes&)>;
    // Read from the untouched snapshot so the far-ahead case adds 2^40 to a real cycle count.
    const int64_t cycles = get<int64_t>(taken.back(), CPU_AT + offsetof(CpuState, cycles));
    // Helpers that turn a field offset into a snapshot offset for the board and the sound board.
    auto board = [](size_t field) { return BOARD_AT + field; };
    auto sound = [](size_t field) { return SOUND_AT + field; };
    auto fm_op = [](size_t field) {
        return YM_AT + offsetof(ym::Chip, ch) + sizeof(ym::FmChannel) + field;  // channel 2, operator 1
    };
    struct Case {
        const char* name;
        Edit edit;
        const char* reason;
    };
    const Case cases[] = {
        {"program bank at the end of the address space",
         [&](Bytes& b) { put<uint32_t>(b, board(offsetof(BoardState, bank_base)), 0xFFFFFFFF); }, "program bank"},
        {"program bank past the register's eight",
         [&](Bytes& b) { put<uint32_t>(b, board(offsetof(BoardState, bank_base)), 0x900000); }, "program bank"},
        {"program bank between two megabytes",
         [&](Bytes& b) { put<uint32_t>(b, board(offsetof(BoardState, bank_base)), 0x280000); }, "program bank"},
        {"program bank 0", [&](Bytes& b) { put<uint32_t>(b, board(offsetof(BoardState, bank_base)), 0); },
         "program bank"},
        {"animation switch 2", [&](Bytes& b) { put<uint8_t>(b, board(offsetof(BoardState, anim_off)), 2); },
         "animation switch"},
        {"raster timer control with its low bits",
         [&](Bytes& b) { put<uint16_t>(b, board(offsetof(BoardState, timer_control)), 0x01F0); }, "raster timer's control"},
        {"video RAM address past the end",
         [&](Bytes& b) { put<uint16_t>(b, board(offsetof(BoardState, vram_address)), 0x8800); }, "video RAM"},
        {"palette bank 2", [&](Bytes& b) { put<uint8_t>(b, board(offsetof(BoardState, palette_bank)), 2); },
         "board latch"},
        {"next line past the frame", [&](Bytes& b) { put<int32_t>(b, board(offsetof(BoardState, next_line)), 265); },
         "next line"},
        {"frame base off a frame boundary",
         [&](Bytes& b) { put<int64_t>(b, board(offsetof(BoardState, frame_base)), get<int64_t>(b, board(offsetof(BoardState, frame_base))) + 1); },
         "frame base"},
        {"frame base far in the past",
         [&](Bytes& b) { put<int64_t>(b, board(offsetof(BoardState, frame_base)), -240 * 768); }, "next line's time"},
        {"cycle count far ahead",
         [&](Bytes& b) { put<int64_t>(b, CPU_AT + offsetof(CpuState, cycles), cycles + (int64_t{1} << 40)); },
         "next line's time"},
        {"negative cycle count", [&](Bytes& b) { put<int64_t>(b, CPU_AT + offsetof(CpuState, cycles), -1); },
         "cycle count"},
        {"interrupt mask 8", [&](Bytes& b) { put<uint8_t>(b, CPU_AT + offsetof(CpuState, int_mask), 8); },
         "interrupt mask"},
        {"raster timer long past",
         [&](Bytes& b) { put<int64_t>(b, board(offsetof(BoardState, timer_next)), 0); }, "raster timer"},
        {"watchdog deadline long past",
         [&](Bytes& b) { put<int64_t>(b, board(offsetof(BoardState, watchdog_deadline)), INT64_MIN); }, "watchdog"},
        {"calendar tick far in the past",
         [&](Bytes& b) { put<int64_t>(b, RTC_AT + offsetof(Rtc, last_tick), INT64_MIN); }, "calendar's last tick"},
        {"calendar wave period negative",
         [&](Bytes& b) { put<int64_t>(b, RTC_AT + offsetof(Rtc, tp_half), -5); }, "period"},
        {"Z80 step outside its table",
         [&](Bytes& b) { put<uint16_t>(b, sound(offsetof(SoundBoard, z80_regs) + offsetof(Z80, step)), 0xFFFF); },
         "Z80's step"},
        {"Z80 index choice 3",
         [&](Bytes& b) { put<uint8_t>(b, sound(offsetof(SoundBoard, z80_regs) + offsetof(Z80, ixy)), 3); },
         "index register"},
        {"Z80 time far behind", [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, z80_time)), 0); },
         "Z80's time"},
        {"Z80 time at the end of time",
         [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, z80_time)), INT64_MAX); }, "Z80's time"},
        {"raster timer at the start of time",
         [&](Bytes& b) { put<int64_t>(b, board(offsetof(BoardState, timer_next)), INT64_MIN); }, "raster timer"},
        {"YM2610 timer at the start of time",
         [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, ym_timer) + 8), INT64_MIN); }, "timer's expiry"},
        {"YM2610 timer far behind",
         [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, ym_timer)), 5); }, "timer's expiry"},
        {"next sample off its tick",
         [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, next_sample)), get<int64_t>(b, sound(offsetof(SoundBoard, next_sample))) + 1); },
         "next sample"},
        {"SSG clock count huge",
         [&](Bytes& b) { put<int64_t>(b, sound(offsetof(SoundBoard, ssg_clocks)), int64_t{1} << 40); },
         "SSG clock"},
        {"FM key scaling 4", [&](Bytes& b) { put<uint8_t>(b, fm_op(offsetof(ym::FmOp, ks)), 4); },
         "FM operator setting"},
        {"FM feedback 11",
         [&](Bytes& b) { put<uint8_t>(b, YM_AT + offsetof(ym::Chip, ch) + sizeof(ym::FmChannel) + offsetof(ym::FmChannel, fb), 11); },
         "FM channel setting"},
        {"FM AMS 4",
         [&](Bytes& b) { put<uint8_t>(b, YM_AT + offsetof(ym::Chip, ch) + offsetof(ym::FmChannel, ams), 4); },
         "FM channel setting"},
        {"ADPCM-A step 49",
         [&](Bytes& b) { put<uint8_t>(b, YM_AT + offsetof(ym::Chip, pa) + offsetof(ym::AdpcmA, step), 49); },
         "ADPCM-A"},
        {"ADPCM-B accumulator past 16 bits",
         [&](Bytes& b) { put<int32_t>(b, YM_AT + offsetof(ym::Chip, pb) + offsetof(ym::AdpcmB, acc), 1 << 20); },
         "ADPCM-B"},
        {"SSG envelope level 32",
         [&](Bytes& b) { put<uint8_t>(b, YM_AT + offsetof(ym::Chip, ssg) + offsetof(ym::Ssg, env_level), 32); },
         "SSG envelope"},
    };
    // Loading the base snapshot first makes the machine match it. Every refused load is then
    // compared against this saved state.
    ASSERT_EQ(vx_state_load(taken.back().data(), taken.back().size()), 0);
    const Bytes machine = save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each edit is followed by reseal, so the checksum is valid and only the damaged field can
        // cause the refusal; the reason text must name it.
        Bytes bad = taken.back();
        c.edit(bad);
        reseal(bad);
        // A refused load returns -1 and must leave the machine unchanged. Otherwise the save below
        // would differ from machine.
        EXPECT_EQ(vx_state_load(bad.data(), bad.size()), -1);
        EXPECT_NE(std::string(vx_state_error()).find(c.reason), std::string::npos) << vx_state_error();
        EXPECT_TRUE(save() == machine) << "a refused snapshot changed the machine";
    }
}

// Every value the bank register, the animation switch and the timer's
// control can hold loads.
TEST_F(Snapshots, EveryValueTheRegistersCanHoldLoads) {
    // Banks 1 to 8 give bases 0x100000 to 0x800000 in steps of one megabyte, and the animation
    // switch alternates 1 and 0. The timer control takes (bank * 0x30) & 0xF0: 0x30, 0x60, 0x90,
    // 0xC0, 0xF0, 0x20, 0x50 and 0x80, with the low nibble always clear.
    for (uint32_t bank = 1; bank <= 8; ++bank) {
        Bytes b = taken.back();
        put<uint32_t>(b, BOARD_AT + offsetof(BoardState, bank_base), bank << 20);
        put<uint8_t>(b, BOARD_AT + offsetof(BoardState, anim_off), static_cast<uint8_t>(bank & 1));
        put<uint16_t>(b, BOARD_AT + offsetof(BoardState, timer_control), static_cast<uint16_t>((bank * 0x30) & 0xF0));
        reseal(b);
        // vx_state_verify checks without loading, so the machine is not changed by this loop.
        EXPECT_EQ(vx_state_verify(b.data(), b.size()), 0) << bank << ": " << vx_state_error();
    }
}

// No reseal here, so each case is refused by the checks on magic, version, length or checksum that
// run before any field check. A one-byte change anywhere fails the checksum.
TEST_F(Snapshots, DamagedOrForeignFilesAreRefusedBeforeAnyField) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        const char* reason;
    };
    const Case cases[] = {
        {"one byte of work RAM changed", [](Bytes& b) { b[BOARD_AT + 100] ^= 0x40; }, "checksum"},
        {"checksum itself changed", [](Bytes& b) { b.back() ^= 1; }, "checksum"},
        {"cut by one byte", [](Bytes& b) { b.pop_back(); }, "length"},
        {"one byte too many", [](Bytes& b) { b.push_back(0); }, "length"},
        {"format version 5", [](Bytes& b) { put<uint32_t>(b, 8, 5); }, "version"},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }, "not a machine snapshot"},
        {"empty", [](Bytes& b) { b.clear(); }, "not a machine snapshot"},
    };
    // The reference is whatever state the machine is in now, since the cases below do not load a
    // snapshot first.
    const Bytes machine = save();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the frame-0 snapshot. The "empty" case passes a zero length, which must be refused
        // as not a snapshot rather than read.
        Bytes bad = taken.front();
        c.edit(bad);
        EXPECT_EQ(vx_state_load(bad.data(), bad.size()), -1);
        EXPECT_NE(std::string(vx_state_error()).find(c.reason), std::string::npos) << vx_state_error();
        EXPECT_TRUE(save() == machine);
    }
}

}  // namespace

// The checks a snapshot passes before any of it is loaded. A snapshot is a
// file on the player's disk: it can be damaged, or made by hand. Every
// field that later code trusts (as an index, a shift, a loop bound or a
// time the scheduler catches up to) is checked here against what the board
// itself can produce, straight from the buffer, so that a refused snapshot
// leaves the machine untouched and the check allocates nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "board/cores/ym2610.h"
#include "board/cores/ym2610_chip.h"
#include "board/cores/z80.h"
#include "board/rtc.h"
#include "board/sound_board.h"
#include "board/state.h"
#include "board/video.h"

namespace {

constexpr int64_t LINE = VX_CYCLES_PER_LINE;
constexpr int64_t FRAME = VX_CYCLES_PER_FRAME;
// Power-on puts time 0 at the start of line 240 of a frame.
constexpr int64_t FIRST_FRAME_BASE = -240 * LINE;
// About three years of board time: far beyond any session, and small enough
// that every sum of times below stays far from overflowing.
constexpr int64_t MAX_CYCLES = int64_t{1} << 50;
// The longest interval the raster timer can be loaded with.
constexpr int64_t MAX_TIMER_SPAN = vx_timer_period(0xFFFFFFFF);
// The sound board counts 24 MHz ticks: two per 68000 cycle.
constexpr int64_t TICKS_PER_CYCLE = 2;
// The YM2610's longest timer period (timer B at 0) in ticks.
constexpr int64_t MAX_YM_TIMER = 3 * 144 * 16 * 256;
constexpr int64_t SSG_WINDOW_TICKS = 480000;
// At most five SSG clocks per output sample in a 20 ms window.
constexpr int64_t MAX_SSG_CLOCKS = 5 * (SSG_WINDOW_TICKS / 432 + 2);

// The file's bytes of one part, read at the offsets the records have.
struct Reader {
    const uint8_t* base;
    template <typename T>
    T at(size_t offset) const {
        T value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    }
};

bool in(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Each check names what it found wrong; the first failing one is reported.
#define REQUIRE(condition, what)                       \
    do {                                               \
        if (!(condition)) return "snapshot refused: " what; \
    } while (0)

const char* check_cpu(const CpuState& cpu) {
    REQUIRE(in(cpu.cycles, 0, MAX_CYCLES), "the 68000 cycle count is out of range");
    REQUIRE(in(cpu.insn_start, 0, cpu.cycles), "the 68000's instruction start is not before its cycle count");
    REQUIRE(cpu.pc <= 0xFFFFFF, "the 68000 program counter is wider than 24 bits");
    REQUIRE(cpu.int_mask <= 7, "the 68000 interrupt mask is out of range");
    const uint8_t flags[] = {cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v,
                             cpu.flag_c, cpu.supervisor, cpu.trace, cpu.stopped};
    for (uint8_t f : flags) REQUIRE(f <= 1, "a 68000 flag is neither 0 nor 1");
    return nullptr;
}

const char* check_board(Reader b, int64_t cycles) {
    const uint8_t latches[] = {b.at<uint8_t>(offsetof(BoardState, shadow)),
                               b.at<uint8_t>(offsetof(BoardState, cart_vectors)),
                               b.at<uint8_t>(offsetof(BoardState, cart_fix)),
                               b.at<uint8_t>(offsetof(BoardState, backup_unlocked)),
                               b.at<uint8_t>(offsetof(BoardState, palette_bank))};
    for (uint8_t l : latches) REQUIRE(l <= 1, "a board latch is neither 0 nor 1");
    // The bank register's three bits select one of eight megabytes of the
    // program from the second on; the bus reads the banked area from there.
    const auto bank = b.at<uint32_t>(offsetof(BoardState, bank_base));
    REQUIRE(bank % 0x100000 == 0 && in(bank, 0x100000, 0x800000),
            "the program bank is not one the bank register can select");
    // The address register keeps 15 bits, or 11 in the upper area.
    REQUIRE(b.at<uint16_t>(offsetof(BoardState, vram_address)) < 0x8800,
            "the video RAM address is outside video RAM");
    REQUIRE(b.at<uint8_t>(offsetof(BoardState, anim_off)) <= 1, "the video chip's animation switch is neither 0 nor 1");
    REQUIRE((b.at<uint16_t>(offsetof(BoardState, timer_control)) & ~0xF0) == 0,
            "the raster timer's control holds bits the register has not");
    for (int i = 0; i < 3; ++i)
        REQUIRE(b.at<uint8_t>(offsetof(BoardState, irq_pending) + i) <= 1,
                "an interrupt request is neither 0 nor 1");

    const auto frame_base = b.at<int64_t>(offsetof(BoardState, frame_base));
    const auto next_line = b.at<int32_t>(offsetof(BoardState, next_line));
    const auto line_offset = b.at<int32_t>(offsetof(BoardState, line_offset));
    REQUIRE(in(frame_base, FIRST_FRAME_BASE, MAX_CYCLES) && (frame_base - FIRST_FRAME_BASE) % FRAME == 0,
            "the frame base is not a frame boundary");
    REQUIRE(in(next_line, 0, VX_LINES_PER_FRAME), "the next line is outside the frame");
    REQUIRE(in(line_offset, -LINE, LINE), "the line offset is out of range");
    // The 68000 is inside the line before the next one to start; a
    // generous margin either way, but never a gap the scheduler would take
    // a long time to cross.
    const int64_t next_start = frame_base + line_offset + int64_t{next_line} * LINE;
    REQUIRE(in(next_start, cycles - 60 * FRAME, cycles + 2 * LINE),
            "the next line's time does not fit the cycle count");

    const auto timer_next = b.at<int64_t>(offsetof(BoardState, timer_next));
    REQUIRE(timer_next == -1 || in(timer_next, cycles - FRAME, cycles + MAX_TIMER_SPAN + FRAME),
            "the raster timer's time does not fit the cycle count");
    const auto watchdog = b.at<int64_t>(offsetof(BoardState, watchdog_deadline));
    REQUIRE(in(watchdog, cycles - FRAME, cycles + 16 * FRAME), "the watchdog deadline does not fit the cycle count");
    REQUIRE(in(b.at<int64_t>(offsetof(BoardState, last_reset_cycle)), 0, cycles + FRAME),
            "the last reset time does not fit the cycle count");
    return nullptr;
}

const char* check_machine_tail(Reader t, int64_t cycles) {
    // irq_since[4], vblank_done, reload_done follow the 68000 record.
    for (int level = 1; level <= 3; ++level)
        REQUIRE(in(t.at<int64_t>(8 * level), -FRAME, cycles + FRAME),
                "an interrupt's raise time does not fit the cycle count");
    REQUIRE(t.at<uint32_t>(32) <= 1 && t.at<uint32_t>(36) <= 1, "a frame event flag is neither 0 nor 1");
    return nullptr;
}

const char* check_rtc(const Rtc& r, int64_t cycles) {
    REQUIRE(r.command <= 15 && r.mode <= 15, "the calendar's command is out of range");
    const uint32_t flags[] = {r.last_clock, r.last_strobe, r.data_in, r.tp_level, r.out_level,
                              r.out_pulse, r.running, r.preset};
    for (uint32_t f : flags) REQUIRE(f <= 1, "a calendar line is neither 0 nor 1");
    REQUIRE(in(r.tp_half, 0, 30 * RTC_SECOND) && in(r.out_half, 0, 30 * RTC_SECOND),
            "a calendar wave's period is out of range");
    REQUIRE(in(r.tp_base, 0, cycles + FRAME) && in(r.out_base, 0, cycles + FRAME),
            "a calendar wave's start does not fit the cycle count");
    REQUIRE(in(r.last_tick, 0, cycles + FRAME), "the calendar's last tick does not fit the cycle count");
    return nullptr;
}

const char* check_z80(const Z80& z) {
    REQUIRE(z80_step_valid(z.step), "the Z80's step is not one of its own");
    REQUIRE(z.ixy <= 2, "the Z80's index register choice is out of range");
    REQUIRE(z.im <= 2, "the Z80's interrupt mode is out of range");
    const uint8_t flags[] = {z.iff1, z.iff2, z.ei, z.p, z.halted, z.nmi_line, z.nmi_pending};
    for (uint8_t f : flags) REQUIRE(f <= 1, "a Z80 flag is neither 0 nor 1");
    return nullptr;
}

const char* check_sound(Reader r, int64_t cycles) {
    const auto z80 = r.at<Z80>(offsetof(SoundBoard, z80_regs));
    if (const char* why = check_z80(z80)) return why;

    const auto z80_time = r.at<int64_t>(offsetof(SoundBoard, z80_time));
    const auto ym_time = r.at<int64_t>(offsetof(SoundBoard, ym_time));
    // The sound board trails the 68000 by at most a few lines; it may be
    // ahead of it while it runs alone (the sound test).
    // (Values from the file are only ever compared with sums of checked
    // ones, so that no subtraction can overflow.)
    const int64_t now = TICKS_PER_CYCLE * cycles;
    REQUIRE(z80_time >= 0 && in(z80_time, now - 2 * TICKS_PER_CYCLE * FRAME, now + 60 * TICKS_PER_CYCLE * FRAME),
            "the Z80's time does not fit the cycle count");
    REQUIRE(in(ym_time, z80_time - 2 * TICKS_PER_CYCLE * FRAME, z80_time + 64), "the YM2610's time does not fit the Z80's");
    for (int t = 0; t < 2; ++t) {
        const auto expiry = r.at<int64_t>(offsetof(SoundBoard, ym_timer) + 8 * t);
        REQUIRE(expiry == -1 || in(expiry, z80_time - 64, z80_time + MAX_YM_TIMER + 2 * TICKS_PER_CYCLE * FRAME),
                "a YM2610 timer's expiry does not fit the Z80's time");
    }
    const auto sample_index = r.at<uint64_t>(offsetof(SoundBoard, sample_index));
    const auto next_sample = r.at<int64_t>(offsetof(SoundBoard, next_sample));
    REQUIRE(sample_index <= (uint64_t{1} << 40), "the sample count is out of range");
    // Samples fall every 432 or 433 ticks, always at the same ticks.
    const int64_t due = static_cast<int64_t>((sample_index * 24000000ull + 24055554ull) / VX_SAMPLE_RATE + 6);
    REQUIRE(next_sample == due, "the next sample's tick does not fit the sample count");
    REQUIRE(in(next_sample, z80_time - 64, z80_time + 1000), "the next sample's tick does not fit the Z80's time");
    const auto window = r.at<int64_t>(offsetof(SoundBoard, ssg_window));
    REQUIRE(in(window, 0, z80_time / SSG_WINDOW_TICKS + 1), "the SSG window does not fit the Z80's time");
    REQUIRE(in(r.at<int64_t>(offsetof(SoundBoard, ssg_clocks)), 0, MAX_SSG_CLOCKS),
            "the SSG clock count is out of range");
    const uint8_t flags[] = {r.at<uint8_t>(offsetof(SoundBoard, command_pending)),
                             r.at<uint8_t>(offsetof(SoundBoard, nmi_enabled))};
    for (uint8_t f : flags) REQUIRE(f <= 1, "a sound latch flag is neither 0 nor 1");
    REQUIRE(r.at<uint32_t>(offsetof(SoundBoard, ym_irq)) <= 1 && r.at<uint32_t>(offsetof(SoundBoard, int_ack)) <= 1,
            "a sound interrupt line is neither 0 nor 1");
    return nullptr;
}

const char* check_fm(const ym::FmChannel& ch) {
    REQUIRE(ch.fnum <= 0x7FF && ch.block <= 7, "a YM2610 FM frequency is out of range");
    REQUIRE(ch.alg <= 7 && ch.fb <= 7 && ch.pan <= 3 && ch.ams <= 3 && ch.pms <= 7,
            "a YM2610 FM channel setting is out of range");
    for (int32_t out : ch.fb_out) REQUIRE(in(out, -8192, 8191), "a YM2610 FM feedback value is out of range");
    for (const ym::FmOp& op : ch.op) {
        REQUIRE(op.phase <= 0xFFFFF && op.inc <= 0xFFFFF, "a YM2610 FM phase is out of range");
        REQUIRE(in(op.att, 0, ym::EG_MAX), "a YM2610 FM envelope level is out of range");
        REQUIRE(op.state <= ym::EG_RELEASE, "a YM2610 FM envelope state is out of range");
        REQUIRE(op.key <= 3 && op.ssg_inv <= 1 && op.ssg_hold <= 1 && op.am <= 1,
                "a YM2610 FM operator flag is out of range");
        REQUIRE(op.kc <= 31 && op.dt <= 7 && op.mul <= 15 && op.tl <= 127 && op.ks <= 3,
                "a YM2610 FM operator setting is out of range");
        REQUIRE(op.ar <= 31 && op.dr <= 31 && op.sr <= 31 && op.sl <= 15 && op.rr <= 15 && op.ssg <= 15,
                "a YM2610 FM envelope rate is out of range");
    }
    return nullptr;
}

const char* check_ym(const ym::Chip& c) {
    REQUIRE(c.lfo_rate <= 7 && c.lfo_step <= 127 && c.lfo_am <= 126 && in(c.lfo_pm, -7, 7) &&
                c.lfo_count <= 109 && c.lfo_on <= 1,
            "the YM2610 LFO is out of range");
    REQUIRE(c.eg_div <= 2 && c.adpcma_div <= 2 && c.irq <= 1 && c.csm_keyed <= 1,
            "a YM2610 divider or flag is out of range");
    for (int i = 0; i < 3; ++i)
        REQUIRE(c.special_fnum[i] <= 0x7FF && c.special_block[i] <= 7, "a YM2610 FM frequency is out of range");
    REQUIRE(c.adpcma_total <= 63, "the YM2610 ADPCM-A total level is out of range");
    for (const ym::FmChannel& ch : c.ch)
        if (const char* why = check_fm(ch)) return why;

    const ym::Ssg& s = c.ssg;
    for (int i = 0; i < 3; ++i) {
        REQUIRE(in(s.tone_period[i], 1, 4095), "a YM2610 SSG tone period is out of range");
        REQUIRE(in(s.amp[i], 0, 10922), "a YM2610 SSG amplitude is out of range");
    }
    REQUIRE(in(s.noise_period, 2, 62) && in(s.env_period, 1, 65535) && s.lfsr <= 0x1FFFF,
            "a YM2610 SSG period is out of range");
    // The step counter stops at 32 while the envelope holds.
    REQUIRE(s.env_step <= 32 && s.env_level <= 31 && s.env_shape <= 15 && s.env_attack <= 1 &&
                s.env_holding <= 1 && s.phase <= 1 && s.tone_out <= 7,
            "the YM2610 SSG envelope is out of range");

    for (const ym::AdpcmA& a : c.pa) {
        REQUIRE(a.step <= 48 && a.level <= 31 && a.pan <= 3 && in(a.acc, -2048, 2047) && a.playing <= 2 &&
                    a.low <= 1,
                "a YM2610 ADPCM-A channel is out of range");
    }
    const ym::AdpcmB& b = c.pb;
    REQUIRE(in(b.acc, -32768, 32767) && in(b.prev, -32768, 32767) && in(b.delta, 0, 24576) && b.pos <= 0xFFFF &&
                b.pan <= 3 && b.playing <= 2 && b.repeat <= 1 && b.low <= 1,
            "the YM2610 ADPCM-B channel is out of range");
    return nullptr;
}

#undef REQUIRE

}  // namespace

const char* vx_state_check_parts(const uint8_t* blocks, size_t length) {
    // The layout the state functions write, part by part.
    constexpr size_t CPU_AT = sizeof(BoardState);
    constexpr size_t TAIL_AT = CPU_AT + sizeof(CpuState);
    constexpr size_t RTC_AT = TAIL_AT + 32 + 4 + 4;
    constexpr size_t SOUND_AT = RTC_AT + sizeof(Rtc);
    constexpr size_t YM_SIZE_AT = SOUND_AT + sizeof(SoundBoard);
    constexpr size_t YM_AT = YM_SIZE_AT + 4;
    if (length != YM_AT + sizeof(ym::Chip) || ym_state_size() != sizeof(ym::Chip))
        return "snapshot refused: its parts do not have this build's sizes";

    const Reader r{blocks};
    const auto cpu = r.at<CpuState>(CPU_AT);
    if (const char* why = check_cpu(cpu)) return why;
    if (const char* why = check_board(Reader{blocks}, cpu.cycles)) return why;
    if (const char* why = check_machine_tail(Reader{blocks + TAIL_AT}, cpu.cycles)) return why;
    if (const char* why = check_rtc(r.at<Rtc>(RTC_AT), cpu.cycles)) return why;
    if (const char* why = check_sound(Reader{blocks + SOUND_AT}, cpu.cycles)) return why;
    if (r.at<uint32_t>(YM_SIZE_AT) != sizeof(ym::Chip)) return "snapshot refused: the YM2610 state has another size";
    return check_ym(r.at<ym::Chip>(YM_AT));
}

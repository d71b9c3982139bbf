// The calendar chip. The BIOS clocks commands and data in serially, strobes
// to latch a command, and reads the time back bit by bit on the data-out
// line; the TP line gives it a steady square wave to count against.
#include "board/rtc.h"

#include <SDL3/SDL_time.h>

#include <cstring>

#include "board/board.h"
#include "board/state.h"

// The single chip record; vx_rtc_state saves and loads it as one raw block, so its layout is held
// by the header's static_asserts.
Rtc rtc;

namespace {

// A time preset survives the clearing of the record at power-on.
struct PresetTime {
    uint8_t seconds, minutes, hours, day, month_weekday, year;
};
// Lives outside rtc because vx_rtc_init replaces rtc with a cleared record; it is copied back only
// when rtc.preset was set.
PresetTime preset_time;

constexpr uint8_t MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint8_t to_bcd(int value) {
    // Reduces to two digits first: 2024 gives 0x24, and -1 becomes 99, giving 0x99.
    value %= 100;
    if (value < 0) value += 100;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

int from_bcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0xF); }

// Carries only into the tens nibble: 0x09 becomes 0x10 and 0x23 becomes 0x24, so callers wrap at
// 59, 23 or 99 themselves.
uint8_t bcd_increment(uint8_t bcd) { return static_cast<uint8_t>((bcd & 0xF) >= 9 ? (bcd & 0xF0) + 0x10 : bcd + 1); }

int month_length() {
    // The month nibble is plain binary, not BCD; an out-of-range month counts 31 days, and
    // February has 29 when the BCD year divides by 4.
    const int month = rtc.month_weekday >> 4;
    if (month < 1 || month > 12) return 31;
    if (month == 2 && from_bcd(rtc.year) % 4 == 0) return 29;
    return MONTH_DAYS[month - 1];
}

void next_day() {
    uint8_t month = rtc.month_weekday >> 4;
    uint8_t weekday = static_cast<uint8_t>(((rtc.month_weekday & 0xF) + 1) % 7);
    if (from_bcd(rtc.day) >= month_length()) {
        rtc.day = 0x01;
        if (month == 12) {
            month = 1;
            // December rolls into January of the next year; 0x99 wraps to 0x00 because
            // bcd_increment would give 0xA0.
            rtc.year = rtc.year >= 0x99 ? 0x00 : bcd_increment(rtc.year);
        } else {
            month = static_cast<uint8_t>((month + 1) & 0xF);
        }
    } else {
        rtc.day = bcd_increment(rtc.day);
    }
    rtc.month_weekday = static_cast<uint8_t>((month << 4) | weekday);
}

void next_second() {
    // BCD bytes order like their values, so they compare directly against 0x59 and 0x23; 23:59:59
    // rolls to 00:00:00 and the next day.
    if (rtc.seconds < 0x59) { rtc.seconds = bcd_increment(rtc.seconds); return; }
    rtc.seconds = 0;
    if (rtc.minutes < 0x59) { rtc.minutes = bcd_increment(rtc.minutes); return; }
    rtc.minutes = 0;
    if (rtc.hours < 0x23) { rtc.hours = bcd_increment(rtc.hours); return; }
    rtc.hours = 0;
    next_day();
}

// A square wave with base B, half period H and level V.
int wave(int64_t base, int64_t half, uint32_t level, int64_t t) {
    if (half <= 0 || t < base) return static_cast<int>(level & 1);
    // Each whole half period since base flips the output: with level 0 and half 100, base..base+99
    // read 1 and base+100..base+199 read 0.
    return static_cast<int>((level ^ 1 ^ static_cast<uint32_t>((t - base) / half)) & 1);
}

// Re-basing keeps the wave's present level and counts from t.
void rebase_tp(int64_t t) {
    rtc.tp_level = static_cast<uint32_t>(wave(rtc.tp_base, rtc.tp_half, rtc.tp_level, t));
    rtc.tp_base = t;
}

void rebase_out(int64_t t) {
    rtc.out_level = static_cast<uint32_t>(wave(rtc.out_base, rtc.out_half, rtc.out_level, t));
    rtc.out_base = t;
}

uint64_t shift_value() {
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i) v = (v << 8) | rtc.shift[i];
    return v;
}

void set_shift(uint64_t v) {
    for (int i = 0; i < 6; ++i) rtc.shift[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The six time fields lie in the record in the shift register's order.
uint8_t* time_fields() { return &rtc.seconds; }

void strobe(int64_t t) {
    const int command = rtc.command & 0xF;
    rtc.mode = static_cast<uint8_t>(command);
    // Commands 0 and 4 to 14 also start the clock counting; command 2 stops it and 3 starts it.
    if (command == 0 || (command >= 4 && command <= 14)) rtc.running = 1;
    switch (command) {
    case 0:  // register hold
        rtc.out_pulse = 1;
        rebase_out(t);
        // A half period of 6,000,000 cycles is 1 Hz on data out; the TP half period of 93,750
        // cycles is 64 Hz.
        rtc.out_half = RTC_SECOND / 2;
        rebase_tp(t);
        rtc.tp_half = RTC_SECOND / 128;
        break;
    case 1:  // register shift
        rebase_out(t);
        rtc.out_half = 0;
        rtc.out_pulse = 0;
        break;
    case 2:  // time set and counter hold
        rtc.running = 0;
        rebase_out(t);
        rtc.out_half = 0;
        rtc.out_pulse = 0;
        // Relies on seconds..year sitting at offsets 7..12 in shift order, so shift byte i lands
        // in time field i.
        std::memcpy(time_fields(), rtc.shift, 6);
        break;
    case 3:  // time read
        rtc.running = 1;
        std::memcpy(rtc.shift, time_fields(), 6);
        rtc.out_pulse = 1;
        rebase_out(t);
        rtc.out_half = RTC_SECOND / 2;
        break;
    case 4:
    case 5:
    case 6:
    case 7: {
        static constexpr int64_t HZ[4] = {64, 256, 2048, 4096};
        rebase_tp(t);
        // For example command 5 picks 256 Hz: 12,000,000 / 512 = 23,437 cycles a half period, the
        // fraction dropped.
        rtc.tp_half = RTC_SECOND / (2 * HZ[command - 4]);
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
        static constexpr int64_t SECONDS[4] = {1, 10, 30, 60};
        rebase_tp(t);
        rtc.tp_half = SECONDS[command - 8] * (RTC_SECOND / 2);
        break;
    }
    default: break;
    }
}

}  // namespace

void vx_rtc_update(int64_t t) {
    const int64_t elapsed = t - rtc.last_tick;
    // Only whole seconds count and the remainder carries: 30,000,000 elapsed cycles count 2
    // seconds and move last_tick by 24,000,000, even while stopped.
    if (elapsed < RTC_SECOND) return;
    const int64_t seconds = elapsed / RTC_SECOND;
    if (rtc.running)
        for (int64_t i = 0; i < seconds; ++i) next_second();
    rtc.last_tick += seconds * RTC_SECOND;
}

void vx_rtc_init() {
    const uint32_t was_preset = rtc.preset;
    rtc = Rtc{};
    if (was_preset) {
        rtc.seconds = preset_time.seconds;
        rtc.minutes = preset_time.minutes;
        rtc.hours = preset_time.hours;
        rtc.day = preset_time.day;
        rtc.month_weekday = preset_time.month_weekday;
        rtc.year = preset_time.year;
        rtc.preset = 1;
    } else {
        SDL_Time now = 0;
        SDL_DateTime dt{};
        // If the host time cannot be read, the time fields stay zero from the cleared record.
        if (SDL_GetCurrentTime(&now) && SDL_TimeToDateTime(now, &dt, true)) {
            rtc.seconds = to_bcd(dt.second);
            rtc.minutes = to_bcd(dt.minute);
            rtc.hours = to_bcd(dt.hour);
            rtc.day = to_bcd(dt.day);
            rtc.month_weekday = static_cast<uint8_t>((dt.month << 4) | (dt.day_of_week & 0xF));
            rtc.year = to_bcd(dt.year);
        }
    }
    rtc.last_tick = vx_cpu.cycles;
    rtc.running = 1;
}

void vx_rtc_set(int year, int month, int day, int weekday, int hour, int minute, int second) {
    rtc.seconds = to_bcd(second);
    rtc.minutes = to_bcd(minute);
    rtc.hours = to_bcd(hour);
    rtc.day = to_bcd(day);
    rtc.month_weekday = static_cast<uint8_t>(((month & 0xF) << 4) | (weekday & 0xF));
    rtc.year = to_bcd(year);
    rtc.preset = 1;
    preset_time = {rtc.seconds, rtc.minutes, rtc.hours, rtc.day, rtc.month_weekday, rtc.year};
}

void vx_rtc_write(uint8_t bits) {
    const int64_t t = vx_cpu.cycles;
    vx_rtc_update(t);
    rtc.data_in = bits & 1;
    const uint8_t clock = (bits >> 1) & 1;
    const uint8_t strobe_line = (bits >> 2) & 1;
    // On a rising clock edge the 4-bit command shifts right with data_in entering bit 3; in mode 1
    // the bit leaving the command enters the shift register at bit 47.
    if (clock && !rtc.last_clock) {
        const uint8_t leaving = rtc.command & 1;
        rtc.command = static_cast<uint8_t>((rtc.data_in << 3) | (rtc.command >> 1));
        if (rtc.mode == 1) set_shift((shift_value() >> 1) | (static_cast<uint64_t>(leaving) << 47));
    }
    rtc.last_clock = clock;
    // Handled after the clock in the same write, so the latched command includes any bit this
    // write clocked in.
    if (strobe_line && !rtc.last_strobe) strobe(t);
    rtc.last_strobe = strobe_line;
}

int vx_rtc_tp() { return wave(rtc.tp_base, rtc.tp_half, rtc.tp_level, vx_cpu.cycles); }

// Brings the clock up to date first; outside pulse mode the line is the shift register's lowest
// bit.
int vx_rtc_data() {
    vx_rtc_update(vx_cpu.cycles);
    if (!rtc.out_pulse) return rtc.shift[0] & 1;
    return wave(rtc.out_base, rtc.out_half, rtc.out_level, vx_cpu.cycles);
}

void vx_rtc_state(StateStream& stream) { vx_state_block(stream, &rtc, sizeof rtc); }

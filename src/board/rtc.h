// The calendar chip (a uPD4990A): serial commands, a 48-bit shift register,
// a running BCD clock and two square-wave outputs, all against the 68000
// cycle count (one second = 12,000,000 cycles).
#pragma once

#include <cstddef>
#include <cstdint>

struct StateStream;

// The chip's whole state, stored verbatim in snapshots.
struct Rtc {
    uint8_t shift[6];        // LSB first: sec, min, hour, day, month<<4|weekday, year
    uint8_t command;         // 4-bit command register
    uint8_t seconds;         // BCD
    uint8_t minutes;         // BCD
    uint8_t hours;           // BCD
    uint8_t day;             // BCD 01..31
    uint8_t month_weekday;   // month 1..12 (plain) << 4 | weekday 0..6 (0 = Sunday)
    uint8_t year;            // BCD 00..99
    uint8_t mode;            // command latched at the last strobe
    uint8_t last_clock;
    uint8_t last_strobe;
    uint8_t data_in;
    uint8_t reserved0[7];
    int64_t tp_base;         // TP square wave: counts from this cycle
    int64_t tp_half;         // half period in cycles; <= 0 holds tp_level
    uint32_t tp_level;
    uint32_t reserved1;
    int64_t out_base;        // 1 Hz data-output wave
    int64_t out_half;
    uint32_t out_level;
    uint32_t reserved2;
    uint32_t out_pulse;      // 1: data out shows the 1 Hz wave, 0: shift bit 0
    uint32_t reserved3;
    int64_t last_tick;       // cycle of the last whole second counted
    uint32_t running;
    uint32_t preset;         // time preset from the command line; survives power-on
};
static_assert(offsetof(Rtc, command) == 6);
static_assert(offsetof(Rtc, seconds) == 7);
static_assert(offsetof(Rtc, year) == 12);
static_assert(offsetof(Rtc, data_in) == 16);
static_assert(offsetof(Rtc, tp_base) == 24);
static_assert(offsetof(Rtc, tp_half) == 32);
static_assert(offsetof(Rtc, tp_level) == 40);
static_assert(offsetof(Rtc, out_base) == 48);
static_assert(offsetof(Rtc, out_half) == 56);
static_assert(offsetof(Rtc, out_level) == 64);
static_assert(offsetof(Rtc, out_pulse) == 72);
static_assert(offsetof(Rtc, last_tick) == 80);
static_assert(offsetof(Rtc, running) == 88);
static_assert(offsetof(Rtc, preset) == 92);
static_assert(sizeof(Rtc) == 96);

extern Rtc rtc;

constexpr int64_t RTC_SECOND = 12000000;

void vx_rtc_init();
// Presets the time (weekday 0 = Sunday); every later power-on of the process
// starts the clock from it instead of the host's local time.
void vx_rtc_set(int year, int month, int day, int weekday, int hour, int minute, int second);
void vx_rtc_write(uint8_t bits);  // bit 0 data, bit 1 clock, bit 2 strobe
int vx_rtc_tp();
int vx_rtc_data();
void vx_rtc_state(StateStream& stream);
// Advances the clock to cycle t (whole seconds only).
void vx_rtc_update(int64_t t);

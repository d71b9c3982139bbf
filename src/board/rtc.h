// The calendar chip: serial commands, a running BCD clock, TP and 1 Hz waves.
#pragma once

#include <cstdint>

struct StateStream;

void vx_rtc_init();
void vx_rtc_write(uint8_t bits);  // bit 0 data, bit 1 clock, bit 2 strobe
int vx_rtc_tp();
int vx_rtc_data();
void vx_rtc_state(StateStream& stream);

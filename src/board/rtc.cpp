// Placeholder until the calendar chip lands.
#include "board/rtc.h"

void vx_rtc_init() {}
void vx_rtc_write(uint8_t) {}
int vx_rtc_tp() { return 0; }
int vx_rtc_data() { return 0; }
void vx_rtc_state(StateStream&) {}

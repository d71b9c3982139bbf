// Board timing: lines, frames, the event scheduler, the watchdog and host
// calls of game routines. All times are 68000 cycles at 12 MHz.
#pragma once

#include <cstdint>

// Raise times of interrupt levels 1..3 (index 0 unused).
extern int64_t irq_since[4];
extern int32_t vblank_done;
extern int32_t reload_done;

void vx_power_on();
void vx_run_frame();
int64_t vx_next_limit();
void vx_catch_up(int64_t t);
int process_event(int64_t t);
void vx_irq_update();
int vx_call68k(uint32_t address, const uint32_t d[8], const uint32_t a[8], int64_t max_steps);

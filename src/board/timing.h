// Board timing: lines, frames, the event scheduler, the watchdog and host
// calls of game routines. All times are 68000 cycles at 12 MHz.
#pragma once

#include <cstdint>

// The interrupt levels the scheduler raises.
#include "board/irq.h"

extern int32_t vblank_done;
extern int32_t reload_done;

// Cycles the 68000 spends in its reset sequence before the first fetch.
extern int vx_reset_cycles;

// Event times relative to the frame base (line 240 + 29 and line 240 + 573).
constexpr int64_t VX_VBLANK_TIME = 240 * 768 + 29;
constexpr int64_t VX_RELOAD_TIME = 240 * 768 + 573;

void vx_power_on();
void vx_run_frame();
int64_t vx_next_limit();
void vx_catch_up(int64_t t);
int process_event(int64_t t);
int vx_call68k(uint32_t address, const uint32_t d[8], const uint32_t a[8], int64_t max_steps);

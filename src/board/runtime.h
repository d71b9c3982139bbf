// The 68000 execution runtime: steps the program one instruction (or one
// translated function) at a time with the board's cycle accounting, and
// takes interrupts at the points where a real 68000 samples them.
#pragma once

#include <cstdint>

#include "board/board.h"

using RcFunction = void (*)(CpuState& cpu);

extern RcFunction table_p1[524288];
extern RcFunction table_bios[65536];
extern int rc_interpreter_only;
extern int cpu_turbo;
extern int64_t rc_cycle_limit;
extern int rc_exit;
extern int rc_irq_level;
extern void (*rc_trace)(const CpuState& cpu);
extern uint64_t rc_recompiled_steps;
extern uint64_t rc_interpreted_steps;
extern uint32_t vx_pc_vblank;

void program_register();
int rc_register(uint32_t address, RcFunction function);
RcFunction rc_lookup(uint32_t address);
void rc_step(CpuState& cpu);
// Brings the runtime's next look at the scheduler forward to cycle t (a
// negative t, or one after the planned look, changes nothing).
void rc_look_by(int64_t t);
void rc_run(CpuState& cpu);
int rc_call(CpuState& cpu, uint32_t target, uint32_t return_address);
void rc_interpreter_init();
uint32_t rc_interpreter_step(CpuState& cpu);
int64_t rc_event(CpuState& cpu);

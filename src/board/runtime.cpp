// Placeholder until the runtime lands.
#include "board/runtime.h"

#include <limits>

RcFunction table_p1[524288];
RcFunction table_bios[65536];
int rc_interpreter_only;
int cpu_turbo;
int64_t rc_cycle_limit = std::numeric_limits<int64_t>::max();
int rc_exit;
int rc_irq_level;
void (*rc_trace)(const CpuState& cpu);
uint64_t rc_recompiled_steps;
uint64_t rc_interpreted_steps;
uint32_t vx_pc_vblank;

void program_register() {}
int rc_register(uint32_t address, RcFunction) { return static_cast<int>(address & 0xFFFFFF); }
RcFunction rc_lookup(uint32_t) { return nullptr; }
void rc_step(CpuState&) {}
void rc_run(CpuState&) {}
int rc_call(CpuState&, uint32_t, uint32_t) { return 0; }
void rc_interpreter_init() {}
uint32_t rc_interpreter_step(CpuState& cpu) { return cpu.pc; }
int64_t rc_event(CpuState&) { return rc_cycle_limit; }

// Placeholder until the scheduler lands.
#include "board/timing.h"

#include <limits>

int64_t irq_since[4];
int32_t vblank_done;
int32_t reload_done;

void vx_power_on() {}
void vx_run_frame() {}
int64_t vx_next_limit() { return std::numeric_limits<int64_t>::max(); }
void vx_catch_up(int64_t) {}
int process_event(int64_t) { return 0; }
void vx_irq_update() {}
int vx_call68k(uint32_t, const uint32_t*, const uint32_t*, int64_t) { return 0; }

// The board's three interrupt levels: level 1 the vertical blank, level 2
// the raster timer, level 3 the reset line. Every change of their state
// (a raise, the game's acknowledge, power-on, a loaded snapshot) goes
// through this module, which keeps the runtime's `rc_irq_level`, the
// highest pending level, in step with the pending flags.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/board.h"

// Raise times of interrupt levels 1..3 (index 0 unused).
extern int64_t irq_since[4];

// `rc_irq_level` = 3, 2 or 1 for the highest pending level, 0 for none.
void vx_irq_update();
// Level `level` (1..3) becomes pending at cycle `at`; a level already
// pending keeps its earlier raise time.
void vx_irq_raise(int level, int64_t at);
// The acknowledge register: bit 0 clears level 3, bit 1 level 2, bit 2
// level 1. Acknowledging level 1 calls `vx_on_vblank_ack` too, whether or
// not it was pending.
void vx_irq_acknowledge(uint16_t bits);
// Power-on: the reset line is held (level 3 pending since time 0, masked
// by the reset), the other levels are clear.
void vx_irq_power_on();

// The level the 68000 takes at its sampling point `t`: the highest one
// pending that was raised no later than t, or 0.
inline int vx_irq_sampled(int64_t t) {
    for (int level = 3; level >= 1; --level)
        if (vx.irq_pending[level - 1] && irq_since[level] <= t) return level;
    return 0;
}

// The earliest raise time among the pending levels that interrupt mask
// `mask` admits, or `limit` when that is earlier.
inline int64_t vx_irq_admitted(int mask, int64_t limit) {
    for (int level = 1; level <= 3; ++level)
        if (vx.irq_pending[level - 1] && mask < level) limit = std::min(limit, irq_since[level]);
    return limit;
}

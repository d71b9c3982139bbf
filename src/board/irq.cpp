// The interrupt levels' pending flags and raise times, and the runtime's
// view of them.
#include "board/irq.h"

#include <cstring>

#include "board/runtime.h"
#include "board/video.h"

int64_t irq_since[4];

void vx_irq_update() {
    // Scans down from level 3 and stops at the first pending flag (a level's flag is at index
    // level - 1); with none pending the loop ends at 0.
    int level = 3;
    while (level >= 1 && !vx.irq_pending[level - 1]) --level;
    rc_irq_level = level;
}

void vx_irq_raise(int level, int64_t at) {
    // Only a fresh raise is stamped: raising level 2 at cycle 100 and again at 150 keeps 100.
    if (!vx.irq_pending[level - 1]) irq_since[level] = at;
    vx.irq_pending[level - 1] = 1;
    vx_irq_update();
}

void vx_irq_acknowledge(uint16_t bits) {
    if (bits & 1) vx.irq_pending[2] = 0;
    if (bits & 2) vx.irq_pending[1] = 0;
    if (bits & 4) {
        vx.irq_pending[0] = 0;
        if (vx_on_vblank_ack) vx_on_vblank_ack();
    }
    vx_irq_update();
}

void vx_irq_power_on() {
    vx.irq_pending[0] = 0;
    vx.irq_pending[1] = 0;
    vx.irq_pending[2] = 1;
    std::memset(irq_since, 0, sizeof irq_since);
    vx_irq_update();
}

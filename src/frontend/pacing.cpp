/*
 * Turns the time between loop iterations into board frames when the display paces the loop, and
 * schedules one-frame sleeps when it does not.
 */
#include "frontend/pacing.h"

bool pacing_one_per_refresh(double hz) { return hz >= 58.0 && hz <= 62.0; }

int pacing_frames(Pacing& p, uint64_t now, bool synced, double hz) {
    const uint64_t elapsed = p.last && now > p.last ? now - p.last : 0;
    p.last = now;
    if (!synced || pacing_one_per_refresh(hz)) return 1;
    uint64_t sum = p.remainder + elapsed;
    // A lag past four frames runs one frame and drops the rest. For example, a 100 ms stall gives
    // one frame, not five.
    if (sum > MAX_LAG_NS) sum = FRAME_NS;
    p.remainder = sum % FRAME_NS;
    return static_cast<int>(sum / FRAME_NS);
}

uint64_t pacing_wait(Pacing& p, uint64_t now) {
    if (p.next_start == 0) p.next_start = now;
    const uint64_t deadline = p.next_start + FRAME_NS;
    if (now < deadline) {
        p.next_start = deadline;
        return deadline - now;
    }
    // Late: catch up from the missed deadline while the lag stays small.
    p.next_start = now - deadline <= MAX_LAG_NS ? deadline : now;
    return 0;
}

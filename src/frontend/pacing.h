// How many emulated frames one loop iteration runs, and when the next
// iteration starts when the loop keeps the board's time itself.
#pragma once

#include <cstdint>

// One board frame: 202,752 cycles at 12 MHz, 59.1856 frames per second.
constexpr uint64_t FRAME_NS = 16896000;
// The largest lag that is caught up; beyond it the schedule restarts.
constexpr uint64_t MAX_LAG_NS = 4 * FRAME_NS;

struct Pacing {
    uint64_t last = 0;       // time of the previous decision (0: none yet)
    uint64_t remainder = 0;  // elapsed time not yet turned into frames
    uint64_t next_start = 0; // scheduled start of the next iteration
};

// True when presenting waits for a display that runs close enough to the
// board's rate that one frame per refresh is the right pace.
bool pacing_one_per_refresh(double hz);

// Frames to run at time `now` (ns). Unsynced loops and synced ones on a
// 58-62 Hz display run one frame an iteration; other synced loops turn the
// elapsed time into frames, catching up at most four frames.
int pacing_frames(Pacing& p, uint64_t now, bool synced, double hz);

// Unsynced loops: given the start `now` of the wait, returns how long to
// sleep and moves the schedule on. Behind by less than four frames, the next
// iteration starts at the missed deadline (no sleep, catching up);
// further behind, the schedule restarts at `now`.
uint64_t pacing_wait(Pacing& p, uint64_t now);

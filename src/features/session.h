// The game session: where the machine's time stands for the features that
// follow it (the unseen boot, the last power-on, the resume point's
// schedule, a Boss Rush preparation) and whether the player asked to quit.
// One record; each run (the window run, the headless run) starts it afresh
// with session_begin and is the only one to write its schedule.
#pragma once

#include <cstdint>

struct GameSession {
    // Frames before this one are the unseen fast boot (0: none).
    uint64_t boot_until = 0;
    // The board's frame counter at the last power-on.
    uint64_t power_on_frame = 0;
    // Whether the resume point may be written at all in this run, and the
    // frame at which it is written next.
    bool resume_writes = false;
    uint64_t resume_next = 0;
    // A Boss Rush preparation runs, since this SDL tick (ns).
    bool rush_prep = false;
    uint64_t rush_prep_since = 0;
    // The player asked to quit (the run ends after this loop).
    bool quit = false;
};

extern GameSession session;

// Starts the session afresh.
void session_begin();

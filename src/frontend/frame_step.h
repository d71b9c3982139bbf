// What running emulated frames means in the window: the unseen fast boot,
// the game behind a menu, the sound test, and the player-controlled frame
// with its fixed order of inputs, game-mode rules and feature hooks.
#pragma once

#include <cstdint>


struct FrameResult {
    int played = 0;      // player-controlled frames run
    bool booted = false; // the unseen boot ran (no picture, no sound)
};

// Runs the frames the pacing asked for (the boot ignores the count).
FrameResult frame_step(int frames);

// One player-controlled frame.
void frame_play();

// The automatic coin-and-start and the Arcade coin rule on the control
// bytes, before the board runs.
void frame_coin_and_start(uint8_t control[2]);

// Stops a Boss Rush preparation (the bosses ready are kept) and goes back
// to the start screen.
void rush_prep_cancel();

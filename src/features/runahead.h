// Run-ahead: after the real frame, the machine is saved, run one or two
// frames further with the same controls, and the picture of that future
// frame is kept while the machine goes back to the present. The player sees
// the game's reaction that many frames sooner.
#pragma once

// Runs `count` (at most 2) speculative frames and leaves their picture in
// the frame buffer. 1 when the future picture was put in place, 0 otherwise.
int runahead_frames(int count);

// The frame count QW_RUNAHEAD asks the headless runner for (0: off).
int runahead_from_env();

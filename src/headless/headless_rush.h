// The headless runner's Boss Rush run (QW_BOSSRUSH, QW_BOSSRUSH_DIR,
// QW_BOSSRUSH_FROM, QW_BOSSRUSH_KILL): the boss states prepared when
// missing, the rush started before the frames, its automatic play and test
// defeats, and a line for every boss beaten.
#pragma once

#include <cstdint>

// Before the frames. -1 to go on (with or without a rush); otherwise the
// run's exit code (1: not prepared or not started). `scripted`: a script or
// an input log drives the inputs.
int headless_rush_setup(bool scripted);
// Before frame f, with the inputs: the automatic player.
void headless_rush_before(uint64_t f);
// After frame f, among the reports: the test defeat and the rush's events.
void headless_rush_after(uint64_t f);
// Ends the rush (the backup RAM goes back).
void headless_rush_end();

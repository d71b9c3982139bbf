// The headless runner's cheats and boss-bar report: the set-up variables
// (QW_DIPS, QW_DEVMODE, QW_START_MISSION, QW_MISSION_ONCE, QW_SECTION_ONCE,
// QW_SPAWN_POKES), the per-frame driver QW_CHEAT, the QW_BOSSBAR report and
// the boss fast-forward run (QW_FFWD, QW_FFWD_KILL, QW_FFWD_BOT).
#pragma once

#include <cstdint>

// Reads the set-up variables, then applies the forced reads.
void headless_cheats_setup();
// Before frame f: the QW_CHEAT entries for f, then the cheats' input filter.
void headless_cheats_before(uint64_t f);
// After frame f: the cheats' per-frame work (with the start-mission line).
void headless_cheats_after(uint64_t f);
// After frame f, among the reports: the boss bar's line when its text changed.
void headless_bossbar_report(uint64_t f);
// Closes the spawn log, which takes its name now (`keep`) or is dropped,
// and forgets the run's entries. 0, or -1 when the log could not be made
// or written (with a message).
int headless_cheats_end(bool keep);
// With QW_FFWD: the fast-forward run, which writes the boss states and
// ends the run; its exit code (0, 1 a boss not found, 2 bad value). -1
// without QW_FFWD.
int headless_ffwd();

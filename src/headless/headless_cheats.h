// The headless runner's cheats and boss-bar report: the set-up variables
// (QW_DIPS, QW_DEVMODE, QW_START_MISSION, QW_MISSION_ONCE, QW_SECTION_ONCE,
// QW_SPAWN_POKES), the per-frame drivers (QW_CHEAT, QW_POKE) and the
// QW_BOSSBAR report.
#pragma once

#include <cstdint>

// Reads the set-up variables, then applies the forced reads.
void headless_cheats_setup();
// Before frame f: the QW_CHEAT entries for f, then the cheats' input filter.
void headless_cheats_before(uint64_t f);
// After frame f: the cheats' per-frame work (with the start-mission line)
// and the QW_POKE entries for f.
void headless_cheats_after(uint64_t f);
// After frame f, among the reports: the boss bar's line when its text changed.
void headless_bossbar_report(uint64_t f);
// Closes the spawn log and forgets the run's entries.
void headless_cheats_end();

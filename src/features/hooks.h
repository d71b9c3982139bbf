// The per-frame and start-up hooks of the game features that are not part
// of this build yet. Each is an empty call here so the frame step keeps
// them in their order; a feature replaces its entry when it lands.
#pragma once

#include <cstdint>

#include "features/actions.h"
#include "ui/tr.h"

// What a menu item whose feature is not in this build says when chosen.
inline void feature_not_built(const char* label) {
    fe_notify(tr("%s: not available in this version yet"), tr(label));
}

// Debug panel: debug_key answers 0 (not its key), 1 (consumed) or 2
// (consumed: run one frame while paused).
inline void debug_enable(int) {}
inline int debug_enabled() { return 0; }
inline int debug_key(int) { return 0; }
inline void debug_frame() {}
// Progress: a mission number above 0 when one was just unlocked.
inline int progress_frame() { return 0; }
inline int progress_take_completed() { return 0; }
// Records.
inline void records_reset_tracking() {}
inline void records_invalidate() {}
inline void records_frame() {}
// The sound test.
inline bool sounds_open() { return false; }
inline void sounds_frame() {}
// What the controls hand to the sound test (commands are the menu's codes:
// 7 and 8 are the sound test's own).
inline bool sounds_editing() { return false; }
inline void sounds_navigate(int) {}
inline void sounds_edit_key(int) {}
inline void sounds_text(const char*) {}
// Boss Rush preparation.
inline void rush_prep_cancel() {}
// Resume point.
inline void resume_save() {}
// Save slots and the resume point.
inline int fe_resume_available() { return 0; }
inline int fe_resume() { feature_not_built("Continue"); return 0; }
inline void fe_state_save() { feature_not_built("Save game"); }
inline void fe_state_load() { feature_not_built("Load game"); }
// Modes.
inline void fe_arcade_start(int) { feature_not_built("Arcade"); }
inline void fe_rush_start() { feature_not_built("Boss Rush"); }
inline void fe_mission_start(int) { feature_not_built("Mission"); }
// Progress, records, Boss Rush, boss bar.
// Until progress is kept, the Mission card shows with the first mission open.
inline int progress_supported() { return 1; }
inline int progress_unlocked() { return 1; }
inline int progress_rush_unlocked() { return 0; }
inline int records_supported() { return 0; }
inline int bossrush_supported() { return 0; }
inline int bossrush_total() { return 0; }
// The sound test.
inline void sounds_show() { feature_not_built("Music and sounds"); }

// The per-frame and start-up hooks of the game features that are not part
// of this build yet. Each is an empty call here so the frame step keeps
// them in their order; a feature replaces its entry when it lands.
#pragma once

#include <cstdint>

// Debug panel.
inline void debug_enable(int) {}
inline void debug_frame() {}
// Rumble.
inline void rumble_frame() {}
// Progress: a mission number above 0 when one was just unlocked.
inline int progress_frame() { return 0; }
inline int progress_take_completed() { return 0; }
// Records.
inline void records_reset_tracking() {}
inline void records_invalidate() {}
inline void records_frame() {}
// Menus and the sound test.
inline bool menu_open() { return false; }
inline bool menu_game_runs() { return false; }
inline bool sounds_open() { return false; }
inline void sounds_frame() {}
// Resume point.
inline void resume_save() {}

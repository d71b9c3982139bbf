// The per-frame and start-up hooks of the game features that are not part
// of this build yet. Each is an empty call here so the frame step keeps
// them in their order; a feature replaces its entry when it lands.
#pragma once

#include <cstdint>

// Cheats: filter the controls, then act after the frame.
inline void cheats_input(uint8_t*, uint8_t*) {}
inline void cheats_frame() {}
inline void cheats_apply() {}
inline int cheats_devmode = 0;
inline uint64_t cheats_mission_from = 0;
inline int32_t cheats_start_mission_once = -1;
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
// Boss health bar.
inline void bossbar_reset() {}
inline void bossbar_frame() {}
// Menus and the sound test.
inline bool menu_open() { return false; }
inline bool menu_game_runs() { return false; }
inline bool sounds_open() { return false; }
inline void sounds_frame() {}
// What the controls hand to the menus and the sound test (commands are the
// menu's codes: 0-3 up, down, left, right, 4 accept, 5 back, 6 clear, 7 and
// 8 sound-test commands, 9 and 10 previous and next tab).
inline bool menu_capturing() { return false; }
inline void menu_capture_key(int) {}
inline void menu_capture_button(int) {}
inline void menu_navigate(int) {}
inline void menu_set_gamepad(int) {}
inline void menu_mouse_move(float, float) {}
inline void menu_mouse_click(float, float) {}
inline void menu_mouse_wheel(float) {}
inline void menu_pause() {}
inline bool sounds_editing() { return false; }
inline void sounds_navigate(int) {}
inline void sounds_edit_key(int) {}
inline void sounds_text(const char*) {}
// Boss Rush preparation.
inline void rush_prep_cancel() {}
// Save slots and the developer menu.
inline void fe_state_save() {}
inline void fe_state_load() {}
inline void fe_dev_menu() {}
// Screenshot shortcut: stand-in until the screenshot module lands; delete
// this line and include its header in frontend/input.cpp.
inline void screenshot() {}
// Resume point.
inline void resume_save() {}

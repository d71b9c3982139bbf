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
inline int32_t cheats_start_section_once = -1;
inline int32_t cheats_start_mission = 0;
inline int cheats_dips = 0;  // the debug-switch override, 0 = none
// 1 while a mission of the recognised game is in progress.
inline int cheats_in_game() { return 0; }
inline void cheats_dev_menu() {}
// Rumble.
inline void rumble_frame() {}
// Boss health bar.
inline void bossbar_reset() {}
inline void bossbar_frame() {}
// Menus and the sound test.
inline bool menu_open() { return false; }
inline bool menu_game_runs() { return false; }
// Arcade results page of the menus.
inline void menu_arcade_results() {}
// Boss Rush.
inline void bossrush_stop() {}
inline int bossrush_defeated() { return 0; }
inline int bossrush_total() { return 0; }
inline int bossrush_running() { return 0; }
inline int bossrush_supported() { return 0; }
// 2 all bosses beaten, 1 a boss beaten, else 0.
inline int bossrush_frame() { return 0; }
inline void cheats_give_weapon(int, int) {}

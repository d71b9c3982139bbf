// The game-location prompt: a small window of its own, shown when start-up
// finds no loadable copy of the game. The player drops the game's folder or
// zip on it, or picks a folder in the system's folder dialog; each choice is
// tried with the game file loader until one loads. Where the program has its
// demo cartridge (beside it in the build folder, or in the installed data
// folder), D or a gamepad's west button plays that instead.
#pragma once

#include <cstddef>

// `error` (a text of `error_size` bytes, at least 1) holds start-up's reason
// on entry; it is shown and replaced by the loader's message for every
// choice that does not load. 1 when a location loaded (the game is in
// vx_roms and the location in cfg.roms, except the demo cartridge's, which
// is not remembered), 0 when the player quit or the window could not be
// opened.
//
// QW_FIND_TEST names a PNG file: the first drawn frame is saved there and
// the prompt returns at once (test tooling).
int ask_for_game(char* error, size_t error_size);

// The folder dialog's callback: copies the first chosen path, if any, and
// marks the dialog done (a cancelled dialog leaves the path empty).
void on_folder_chosen(void* userdata, const char* const* filelist, int filter);

// Mission-mode progress: which missions the player may start at and whether
// Boss Rush is unlocked. Watches the game's work RAM after every frame and
// keeps its two values in a small text file in the preferences folder.
#pragma once

#include <string_view>

// Remembers `path` as the progress file and reads it when it exists. A file
// that is not a regular one, or far too large to be ours, is not read and
// not written in this run.
void progress_load(const char* path);
// Reads progress text (what progress_load does with the file's text).
void progress_parse(std::string_view text);
// After every emulated frame: the mission number (1-based) just unlocked,
// or 0.
int progress_frame();
// 1 once after a completed game was seen, else 0.
int progress_take_completed();
void progress_unlock_rush();
int progress_unlocked();
int progress_rush_unlocked();
int progress_supported();
// Back to the state of a fresh process (tests, and a new game file).
void progress_reset();

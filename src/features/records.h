// Records: the best time and score of each mission played clean, the best
// Arcade result and the best Boss Rush result, kept in a text file in the
// preferences folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct MissionResult {
    uint32_t mission;  // 1-based number of the mission just completed
    uint32_t frames;
    uint32_t score;    // points gained in the mission
    uint32_t clean;
    uint32_t new_time;
    uint32_t new_score;
    uint32_t turbo_used;
};

// Remembers `path` as the records file and reads it when it exists. A file
// that is not a regular one, or far too large to be ours, is not read and
// not written in this run.
void records_load(const char* path);
// Reads records text over the records held (what records_load does with
// the file's text); numbers out of range and damaged lines are skipped.
// Returns the number of damaged lines.
int records_parse(std::string_view text);
// After every emulated frame: 1 with `result` filled when a mission just
// ended, else 0.
int records_frame(MissionResult& result);
// The mission being timed stops counting (a cheat used, the developer menu
// opened); the next mission counts again.
void records_invalidate();
// A saved game or the resume point was loaded: a loaded game never sets a
// record, so nothing counts, whatever mission it goes on to, until the
// machine is reset.
void records_state_loaded();
// Forgets the mission being timed and a loaded game (reset, back to the
// start screen, a Mission-mode start).
void records_reset_tracking();
int records_arcade(uint32_t score, int mission);
int records_rush(int defeated, uint32_t frames, int cleared);
int records_mission_has(int n);
uint32_t records_mission_frames(int n);
uint32_t records_mission_score(int n);
// Whether an Arcade game has ended since the records began.
int records_arcade_has();
uint32_t records_arcade_score();
int records_arcade_mission();
uint32_t records_rush_frames();
int records_rush_defeated();
// "m:ss.hh" of a number of frames at the board's 59.1856 frames a second.
void records_time_text(uint32_t frames, char* text, size_t size);
int records_supported();
// Back to the state of a fresh process (tests).
void records_reset();

// Boss Rush: the game's bosses fought one after another, each fight from a
// machine snapshot taken just before that boss, with player 1's score and
// equipment carried from one fight to the next. The snapshots live in boss
// state files ("boss1.state" ...) that a preparation makes with the boss
// fast-forward when any is missing or does not fit this build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "features/ffwd.h"

// The boss state file's header; the snapshot follows it. Integers are
// little-endian.
struct RushFileHeader {
    char magic[8];         // "QWRUSH2" and a zero
    char digest[65];       // the game program's digest text, zero-terminated
    Carry carry;           // player 1's equipment when the new game began
    uint8_t zero[2];
    uint8_t size[4];       // snapshot size
};
static_assert(sizeof(RushFileHeader) == 96);
static_assert(offsetof(RushFileHeader, digest) == 8);
static_assert(offsetof(RushFileHeader, carry) == 73);
static_assert(offsetof(RushFileHeader, zero) == 90);
static_assert(offsetof(RushFileHeader, size) == 92);

// Index of the boss the rush starts with (0 unless a test run sets it).
extern int32_t bossrush_first;

int bossrush_supported();
int bossrush_total();
int bossrush_active();
int bossrush_running();
int bossrush_defeated();
// The folder of the state files; a separator is added when missing.
void bossrush_set_dir(const char* path);
const char* bossrush_dir();
// The path of state file k (0-based).
void bossrush_file(int k, char* out, size_t size);

// 1 when any state file is missing or does not read.
int bossrush_needs_prepare();
// 1 when a preparation has started; 0 when nothing is missing.
int bossrush_prepare_begin();
// 0 while work remains, 1 done (or no preparation), -1 failed (see
// bossrush_prepare_error).
int bossrush_prepare_step(int budget_ms);
void bossrush_prepare_cancel();
int bossrush_prepare_boss();
float bossrush_prepare_progress();
// Why the last preparation failed, naming the boss; "" when it did not.
const char* bossrush_prepare_error();
// The boss the last preparation did not reach (0-based), -1 when it failed
// otherwise (a file that could not be written) or did not fail.
int bossrush_prepare_failed_boss();
// The display name of Boss Rush boss k, or nullptr.
const char* bossrush_boss_name(int k);

// 1 when the rush has started.
int bossrush_start();
// After every frame of the rush: 0, 1 next boss loaded, 2 all beaten.
int bossrush_frame();
void bossrush_stop();
// Defeats the current boss at once (automatic test play).
void bossrush_test_defeat();
// The index of the boss being fought.
int bossrush_current();

// Seen by tests: the preparation's progress figure.
float bossrush_progress_of(int group, int count, float ffwd, int total);

// The headless runner's self-checks, run after the frames. Each gives 0
// when it passed and 1 when it failed, after its line on the standard output.
#pragma once

#include <cstdint>

// --test-state: n frames after a snapshot, then again after power-on and
// loading it; the two fingerprints must be identical.
int snapshot_check(uint32_t n);
// --sound-catalog: every sound command played on the sound board alone,
// one line each in `path`, and one WAV file each in `folder` when given.
int sound_catalog(const char* path, const char* folder);
// --test-sounds: the sound test plays music and voices and leaves the game
// exactly as it was.
int sound_test_check();

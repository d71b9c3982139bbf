// The headless runner: runs the board for a fixed number of frames without a
// window, from a script or an input log, and writes screenshots, RAM dumps,
// a WAV file and fingerprints.
#pragma once

#include <cstdint>

struct LaunchOptions;

// 0, or 1 when the WAV file cannot be created.
int headless_prepare(const LaunchOptions& options);
// The exit code: 0 all requested checks passed, 1 one failed, 2 bad script
// or input log.
int headless_run(const LaunchOptions& options);

// The frame buffer as a 24-bit bottom-up BMP, written whole; 0, or -1 when
// not written.
int save_bmp(const char* path);
// The most stereo samples a --wav file takes (the largest a WAV header's
// 32-bit sizes can give); later sound is dropped with a note.
extern uint64_t headless_wav_limit;
bool is_token(const char* text, const char* word, const char* other);
// Applies the input log's timed changes due by the 68000's current cycle.
void changes_apply();
// A hash of n more frames (work RAM, picture and sound), run with the
// script's inputs.
uint32_t fingerprint_span(int n);

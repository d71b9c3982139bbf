// The per-frame fingerprint lines that automated comparison reads: one line
// at each acknowledged vertical blank and two after each frame. The headless
// runner and the window write them the same way, so a windowed session and
// its headless replay can be compared line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// "V" line: `ack` counts the acknowledgements from 1.
void fingerprint_vblank_line(FILE* f, uint64_t ack);
// The same line as text into `out` (room for 160 bytes is enough); its
// length.
int fingerprint_vblank_text(char* out, size_t room, uint64_t ack);
// "F" line with the picture's hash, then the work RAM and palette line, for
// the frame numbered `frame` that has just run.
void fingerprint_frame_lines(FILE* f, uint64_t frame);
int fingerprint_frame_text(char* out, size_t room, uint64_t frame);

// The headless runner's outputs: the WAV file, the fingerprint file, RAM
// dumps, screenshots, the per-mission report and the summary lines. An
// output that cannot be written is reported once and makes the run exit
// with 1; the run itself goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/sound.h"

// Set by `could_not_write`; the run's exit code becomes 1.
extern bool output_failed;
void could_not_write(const std::string& path);

// The 44-byte header for `samples` stereo samples, written at the start of
// `f`, which is left positioned at its end. 0, or -1 when not written.
int write_wav_header(FILE* f, uint64_t samples);
// The header for a stream that cannot go back to mend it (a pipe), written
// where the stream is: it announces the largest size a WAV file can have.
int write_open_wav_header(FILE* f);

constexpr size_t DRAIN_BLOCK = 4096;

// Drains every ready sample, handing each block to `sink`.
template <typename Sink>
void drain_samples(Sink&& sink) {
    int16_t block[DRAIN_BLOCK * 2];
    for (;;) {
        const size_t n = vx_audio_read(block, DRAIN_BLOCK);
        if (n == 0) break;
        sink(block, n);
        if (n < DRAIN_BLOCK) break;
    }
}

void drain_discard();

// Appends the ready samples to the --wav file, when there is one.
void drain_to_wav();
// Writes the final header and closes the --wav file, which takes its name
// only now; a failure counts as an output not written.
void close_wav();
// Drops the --wav file: a run stopped by bad input before any frame leaves
// no output behind, and the file the name held before stays as it was.
void abandon_wav();

// Opens the --fingerprints file and installs the vertical-blank hook.
void open_fingerprints(const char* path);
// The vertical-blank hook: the fingerprint line first, then the
// diagnostics' duties, which may change work RAM.
void vblank_duties();
// After the frame numbered `frame`: its fingerprint lines, when a file is open.
void write_fingerprints(uint64_t frame);
// Closes the fingerprint file: it takes its name (`keep`), or is dropped.
void close_fingerprints(bool keep);

// "ram_port_%06llu.bin" and "port_%06llu.bmp" in `folder` (the current
// folder when null).
void dump_ram(const char* folder, uint64_t frame);
void save_screenshot(const char* folder, uint64_t frame);

// The QW_RECORDS line of a mission completed in frame `f`.
void report_mission(uint64_t f);
// The two summary lines after the frames.
void print_summary(double seconds);

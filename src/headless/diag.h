// Diagnostics of the headless runner, switched on by QW_ environment
// variables: instruction watch, program-counter counting and instruction
// trace of the 68000, read and write traces of the bus, timed pokes, sprite
// lists and captures, a register line in the fingerprint file, and the extra
// duties of the vertical-blank hook (RAM and video RAM dumps, a forced RAM
// flag, the object report). docs/usage.md lists every variable.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads and checks every variable, opening nothing. 0, or 2 after a message
// on the standard error stream naming the variable and what it expects.
int diag_check();

// Opens the trace files and installs the hooks. `trace_io_given`: the
// command line set the bus trace window (--trace-io). A trace file that
// cannot be created gets one message and leaves its trace off.
void diag_setup(bool trace_io_given);

// True when the vertical-blank hook has work besides the fingerprints.
bool diag_wants_vblank();
// The hook's extra duties at each acknowledged vertical blank.
void diag_vblank();

// After the frame numbered `frame` has run: the timed pokes (first of the
// frame's reports).
void diag_after_frame_pokes(uint64_t frame);
// After the frame's other reports: counting, sprite list and capture.
void diag_after_frame(uint64_t frame);
// The register line of QW_REGISTERS, into the fingerprint file.
void diag_registers(FILE* fingerprints, uint64_t frame);

// The summary line after the frames (QW_COUNT_PC).
void diag_summary();
// Closes the trace files and removes the hooks.
void diag_end();
// An output of the diagnostics could not be written.
bool diag_output_failed();

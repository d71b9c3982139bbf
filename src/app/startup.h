// Process start: the choice between the windowed and the headless run, the
// headless start with its game-file utilities, and the machine start that
// both runners share.
#pragma once

#include <cstdio>

#include "app/options.h"
#include "files/romset.h"

// SHA-256 texts of the program's first MiB and of the BIOS the build's
// translated 68000 functions were made from; empty when it carries none.
extern const char* const program_p1_sha256;
extern const char* const program_bios_sha256;

// The whole program after SDL has handed over the UTF-8 arguments.
int startup_main(int argc, char** argv);

// The headless start: game location, load, utilities, then the runner.
int headless_start(const LaunchOptions& options);

// 1 when the build's translated functions belong to the loaded set.
int machine_recompiled();
// 1 when translated functions with these digests fit `set` (and
// QW_INTERPRETER is not set).
int translated_program_fits(const RomSet& set, const char* p1_sha256, const char* bios_sha256);

// Opens the trace files the options name, once the game has loaded (so a
// failed load leaves none). A file that cannot be made is named on the
// standard error stream and leaves its trace off: 0, or -1 when one could
// not be made.
int open_traces(const LaunchOptions& options);
// Closes the trace files (the Z80 trace too), which take their names now
// (`keep`) or are dropped. 0, or -1 when one could not be made or written.
int close_traces(bool keep);

// Called by each runner once the game is in vx_roms, before the first frame.
int machine_start(const LaunchOptions& options);

// The game-file utilities of the headless start.
void roms_report(const RomSet& set, FILE* out);
// Region by region against `other`; `known` is a comma-separated list of
// regions expected to differ, or nullptr. Returns the exit code.
int compare_sets(const RomSet& set, const RomSet& other, const char* known, FILE* out);
// Writes every region to "<folder>/<region>.bin". 0, or 1 on a failure.
int dump_roms(const char* folder);

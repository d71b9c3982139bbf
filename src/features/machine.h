// The machine's start that every run shares: the translated 68000 program
// when it fits the loaded game, the calendar preset, power-on; and the trace
// files the command line names.
#pragma once

#include "files/romset.h"
#include "settings/options.h"

// SHA-256 texts of the program's first MiB and of the BIOS the build's
// translated 68000 functions were made from; empty when it carries none.
extern const char* const program_p1_sha256;
extern const char* const program_bios_sha256;

// 1 when the build's translated functions belong to the loaded set.
int machine_recompiled();
// 1 when translated functions with these digests fit `set` (and
// QW_INTERPRETER is not set).
int machine_translation_fits(const RomSet& set, const char* p1_sha256, const char* bios_sha256);

// Opens the trace files the options name, once the game has loaded (so a
// failed load leaves none). A file that cannot be made is named on the
// standard error stream and leaves its trace off: 0, or -1 when one could
// not be made.
int machine_open_traces(const LaunchOptions& options);
// Closes the trace files (the Z80 trace too), which take their names now
// (`keep`) or are dropped. 0, or -1 when one could not be made or written.
int machine_close_traces(bool keep);

// Called by each runner once the game is in vx_roms, before the first frame.
int machine_start(const LaunchOptions& options);

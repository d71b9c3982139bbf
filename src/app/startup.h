// Process start: the choice between the windowed and the headless run, and
// the headless start with its game-file utilities.
#pragma once

#include <cstdio>

#include "settings/options.h"
#include "files/romset.h"

// The whole program after SDL has handed over the UTF-8 arguments.
int startup_main(int argc, char** argv);

// The headless start: game location, load, utilities, then the runner.
int headless_start(const LaunchOptions& options);

// The game-file utilities of the headless start.
void roms_report(const RomSet& set, FILE* out);
// Region by region against `other`; `known` is a comma-separated list of
// regions expected to differ, or nullptr. Returns the exit code.
int compare_sets(const RomSet& set, const RomSet& other, const char* known, FILE* out);
// Writes every region to "<folder>/<region>.bin". 0, or 1 on a failure.
int dump_roms(const char* folder);

// The headless runner: the machine without a window for a number of frames.
#pragma once

#include "app/options.h"

// Opens the run's outputs before the machine starts; 0 or -1.
int headless_prepare(const LaunchOptions& options);
// Runs the frames; returns the process exit code.
int headless_run(const LaunchOptions& options);

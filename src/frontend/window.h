// The windowed program: window, main loop and everything on screen.
#pragma once

#include "settings/options.h"

// Runs the windowed program; returns the process exit code.
int window_run(const LaunchOptions& options);

#include "frontend/window.h"

#include <cstdio>

int window_run(const LaunchOptions&) {
    std::fputs("the windowed program is not available in this build\n", stderr);
    return 1;
}

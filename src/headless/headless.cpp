#include "headless/headless.h"

#include <cstdio>

int headless_prepare(const LaunchOptions&) {
    std::fputs("headless runs are not available in this build\n", stderr);
    return -1;
}

int headless_run(const LaunchOptions&) {
    std::fputs("headless runs are not available in this build\n", stderr);
    return 1;
}

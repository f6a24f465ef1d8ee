#include "app/Runners.h"

#include <cstdio>

// Replaced by the SDL window runner.
int runWindowed(const AppOptions&) {
    std::fprintf(stderr, "marble: this build has no window yet; run with --headless\n");
    return 1;
}

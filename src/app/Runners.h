// The two ways to run the game: in a window, or headless (no window, no sound
// device; for tests, bots and benchmarks). Both return the process exit code.
#pragma once

#include "app/AppOptions.h"

int runHeadless(const AppOptions& options);
int runWindowed(const AppOptions& options);

// Registers every scene the app can open (called once before the first load).
void registerAppScenes();

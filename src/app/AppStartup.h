// What both runners do before the first frame and after the last.
#pragma once

#include "app/AppOptions.h"

#include <string>

// Makes the data folder, opens the log, starts the engine and asks for the
// first scene. Returns 0, or the exit code after printing why the game cannot
// start (2 for a bad command line).
int startApp(const AppOptions& options, bool headless);
void stopApp();
// The scene opened when --scene is not given.
std::string firstScene(const AppOptions& options);

// What both runners do before the first frame and after the last.
#pragma once

#include "app/AppOptions.h"

#include <string>

// Makes the data folder, opens the log, starts the engine and asks for the
// first scene. Returns false (after printing why) when the game cannot start.
bool startApp(const AppOptions& options, bool headless);
void stopApp();
// The scene opened when --scene is not given.
std::string firstScene(const AppOptions& options);

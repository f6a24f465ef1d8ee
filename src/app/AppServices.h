// The services the game needs before its first scene: the preference store,
// the profanity filter and the game server (configured, or the built-in one).
#pragma once

#include "app/AppOptions.h"

// Returns false (and logs why) only when nothing can replace a failed service;
// an unavailable server leaves the game playable offline.
bool startServices(const AppOptions& options);
void stopServices();

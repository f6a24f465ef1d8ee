// Sounds: every sound effect of the catalogue, synthesised.
#pragma once

#include <string>

#include "Audio.h"

// The effect of a catalogue sound path; false when the path is not an effect.
// Hums ("Sounds/TeleportHum", ...) are whole loops: their end runs into their start.
bool makeSound(const std::string& path, Audio& out);
bool isLoopingSound(const std::string& path);

// Textures: every picture of the catalogue, by resource path.
#pragma once

#include <string>

// Makes the picture of a catalogue path and writes it as PNG; false if unknown or unwritable.
bool writeTexture(const std::string& path, const std::string& file);

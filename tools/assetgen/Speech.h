// Speech: the spoken trophy announcements, voiced by espeak-ng and given a hall's echo.
#pragma once

#include <string>

#include "Audio.h"

// The announcement of a catalogue path ("gold_medal_rev", ...). `espeak` is the
// program to run; false when it cannot be run or the path is not an announcement.
bool makeAnnouncement(const std::string& path, const std::string& espeak, Audio& out);

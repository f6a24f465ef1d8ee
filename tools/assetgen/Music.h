// Music: the ten level tracks, made by our own small sequencer and synthesiser.
//
// Each track is a whole loop of 64 to 120 seconds: notes that ring past the end
// and the echo tail are folded back onto the start, so the player hears no
// seam when the track repeats.
#pragma once

#include "Audio.h"

// Track n = 1..10, stereo, 44.1 kHz.
Audio makeMusic(int n);
// The mood words of track n, for the credits and the test's messages.
const char* musicMood(int n);

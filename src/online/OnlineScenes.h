// The online scenes: the title, the five account screens and the two boards.
#pragma once

void registerOnlineScenes();

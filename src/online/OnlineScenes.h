// The online scenes: the title and the five account screens.
#pragma once

void registerOnlineScenes();

// The hub, the shops, the settings and the level selection.
#pragma once

void registerMenuScenes();

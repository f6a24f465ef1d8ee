// The front end's scenes: the boot scene "Intro" and the "Credits".
#pragma once

void registerFrontendScenes();

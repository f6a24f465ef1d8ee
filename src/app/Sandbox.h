// Sandbox: a small physics scene (a row of flush tiles, a ramp, a marble and a
// goal trigger) for smoke runs of the engine, headless or in a window.
#pragma once

void registerSandboxScene();

/*
 * Parses the options, registers the scenes and returns the chosen runner's result as exit code.
 */
#include "app/AppOptions.h"
#include "app/Runners.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    registerAppScenes();
    return options->headless ? runHeadless(*options) : runWindowed(*options);
}

#include "tools/marble-level/Replay.h"

#include <cstdio>

namespace MarbleLevelReplay {

std::string solutionResource(int levelNumber) {
    char code[16];
    std::snprintf(code, sizeof code, "%03d", levelNumber);
    return std::string("levels/Solution Track ") + code;
}

int run(const std::string& levelName, const std::string&, int, const std::string&) {
    std::fprintf(stderr, "marble-level: %s: this build has no level play to replay with\n",
                 levelName.c_str());
    return 2;
}

}  // namespace MarbleLevelReplay

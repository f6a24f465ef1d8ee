// The tracks the repository holds: level numbers whose text is in assets/levels.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline std::string trackFile(const char* what, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s Track %03d.txt", what, n);
    return std::string(MARBLE_SOURCE_DIR) + "/assets/levels/" + name;
}

inline std::vector<int> presentTracks() {
    std::vector<int> out;
    for (int n = 1; n <= 100; ++n)
        if (std::filesystem::exists(trackFile("SDF", n))) out.push_back(n);
    return out;
}

// "Track007" as a test's name.
inline std::string trackTestName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "Track%03d", n);
    return name;
}

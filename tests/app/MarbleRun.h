// Runs the marble program as a player starts it: with options, a script of
// player actions and a data folder of its own; collects what it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace marbletest {

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline Outcome runMarble(const std::string& args, const std::string& env = "") {
    const std::string cmd = "SDL_AUDIODRIVER=dummy " + env + " " + std::string(MARBLE_BINARY_DIR) + "/marble " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A fresh folder under the system's temporary one, unique to this process.
inline std::filesystem::path freshDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("marble-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

inline std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace marbletest

// The command line of `marble`.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct AppOptions {
    bool headless = false;
    bool touch = false;             // behave as on a phone or tablet
    std::optional<long> frames;     // run this many frames, then exit 0
    std::string scene;              // first scene; empty: the default
    std::string dataDir;            // preferences, logs, the embedded server's database
    std::string logFile;            // empty: <dataDir>/marble.log
    std::string screenshot;         // PNG written after the last frame (with --frames)
    std::vector<std::string> servers;  // base addresses given by --server
    std::string script;             // commands played through the input feed (ScriptDriver.h)
    int width = 1280, height = 720; // the window, or the headless picture, in pixels
    bool sizeGiven = false;         // --size: the window keeps that size
};

// Parses argv. On a bad command line returns nullopt after printing a one-line
// error and the usage to stderr; `exitCode` tells 0 for --help/--version.
std::optional<AppOptions> parseOptions(int argc, char** argv, int& exitCode);
std::string usageText();
// The user's data folder: $XDG_DATA_HOME/marble or ~/.local/share/marble.
std::string defaultDataDir();

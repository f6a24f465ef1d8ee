/*
 * Turns the command line into an AppOptions, or into an exit code when the program should stop at
 * once. parseOptions() walks the arguments once from left to right, and the first error, --help or
 * --version ends the walk. Checks and defaults that depend on several options wait until the walk
 * is over. Errors go through fail(), which prints the message and the usage text to stderr, while
 * requested help goes to stdout.
 */
#include "app/AppOptions.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

std::string usageText() {
    return "usage: marble [options]\n"
           "  --headless          run without a window or sound device\n"
           "  --frames N          run N frames, then exit with status 0\n"
           "  --scene NAME        the scene to open first (default: Intro)\n"
           "  --data-dir DIR      where preferences, logs and the local server's database go\n"
           "                      (default: $XDG_DATA_HOME/marble or ~/.local/share/marble)\n"
           "  --log FILE          the debug log (default: DIR/marble.log)\n"
           "  --touch             behave as on a phone or tablet\n"
           "  --screenshot FILE   save the last frame as PNG (with --frames)\n"
           "  --script FILE       play the commands of FILE as a player would (see README)\n"
           "  --size WxH          the window (or the headless picture) in pixels (default 1280x720)\n"
           "  --server URL[,URL2] game server base addresses (https://, or http:// on loopback)\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

// A variable that is set but empty counts as unset. With neither variable usable, the result is a
// folder relative to the working directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/marble";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/marble";
    return "marble-data";
}

namespace {
void fail(const std::string& message) {
    std::fprintf(stderr, "marble: %s\n%s", message.c_str(), usageText().c_str());
}
}  // namespace

// Single-valued options may be repeated and the last one wins, while the addresses of repeated
// --server options add up.
std::optional<AppOptions> parseOptions(int argc, char** argv, int& exitCode) {
    AppOptions o;
    // Set to failure first, so each error path can simply return nullopt; only help, version and a
    // complete parse change it to 0.
    exitCode = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Fetches the argument after the option and moves i onto it, so the loop does not read the
        // value as an option. Callers can rely on a non-empty string, or on nullptr after the
        // error has been printed.
        auto value = [&](std::string_view name) -> const char* {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                fail(std::string(name) + " needs a value");
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::printf("%s", usageText().c_str());
            exitCode = 0;
            return std::nullopt;
        } else if (a == "--version") {
            std::printf("marble %s\n", MARBLE_VERSION);
            exitCode = 0;
            return std::nullopt;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--touch") {
            o.touch = true;
        } else if (a == "--frames") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            // The end pointer must have reached the end of the text: "12x" stops at the x and is
            // refused. An empty value cannot get this far, because value() rejects it.
            if (*end != '\0' || n < 0) {
                fail("--frames needs a whole number of frames, not '" + std::string(v) + "'");
                return std::nullopt;
            }
            // Zero is kept as a given value, distinct from an absent option, which leaves the
            // optional empty and the run unlimited.
            o.frames = n;
        } else if (a == "--scene") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.scene = v;
        } else if (a == "--data-dir") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--log") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.logFile = v;
        } else if (a == "--screenshot") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--script") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            o.script = v;
        } else if (a == "--size") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // Exactly three conversions must succeed. "1280x720" gives three, "1280x" only two,
            // and "1280x720p" four, because the last %c catches trailing text.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 320 ||
                h < 240 || w > 8192 || h > 8192) {
                fail("--size needs WIDTHxHEIGHT from 320x240 to 8192x8192, not '" + std::string(v) + "'");
                return std::nullopt;
            }
            o.width = w, o.height = h;
            // Recorded separately because the size alone cannot tell an explicit 1280x720 from the
            // default.
            o.sizeGiven = true;
        } else if (a == "--server") {
            const char* v = value(a);
            if (!v) return std::nullopt;
            std::string_view list = v;
            while (!list.empty()) {
                const size_t comma = list.find(',');
                const std::string_view url = list.substr(0, comma);
                // "a,,b" and ",a" stop here, but a single trailing comma as in "a," leaves an
                // empty list and ends the loop without an error.
                if (url.empty()) {
                    fail("--server has an empty address");
                    return std::nullopt;
                }
                o.servers.emplace_back(url);
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
            // Counts the addresses of all --server options so far, not just those of this one.
            if (o.servers.size() > 2) {
                fail("--server takes at most two addresses");
                return std::nullopt;
            }
        } else {
            fail("unknown option '" + std::string(a) + "'");
            return std::nullopt;
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (!o.screenshot.empty() && !o.frames) {
        fail("--screenshot needs --frames N");
        return std::nullopt;
    }
    // The data folder must be settled first, since the default log path is built from it.
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    if (o.logFile.empty()) o.logFile = o.dataDir + "/marble.log";
    exitCode = 0;
    return o;
}

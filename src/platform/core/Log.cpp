/*
 * Sends each message, under one mutex, to a list in memory, to the log file if one is open, and to
 * stderr if echo is on or the message is an error. The shared state is built on first use, so a
 * static constructor elsewhere can already log. Counting and copying the kept lines takes the same
 * mutex.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogLine> lines;
    std::FILE* file = nullptr;
    std::string path;
#ifdef NDEBUG
    bool echo = false;
#else
    bool echo = true;
#endif
    double clock = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

const char* tag(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}

// Bounded so a runaway logger cannot eat memory in a long session.
constexpr size_t kMaxKeptLines = 200000;

}  // namespace

namespace Log {

void write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // At 200000 kept lines the oldest 100000 go at once, so the costly shift to the front happens
    // once per 100000 further messages.
    if (s.lines.size() >= kMaxKeptLines) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKeptLines / 2);
    s.lines.push_back({level, s.clock, std::string(text)});
    if (s.file) {
        std::fprintf(s.file, "%10.3f %s %.*s\n", s.clock, tag(level), int(text.size()), text.data());
        // Flushed per line so the file is up to date if the process crashes.
        std::fflush(s.file);
    }
    if (s.echo || level == LogLevel::Error) {
        std::fprintf(stderr, "[%s] %.*s\n", tag(level), int(text.size()), text.data());
    }
}

void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

bool openFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    // Reset before the new open, so a failed one leaves no closed handle behind.
    s.file = nullptr;
    s.path.clear();
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file) return false;
    s.path = path;
    return true;
}

const std::string& filePath() { return state().path; }

void setEchoToStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().echo = on;
}

std::vector<LogLine> lines() {
    std::lock_guard lock(state().mutex);
    return state().lines;
}

// Takes no lock itself: count() does, and std::mutex must not be locked twice by one thread.
bool contains(std::string_view text) { return count(text) > 0; }

size_t count(std::string_view text) {
    std::lock_guard lock(state().mutex);
    size_t n = 0;
    for (const auto& l : state().lines) n += l.text == text;
    return n;
}

size_t countAtLeast(LogLevel level) {
    std::lock_guard lock(state().mutex);
    size_t n = 0;
    // Relies on LogLevel being declared from mild to severe.
    for (const auto& l : state().lines) n += int(l.level) >= int(level);
    return n;
}

void clearLines() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

void setClock(double gameTime) {
    std::lock_guard lock(state().mutex);
    state().clock = gameTime;
}

}  // namespace Log

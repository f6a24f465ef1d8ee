// The debug log: one line per message, to a file and (in debug builds) stderr.
//
// Part of the game's behaviour is told by its log lines ("ENTER", "LAUNCHER UP"),
// so the log also keeps every line in memory for tests to read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    double gameTime;  // seconds of game time when written
    std::string text;
};

namespace Log {

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Opens (appends to) the log file; an empty path closes it. Returns false and
// keeps logging to memory when the file cannot be opened.
bool openFile(const std::string& path);
const std::string& filePath();
void setEchoToStderr(bool on);

// Lines kept since start or the last clearLines(), oldest first.
std::vector<LogLine> lines();
bool contains(std::string_view text);  // a line equal to text
size_t count(std::string_view text);   // lines equal to text
size_t countAtLeast(LogLevel level);   // lines of that level or worse
void clearLines();

// Game time stamped on lines; set by the engine each frame.
void setClock(double gameTime);

}  // namespace Log

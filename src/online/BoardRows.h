// BoardRows: what the two board screens show of a reply: the time text of a
// run, the dense positions of a level's list, and the length rule of the
// names that get icons and emblems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace BoardRows {

// "01:15.500" for 75.5 s; hours are not shown (3725 s reads "02:05.000").
std::string timeText(double seconds);

// Positions by time in whole milliseconds, best first: equal times share a
// position and the next slower time takes the next number (1, 1, 2).
std::vector<int> denseRanks(const std::vector<double>& times);

// A row's nickname counts for its icons and its emblem when longer than two
// characters (the placeholder "-" never does).
bool hasIcons(std::string_view nick);

// "S42" is 42; anything else (also "S0", "S101", "Scores") is 0.
int quickSelectionLevel(std::string_view objectName);

}  // namespace BoardRows

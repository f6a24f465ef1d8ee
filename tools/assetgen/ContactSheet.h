// ContactSheet: a grid of generated pictures on one page, for people to look at.
#pragma once

#include <string>
#include <vector>

// Reads each PNG (paths relative to dir), draws it centred in a cell of
// cellWidth x cellHeight pixels (its shape kept, a checker under it for what is
// see-through) with its number below, `columns` to a row, and writes the sheet
// to outFile. A file given as "PATH=CAPTION" has the caption below instead
// (digits, space and the capitals of the stroke font).
bool writeContactSheet(const std::string& dir, const std::vector<std::string>& files, int columns,
                       int cellWidth, int cellHeight, const std::string& outFile);
// The cell of the command line: "N" (square) or "WxH"; false when it is neither.
bool parseCellSize(const std::string& text, int& width, int& height);

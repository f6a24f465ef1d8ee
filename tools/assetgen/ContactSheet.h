// ContactSheet: a grid of generated pictures on one page, for people to look at.
#pragma once

#include <string>
#include <vector>

// Reads each PNG (paths relative to dir), draws it in a cell of `cell` pixels with
// its number below, `columns` to a row, and writes the sheet to outFile. A file
// given as "PATH=CAPTION" has the caption below instead (digits, space and the
// capitals of the stroke font).
bool writeContactSheet(const std::string& dir, const std::vector<std::string>& files, int columns, int cell,
                       const std::string& outFile);

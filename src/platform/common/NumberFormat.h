// How numbers travel between the game and its server: integers in plain
// decimal, times with a point and at most seven significant digits, whatever
// the locale of either side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// A decimal integer, the whole text (an optional minus, then digits) within
// [min, max]; nothing otherwise.
std::optional<int64_t> parseInteger(std::string_view s, int64_t min = INT64_MIN, int64_t max = INT64_MAX);
// A decimal number with a point (an exponent is read too), finite, the whole
// text, within [min, max].
std::optional<double> parseDecimal(std::string_view s, double min = -1e300, double max = 1e300);
// Seven significant digits at most, a point, never an exponent ("12.5", "75",
// "0.3333333").
std::string formatDecimal(double v);

}  // namespace wire

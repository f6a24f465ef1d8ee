// Checks and formats of the values that travel in the query strings: every
// input is checked before it can reach the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common/Nickname.h"

namespace marble::server {

constexpr size_t kMinNickname = nickname::kMinLength, kMaxNickname = nickname::kMaxLength;  // characters
constexpr size_t kMinPassword = 8;                     // characters
constexpr size_t kMaxPassword = 128;                   // bytes
constexpr size_t kMaxEmail = 254;                      // bytes

// Number of code points of valid UTF-8 text, or nothing when it is not UTF-8.
std::optional<size_t> utf8Length(std::string_view s);
// True when the text holds a control character (C0, DEL or C1).
bool hasControl(std::string_view s);

// 3 to 19 characters, no control characters and none of the reply separators
// (",", "-", the bullet), which would break the lists the game reads.
bool validNickname(std::string_view nick);
// The key under which nicknames are unique regardless of case.
std::string nicknameKey(std::string_view nick);
bool validPassword(std::string_view pass);
bool validEmail(std::string_view email);
// Exactly `length` characters, each "0" or "1".
bool validStatus(std::string_view s, size_t length);

// Decimal integer (optional minus sign, digits only) within [min, max].
std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max);
// A run's time in seconds: decimal with a point, finite, within [min, max].
std::optional<double> parseDecimal(std::string_view s, double min, double max);
// Seconds with at most seven significant digits and a point ("12.5", "65.25").
std::string formatDecimal(double v);

// Status string lengths.
constexpr size_t kMarbles = 20, kAbilities = 9, kEmblems = 120, kLevels = 100, kAchievements = 60;

}  // namespace marble::server

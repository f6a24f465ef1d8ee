// Status strings: one character per item, "1" for yes, of fixed lengths; the
// game keeps them and the server stores them as they travel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wire {

inline constexpr size_t kMarbles = 20, kAbilities = 9, kEmblems = 120, kLevels = 100, kAchievements = 60,
                        kBoardPositions = 5;

// Exactly `length` characters, each "0" or "1".
constexpr bool validStatus(std::string_view s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (c != '0' && c != '1') return false;
    return true;
}

inline std::string noneOwned(size_t length) { return std::string(length, '0'); }

}  // namespace wire

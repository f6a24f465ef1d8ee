// Small helpers shared by the game store's files: reading the database's text
// values back and the clock. Not for use outside the store.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace marble::server::detail {

inline int64_t toInt(const std::string& s) { return s.empty() ? 0 : std::stoll(s); }
inline double toDouble(const std::string& s) { return s.empty() ? 0 : std::stod(s); }

inline int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace marble::server::detail

/*
 * Plain helpers without state that turn run times, nicknames and button names into what the board
 * screens need.
 */
#include "online/BoardRows.h"

#include <cstdio>

#include "platform/common/Utf8.h"

namespace BoardRows {

std::string timeText(double seconds) {
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // negative times.
    if (!(seconds >= 0)) seconds = 0;
    const long long whole = static_cast<long long>(seconds);
    const long long ms = static_cast<long long>(seconds * 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", (whole / 60) % 60, whole % 60, ms % 1000);
    return buf;
}

std::vector<int> denseRanks(const std::vector<double>& times) {
    std::vector<int> out;
    if (times.empty()) return out;
    int rank = 1;
    long long previous = static_cast<long long>(times[0] * 1000);
    for (double t : times) {
        const long long ms = static_cast<long long>(t * 1000);
        // Only a rise opens a new rank, so the input must already be sorted ascending. Times
        // 1.2341 and 1.2349 both cut to 1234 ms and share one.
        if (ms > previous) {
            ++rank;
            previous = ms;
        }
        out.push_back(rank);
    }
    return out;
}

bool hasIcons(std::string_view nick) {
    const auto n = utf8::length(nick);
    // Counts characters, or bytes when utf8::length() gives no result.
    return (n ? *n : nick.size()) > 2;
}

int quickSelectionLevel(std::string_view name) {
    if (name.size() < 2 || name.size() > 4 || name[0] != 'S') return 0;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    // Rejects leading zeros, so "S07" gives 0.
    return name[1] != '0' && n >= 1 && n <= 100 ? n : 0;
}

}  // namespace BoardRows

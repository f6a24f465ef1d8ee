/*
 * Turns server reply bodies into typed values, and level numbers and times into query text. Most
 * readers follow one path: compare the body with a token that means no data, split it at its
 * separator, check the number of parts, then range-check the numbers before a struct is built. One
 * bad value discards the record it belongs to; the two list readers keep an empty slot for it
 * instead. Nothing is remembered between calls, so their order is free.
 */
#include "online/Protocol.h"

#include <cstdint>
#include <cstdio>

#include "platform/common/NumberFormat.h"
#include "platform/common/StatusStrings.h"

namespace Protocol {

// The width is a minimum, not a limit: 7 gives "007" and 1000 would give "1000". Sixteen bytes
// hold the longest 32-bit int with its sign and terminator, which takes 12.
std::string levelCode(int levelNumber) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", levelNumber);
    return buf;
}

std::string formatTime(double seconds) { return wire::formatDecimal(seconds); }

std::optional<long long> parseInt(std::string_view text) {
    auto v = wire::parseInteger(text);
    if (!v) return std::nullopt;
    return static_cast<long long>(*v);
}

std::optional<int> parseInt32(std::string_view text) {
    auto v = wire::parseInteger(text, INT32_MIN, INT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<double> parseNumber(std::string_view text) {
    // A leading plus is turned away before the parser sees it, so "+5" reads as nothing.
    if (!text.empty() && text.front() == '+') return std::nullopt;
    return wire::parseDecimal(text);
}

std::optional<AccountRecord> parseAccountRecord(std::string_view body) { return wire::parseRecord(body); }

namespace {

// The ranges of the values the game keeps: a reply outside them is malformed
// (a balance past the 32-bit field would wrap, an index past a catalogue
// would read outside it).
constexpr int64_t kMaxCount = wire::kMaxCounter;
constexpr int64_t kLastAbility = int64_t(wire::kAbilities) - 1, kLastMarble = int64_t(wire::kMarbles) - 1,
                  kLastEmblem = int64_t(wire::kEmblems) - 1;

// The cast is lossless only while lo and hi both lie within int, so a caller must pass such
// bounds. A lower bound of -1 lets the "none" index through; 0 refuses negative numbers.
std::optional<int> field(std::string_view text, int64_t lo, int64_t hi) {
    auto v = wire::parseInteger(text, lo, hi);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

// Refuses a plus sign as parseNumber does and adds a range, 0 to 1e9, so a negative time reads as
// nothing.
std::optional<double> seconds(std::string_view text) {
    if (!text.empty() && text.front() == '+') return std::nullopt;
    return wire::parseDecimal(text, 0, 1e9);
}

}  // namespace

std::optional<AccountData> parseAccountData(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 4) return std::nullopt;
    auto cash = field(f[3], 0, kMaxCount);
    if (!cash) return std::nullopt;
    return AccountData{std::string(f[1]), std::string(f[2]), *cash};
}

std::optional<BestRun> parseBestRun(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 6) return std::nullopt;
    auto pos = field(f[0], 0, kMaxCount);
    auto time = seconds(f[1]);
    auto moves = field(f[2], 0, kMaxCount), a = field(f[3], -1, kLastAbility),
         b = field(f[4], -1, kLastAbility), m = field(f[5], -1, kLastMarble);
    // The values are parsed first and judged together: one failure discards the whole entry, so a
    // BestRun is never half filled.
    if (!pos || !time || !moves || !a || !b || !m) return std::nullopt;
    return BestRun{*pos, *time, *moves, *a, *b, *m};
}

std::vector<std::optional<ScoreRow>> parseLeaderboard(std::string_view body) {
    std::vector<std::optional<ScoreRow>> rows;
    // Returns before the count below, which takes one away from the number of pieces: an empty
    // body is an empty board, not a malformed row.
    if (body.empty()) return rows;
    const auto pieces = split(body, kBullet);
    // Each record is followed by the bullet, so the last piece is what follows
    // the last record; with ten or more records only the first ten are read.
    const size_t n = pieces.size() > 9 ? 10 : pieces.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const auto f = split(pieces[i], ",");
        std::optional<ScoreRow> row;
        // Exactly seven, unlike the minimum in parseBestRun: an extra comma, in a nickname for
        // instance, would shift the columns after it.
        if (f.size() == 7) {
            auto time = seconds(f[1]);
            auto moves = field(f[2], 0, kMaxCount), art = parseInt32(f[3]), a = field(f[4], -1, kLastAbility),
                 b = field(f[5], -1, kLastAbility), m = field(f[6], -1, kLastMarble);
            if (time && moves && art && a && b && m)
                row = ScoreRow{std::string(f[0]), *time, *moves, *art != 0, *a, *b, *m};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::optional<RichRow>> parseRichest(std::string_view body) {
    std::vector<std::optional<RichRow>> rows;
    if (body.empty()) return rows;
    // Since the records are cut at "-", a nickname read here cannot contain one, so it never
    // equals the "-" that marks an empty row on the screen.
    const auto pieces = split(body, "-");
    const size_t n = std::min<size_t>(pieces.size(), 10);
    for (size_t i = 0; i < n; ++i) {
        const auto f = split(pieces[i], ",");
        std::optional<RichRow> row;
        if (f.size() >= 2)
            if (auto cash = field(f[1], 0, kMaxCount)) row = RichRow{std::string(f[0]), *cash};
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<RichPosition> parseRichPosition(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 2) return std::nullopt;
    auto pos = field(f[0], 0, kMaxCount);
    auto cash = field(f[1], 0, kMaxCount);
    if (!pos || !cash) return std::nullopt;
    return RichPosition{*pos, *cash};
}

std::optional<int> parseEmblem(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 2) return std::nullopt;
    return field(f[1], INT32_MIN, kLastEmblem);  // negative: none
}

std::optional<std::string> parseTemporaryNickname(std::string_view body) {
    const auto f = split(body, ",");
    if (f.empty() || f[0].empty()) return std::nullopt;
    return std::string(f[0]);
}

bool isBoardPositionFlags(std::string_view body) {
    if (body.size() != 5) return false;
    for (char c : body)
        if (c != '0' && c != '1') return false;
    return true;
}

std::optional<Challenge> parseChallenge(std::string_view body) {
    if (body == kNoChallenge) return std::nullopt;
    const auto p = split(body, kBullet);
    if (p.size() != 5) return std::nullopt;
    auto type = field(p[1], 0, 1);
    // The same reader serves both challenge types, so a throw limit is also held as a double
    // between 0 and 1e9.
    auto value = seconds(p[2]);
    auto prize = field(p[3], 0, kMaxCount);
    auto id = field(p[4], 0, kMaxCount);
    if (!type || !value || !prize || !id) return std::nullopt;
    return Challenge{std::string(p[0]), *type, *value, *prize, *id};
}

}  // namespace Protocol

#include "online/Protocol.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Protocol {

std::string levelCode(int levelNumber) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", levelNumber);
    return buf;
}

std::string formatTime(double seconds) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::vector<std::string_view> split(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> out;
    if (sep.empty()) {
        out.push_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

std::optional<long long> parseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') return std::nullopt;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int> parseInt32(std::string_view text) {
    auto v = parseInt(text);
    if (!v || *v < -2147483648LL || *v > 2147483647LL) return std::nullopt;
    return int(*v);
}

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<AccountRecord> parseAccountRecord(std::string_view body) {
    const auto f = split(body, ",");
    if (f.size() != 16) return std::nullopt;
    AccountRecord r;
    auto cash = parseInt(f[0]);
    auto emblem = parseInt32(f[1]), a = parseInt32(f[2]), b = parseInt32(f[3]);
    auto artifacts = parseInt32(f[7]);
    auto throws = parseInt(f[10]), deaths = parseInt(f[11]), hits = parseInt(f[12]);
    auto marble = parseInt32(f[14]), temp = parseInt32(f[15]);
    if (!cash || !emblem || !a || !b || !artifacts || !throws || !deaths || !hits || !marble || !temp)
        return std::nullopt;
    r.playerCash = *cash;
    r.emblemSelected = *emblem;
    r.abilityA = *a;
    r.abilityB = *b;
    r.emblemStatus = f[4];
    r.levelStatus = f[5];
    r.goldLevelStatus = f[6];
    r.noArtifacts = *artifacts;
    r.marbleStatus = f[8];
    r.abilityStatus = f[9];
    r.noThrows = *throws;
    r.noDeaths = *deaths;
    r.noAsteroidHits = *hits;
    r.achievementStatus = f[13];
    r.marbleSelected = *marble;
    r.isTemporary = *temp == 1;
    return r;
}

std::optional<AccountData> parseAccountData(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 4) return std::nullopt;
    auto cash = parseInt(f[3]);
    if (!cash) return std::nullopt;
    return AccountData{std::string(f[1]), std::string(f[2]), *cash};
}

std::optional<BestRun> parseBestRun(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 6) return std::nullopt;
    auto pos = parseInt32(f[0]);
    auto time = parseNumber(f[1]);
    auto moves = parseInt32(f[2]), a = parseInt32(f[3]), b = parseInt32(f[4]), m = parseInt32(f[5]);
    if (!pos || !time || !moves || !a || !b || !m) return std::nullopt;
    return BestRun{*pos, *time, *moves, *a, *b, *m};
}

std::vector<std::optional<ScoreRow>> parseLeaderboard(std::string_view body) {
    std::vector<std::optional<ScoreRow>> rows;
    if (body.empty()) return rows;
    const auto pieces = split(body, kBullet);
    // Each record is followed by the bullet, so the last piece is what follows
    // the last record; with ten or more records only the first ten are read.
    const size_t n = pieces.size() > 9 ? 10 : pieces.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const auto f = split(pieces[i], ",");
        std::optional<ScoreRow> row;
        if (f.size() == 7) {
            auto time = parseNumber(f[1]);
            auto moves = parseInt32(f[2]), art = parseInt32(f[3]), a = parseInt32(f[4]), b = parseInt32(f[5]),
                 m = parseInt32(f[6]);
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
    const auto pieces = split(body, "-");
    const size_t n = std::min<size_t>(pieces.size(), 10);
    for (size_t i = 0; i < n; ++i) {
        const auto f = split(pieces[i], ",");
        std::optional<RichRow> row;
        if (f.size() >= 2)
            if (auto cash = parseInt(f[1])) row = RichRow{std::string(f[0]), *cash};
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<RichPosition> parseRichPosition(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 2) return std::nullopt;
    auto pos = parseInt32(f[0]);
    auto cash = parseInt(f[1]);
    if (!pos || !cash) return std::nullopt;
    return RichPosition{*pos, *cash};
}

std::optional<int> parseEmblem(std::string_view body) {
    if (body == kNotFound) return std::nullopt;
    const auto f = split(body, ",");
    if (f.size() < 2) return std::nullopt;
    return parseInt32(f[1]);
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
    auto type = parseInt32(p[1]);
    auto value = parseNumber(p[2]);
    auto prize = parseInt32(p[3]);
    auto id = parseInt32(p[4]);
    if (!type || !value || !prize || !id) return std::nullopt;
    return Challenge{std::string(p[0]), *type, *value, *prize, *id};
}

}  // namespace Protocol

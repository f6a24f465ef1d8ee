/*
 * Stores the daily challenges, who completed them, and one message per language. A challenge is
 * found by its day as text, in the form that today() produces, and its id then links it to the
 * rows that completed() and complete() use.
 */
#include "server/Challenges.h"

#include <ctime>

#include "server/StoreDetail.h"

namespace marble::server::challenges {

using detail::toDouble;
using detail::toInt;

// UTC makes the day change at the same moment for every player. The ten characters and the closing
// NUL fit the buffer.
std::string today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// level_text stands last in the longer query, so the other columns keep their indices in both;
// r[4] exists only when the text was asked for.
std::optional<Stored> ofDay(SqlConnection& c, const std::string& day, bool withLevelText) {
    auto rows = c.run(withLevelText ? "SELECT id, kind, goal, prize, level_text FROM challenges WHERE day = ?"
                                    : "SELECT id, kind, goal, prize FROM challenges WHERE day = ?",
                      {day})
                    .rows;
    if (rows.empty()) return std::nullopt;
    const SqlRow& r = rows[0];
    Stored s{toInt(r[0]), ChallengeEntry{day, withLevelText ? r[4] : "", int(toInt(r[1])), toDouble(r[2]), toInt(r[3])}};
    return s;
}

bool completed(SqlConnection& c, int64_t challengeId, int64_t account) {
    return !c.run("SELECT 1 FROM challenge_completions WHERE challenge_id = ? AND account_id = ?",
                  {challengeId, account})
                .rows.empty();
}

// A repeated completion is silently ignored and the first time is kept. Nothing tells the caller
// whether the row was new, so that question has to go to completed() beforehand.
void complete(SqlConnection& c, int64_t challengeId, int64_t account) {
    c.run("INSERT INTO challenge_completions (challenge_id, account_id, created_at) VALUES (?, ?, ?) "
          "ON CONFLICT (challenge_id, account_id) DO NOTHING",
          {challengeId, account, detail::nowSeconds()});
}

int64_t add(SqlConnection& c, const ChallengeEntry& e) {
    return toInt(c.run("INSERT INTO challenges (day, level_text, kind, goal, prize) VALUES (?, ?, ?, ?, ?) "
                       "RETURNING id",
                       {e.day, e.levelText, int64_t(e.kind), e.goal, e.prize})
                     .rows[0][0]);
}

std::vector<std::pair<Stored, int64_t>> all(SqlConnection& c) {
    std::vector<std::pair<Stored, int64_t>> out;
    for (auto& r :
         c.run("SELECT id, day, kind, goal, prize, LENGTH(level_text) FROM challenges ORDER BY day").rows)
        out.emplace_back(Stored{toInt(r[0]), ChallengeEntry{r[1], "", int(toInt(r[2])), toDouble(r[3]), toInt(r[4])}},
                         toInt(r[5]));
    return out;
}

// A language without a row and one with an empty body both give an empty string.
std::string message(SqlConnection& c, int lang) {
    auto rows = c.run("SELECT body FROM messages WHERE lang = ?", {int64_t(lang)}).rows;
    return rows.empty() ? "" : rows[0][0];
}

// Inserts the language's row or replaces its text, so there is one message per language.
void setMessage(SqlConnection& c, int lang, const std::string& text) {
    c.run("INSERT INTO messages (lang, body) VALUES (?, ?) ON CONFLICT (lang) DO UPDATE SET body = excluded.body",
          {int64_t(lang), text});
}

}  // namespace marble::server::challenges

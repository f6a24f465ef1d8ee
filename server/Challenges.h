// The daily challenges, their completions and the per-language server
// message: SQL only, no locking and no reply text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/SqlDatabase.h"

namespace marble::server {

struct ChallengeEntry {
    std::string day;  // YYYY-MM-DD (UTC)
    std::string levelText;
    int kind = 0;  // 0 = moves, 1 = seconds
    double goal = 0;
    int64_t prize = 0;
};

}  // namespace marble::server

namespace marble::server::challenges {

struct Stored {
    int64_t id = 0;
    ChallengeEntry entry;
};

// Today's day in UTC, YYYY-MM-DD.
std::string today();
std::optional<Stored> ofDay(SqlConnection& c, const std::string& day, bool withLevelText = true);
bool completed(SqlConnection& c, int64_t challengeId, int64_t account);
void complete(SqlConnection& c, int64_t challengeId, int64_t account);
int64_t add(SqlConnection& c, const ChallengeEntry& entry);
// Every challenge, by day, without its level text but with the text's length.
std::vector<std::pair<Stored, int64_t>> all(SqlConnection& c);

std::string message(SqlConnection& c, int lang);
void setMessage(SqlConnection& c, int lang, const std::string& text);

}  // namespace marble::server::challenges

// The reply texts of the endpoints, apart from the SQL that finds their values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/Boards.h"
#include "server/Challenges.h"

namespace marble::server::replies {

// position, time, moves, ability A, ability B, marble
std::string bestRun(int64_t position, const BoardEntry& e);
// Each row of seven fields followed by the bullet.
std::string board(const std::vector<BoardEntry>& rows);
// "nick,balance" joined by "-".
std::string richest(const std::vector<RichEntry>& rows);
std::string richestPosition(int64_t position, int64_t cash);
// nick, password (a temporary account's, else empty), e-mail (named accounts), balance
std::string accountData(const std::string& nick, const std::string& password, const std::string& email,
                        int64_t cash);
std::string emblem(const std::string& nick, int64_t emblem);
// The level text, type, value, prize and identifier joined by the bullet.
std::string challenge(const challenges::Stored& c);
// One line per challenge for the admin command.
std::string challengeList(const std::vector<std::pair<challenges::Stored, int64_t>>& list);

}  // namespace marble::server::replies

// Protocol: the wire format of the game server's replies and query values.
//
// Pure functions, no I/O: how a level, a time and a status string are written
// into a query, and how each kind of reply is read. Every reader takes the
// whole reply body and never throws; a body of the wrong shape reads as
// nothing (std::nullopt), so a malformed reply cannot change stored progress.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/WireRecord.h"

namespace Protocol {

// The server's reply tokens, compared with the whole body, exactly.
inline constexpr std::string_view kOK = wire::kOK;
inline constexpr std::string_view kErr1Upper = wire::kErr1Upper;
inline constexpr std::string_view kError = wire::kError;
inline constexpr std::string_view kNoChallenge = wire::kNoChallenge;
inline constexpr std::string_view kOpen = wire::kOpen;
inline constexpr std::string_view kNotFound = wire::kNotFound;
inline constexpr std::string_view kNicknameTaken = wire::kNicknameTaken;
inline constexpr std::string_view kBullet = wire::kBullet;  // U+2022, between leaderboard and challenge parts

// "007" for level 7, "100" for level 100.
std::string levelCode(int levelNumber);
// A run's time in seconds: general format, at most seven significant digits,
// a decimal point whatever the locale ("12.5").
std::string formatTime(double seconds);

using wire::split;
// Signed decimal integer, the whole text; nothing otherwise.
std::optional<long long> parseInt(std::string_view text);
// The same within the game's 32-bit fields.
std::optional<int> parseInt32(std::string_view text);
// Decimal number with a point, locale-independent, the whole text.
std::optional<double> parseNumber(std::string_view text);

// "mscores_getaccountdataextended.php": 16 comma-separated fields, each value
// within its field's range.
using AccountRecord = wire::AccountRecord;
std::optional<AccountRecord> parseAccountRecord(std::string_view body);

// "mscores_getaccountdata.php": field 1 password, 2 e-mail, 3 shard balance.
struct AccountData {
    std::string password;
    std::string email;
    int cash = 0;
};
std::optional<AccountData> parseAccountData(std::string_view body);

// "mscores_getbestplayerscore.php": the player's entry on a board.
struct BestRun {
    int position = 0;  // entries ahead of the player; shown plus one
    double time = 0;
    int moves = 0;
    int abilityA = -1;
    int abilityB = -1;
    int marble = -1;
};
std::optional<BestRun> parseBestRun(std::string_view body);

// "mscores_getscores.php": up to ten rows, each followed by the bullet.
struct ScoreRow {
    std::string nickname;
    double time = 0;
    int moves = 0;
    bool artifact = false;
    int abilityA = -1;
    int abilityB = -1;
    int marble = -1;
};
// The rows read, in board order; a row that did not parse is empty and keeps
// its place, so the screen leaves its placeholder there.
std::vector<std::optional<ScoreRow>> parseLeaderboard(std::string_view body);

// "mscores_getrichiest.php": up to ten "nickname,balance" joined by "-".
struct RichRow {
    std::string nickname;
    int cash = 0;
};
std::vector<std::optional<RichRow>> parseRichest(std::string_view body);

// "mscores_getplayerrichiestpos.php": position and balance.
struct RichPosition {
    int position = 0;
    int cash = 0;
};
std::optional<RichPosition> parseRichPosition(std::string_view body);

// "mscores_getplayeremblem.php": field 1 is the emblem index (negative: none).
std::optional<int> parseEmblem(std::string_view body);

// "mscores_addtempplayer.php": field 0 is the new nickname.
std::optional<std::string> parseTemporaryNickname(std::string_view body);

// "mscores_getach3539.php": five "0"/"1" characters.
bool isBoardPositionFlags(std::string_view body);

// "mscores_get_challenge.php": "Err1", or five parts joined by the bullet.
struct Challenge {
    std::string levelText;  // the level description, lines joined by line feeds
    int type = 0;           // 0: at most `value` throws; 1: within `value` seconds
    double value = 0;
    int prize = 0;
    int id = 0;
};
std::optional<Challenge> parseChallenge(std::string_view body);

}  // namespace Protocol

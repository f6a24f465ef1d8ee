// The account record as it travels: the reply tokens and separators both
// sides compare with, the 15 uploaded values with their query keys in wire
// order, and the 16-field reply. The game's fields are 32-bit; a value outside
// its field's range is malformed on either side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wire {

// Reply tokens, compared with the whole body, exactly.
inline constexpr std::string_view kOK = "OK";
inline constexpr std::string_view kErr1Upper = "ERR1";  // password change refused
inline constexpr std::string_view kError = "ERROR";
inline constexpr std::string_view kNoChallenge = "Err1";
inline constexpr std::string_view kOpen = "OPEN";
inline constexpr std::string_view kClosed = "CLOSED";
inline constexpr std::string_view kNotFound = "not found";
inline constexpr std::string_view kNicknameTaken = "nickname already taken";

// Separators: between fields, between richest records, after each board
// record and between the parts of a challenge (U+2022).
inline constexpr std::string_view kField = ",";
inline constexpr std::string_view kRichRecord = "-";
inline constexpr std::string_view kBullet = "\xE2\x80\xA2";

// Largest balance or counter: the game keeps them in 32-bit fields.
inline constexpr int64_t kMaxCounter = INT32_MAX;

struct AccountRecord {
    int playerCash = 0;
    int emblemSelected = -1;  // -1: none
    int abilityA = -1;        // -1: empty slot
    int abilityB = -1;
    std::string emblemStatus;
    std::string levelStatus;
    std::string goldLevelStatus;
    int noArtifacts = 0;
    std::string marbleStatus;
    std::string abilityStatus;
    int noThrows = 0;
    int noDeaths = 0;
    int noAsteroidHits = 0;
    std::string achievementStatus;
    int marbleSelected = 0;
    bool isTemporary = false;  // sent by the server only

    friend bool operator==(const AccountRecord&, const AccountRecord&) = default;
};

// A fresh account's record: nothing owned but the first marble.
AccountRecord freshRecord();
// Every value within its range and every status string of its length.
bool validRecord(const AccountRecord& r);

using QueryValues = std::vector<std::pair<std::string_view, std::string>>;
// The upload's values after "nick", keys in wire order.
QueryValues recordQuery(const AccountRecord& r);
// Reads the upload's values through `value(key)` (nothing when missing);
// on failure names the first missing or bad key in `badKey`.
std::optional<AccountRecord> readRecordQuery(const std::function<std::optional<std::string>(std::string_view)>& value,
                                             std::string* badKey = nullptr);

// The record reply: 16 comma-separated fields, the last the temporary flag.
std::string formatRecord(const AccountRecord& r);
std::optional<AccountRecord> parseRecord(std::string_view body);

// Splits on every occurrence of sep; "a,,b" gives three pieces, "" gives one.
std::vector<std::string_view> split(std::string_view text, std::string_view sep);

}  // namespace wire

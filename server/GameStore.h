// The game's server-side state: accounts and their records, runs and the level
// boards, the richest board, the daily challenge and the server message. It
// owns the database connections and the in-memory board indices, and answers
// each endpoint with the reply text the game reads. Inputs arrive checked by
// the endpoint layer; every write is serialised, so concurrent requests see
// the results of some serial order.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/PasswordHasher.h"
#include "server/RankIndex.h"
#include "server/Schema.h"
#include "server/ServerSecret.h"
#include "server/SqlDatabase.h"

namespace marble::server {

constexpr int kLevelCount = 100;

struct StoreOptions {
    std::string database = "sqlite:marble-server.db";
    std::string secretFile = "marble-server.secret";
    HashCost hashCost;
    unsigned hashSlots = 2;
    size_t connections = 8;
    // Positions from the in-memory index; off, every position is an SQL count
    // (for several server processes on one database).
    bool rankIndex = true;
};

// The 15 uploaded values of an account record, in wire order.
struct AccountRecord {
    int64_t cash = 0;
    int64_t emblemSelected = -1;
    int64_t abilityA = -1;
    int64_t abilityB = -1;
    std::string emblemStatus;
    std::string levelStatus;
    std::string goldLevelStatus;
    int64_t artifacts = 0;
    std::string marbleStatus;
    std::string abilityStatus;
    int64_t throws = 0;
    int64_t deaths = 0;
    int64_t asteroidHits = 0;
    std::string achievementStatus;
    int64_t marbleSelected = 0;
};

struct RunUpload {
    int level = 1;
    double time = 0;
    int64_t moves = 0;
    bool artifact = false;
    int abilityA = -1, abilityB = -1, marble = 0;
};

struct ChallengeEntry {
    std::string day;  // YYYY-MM-DD (UTC)
    std::string levelText;
    int kind = 0;  // 0 = moves, 1 = seconds
    double goal = 0;
    int64_t prize = 0;
};

// A reply: HTTP status and body.
struct Reply {
    int status = 200;
    std::string body;
};

class GameStore {
public:
    explicit GameStore(const StoreOptions& options);
    ~GameStore();

    Reply addTemporaryPlayer();
    Reply addPlayer(const std::string& nick, const std::string& pass, const std::string& email);
    Reply checkPlayer(const std::string& nick, const std::string& pass);
    Reply accountData(const std::string& nick);
    Reply updatePassword(const std::string& nick, const std::string& oldPass, const std::string& newPass);
    Reply migrateAccount(const std::string& from, const std::string& to, const std::string& pass,
                         const std::string& email, int64_t cash);
    Reply accountRecord(const std::string& nick);
    Reply updateAccountRecord(const std::string& nick, const AccountRecord& record);
    Reply addScore(const std::string& nick, const RunUpload& run);
    Reply bestPlayerScore(int level, const std::string& nick, int mode);
    Reply scores(int level, int mode);
    Reply playerEmblem(const std::string& nick);
    Reply positionFlags(const std::string& nick);
    Reply richest();
    Reply richestPosition(const std::string& nick);
    Reply message(int lang);
    Reply challenge();
    Reply challengeOpen(const std::string& nick);
    Reply challengeComplete(int64_t challengeId, const std::string& nick);

    // Admin operations; they return an error text, empty on success.
    std::string addChallenge(const ChallengeEntry& entry, int64_t* id = nullptr);
    std::string setMessage(int lang, const std::string& text);
    std::string listChallenges();

    // Positions as the database counts them, bypassing the index (checks and fallback).
    std::optional<int64_t> sqlBoardPosition(Board board, int level, const std::string& nick);
    std::optional<int64_t> sqlRichestPosition(const std::string& nick);
    // Rebuilds every board from the submission log (repair after damage).
    void rebuildBoardsFromLog();

    static std::string today();

private:
    struct Account {
        int64_t id = 0;
        std::string nick;
        std::optional<std::string> passHash;
        bool temporary = false;
    };

    std::optional<Account> findAccount(SqlConnection& c, const std::string& nick);
    std::optional<int64_t> accountId(SqlConnection& c, const std::string& nick);
    PasswordHasher::Result passwordMatches(const std::optional<Account>& account, const std::string& pass);
    void loadIndex();
    RankKey keyOf(Board board, double time, int64_t moves, int64_t run, int64_t account) const;
    std::optional<int64_t> boardPosition(SqlConnection& c, Board board, int level, int64_t account);
    std::optional<std::pair<int64_t, int64_t>> currentChallenge(SqlConnection& c);  // id, prize
    void setCash(int64_t account, int64_t cash);
    // Puts an account's name and balance into the index, in place of its
    // previous name if it had one (takes the index lock).
    void indexAccount(int64_t account, const std::string& nick, int64_t cash, const std::string& previousNick = "");
    std::string nickOf(int64_t account) const;  // index lock held

    StoreOptions options_;
    std::unique_ptr<SqlDatabase> db_;
    std::unique_ptr<SqlPool> pool_;
    ServerSecret secret_;
    PasswordHasher hasher_;

    std::mutex writeMutex_;  // one writer at a time
    mutable std::shared_mutex indexMutex_;
    std::array<std::array<RankIndex, kLevelCount>, 3> boards_;
    RankIndex richest_;
    std::unordered_map<int64_t, std::string> nickById_;
    std::unordered_map<std::string, int64_t> idByKey_;  // by nicknameKey
};

}  // namespace marble::server

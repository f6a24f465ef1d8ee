// The game's server-side state: accounts and their records, runs and the level
// boards, the richest board, the daily challenge and the server message. It
// owns the database connections, the password hashing and the boards, runs
// each endpoint's steps in order (SQL in Accounts, Boards and Challenges, reply
// text in Replies) and answers with the reply the game reads. Inputs arrive
// checked by the endpoint layer; every write is serialised, so concurrent
// requests see the results of some serial order.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/WireRecord.h"
#include "server/AccountKeys.h"
#include "server/Accounts.h"
#include "server/Boards.h"
#include "server/Challenges.h"
#include "server/GroupCommit.h"
#include "server/PasswordHasher.h"
#include "server/Schema.h"
#include "server/ServerSecret.h"
#include "server/SqlDatabase.h"

namespace marble::server {

struct StoreOptions {
    std::string database = "sqlite:marble-server.db";
    std::string secretFile = "marble-server.secret";
    HashCost hashCost;
    unsigned hashSlots = 2;
    size_t connections = 8;
    // Positions from the in-memory index; off, every position is an SQL count
    // (for several server processes on one database).
    bool rankIndex = true;
    // "redis://HOST:PORT": positions from a Redis server shared by every
    // process on the database (overrides rankIndex).
    std::string rankStore;
    GroupCommitOptions groupCommit;
    // Fill the in-memory index on a thread of its own: the server answers
    // at once, positions with 503 until the index is ready.
    bool fillInBackground = false;
    // The in-memory index's snapshot file: loaded at start instead of the
    // fill when it matches the database, written by saveIndexSnapshot().
    // Empty: none.
    std::string indexSnapshot;
};

// The 15 uploaded values of an account record, in wire order.
using AccountRecord = wire::AccountRecord;

struct RunUpload {
    int level = 1;
    double time = 0;
    int64_t moves = 0;
    bool artifact = false;
    int abilityA = -1, abilityB = -1, marble = 0;
};

// A reply: HTTP status and body, and a key issued to the device (sent in a
// response header, never logged).
struct Reply {
    int status = 200;
    std::string body;
    std::string issuedKey;
};

// What a request carries of account keys.
struct KeyRequest {
    std::string key;        // the device's key for the account named; empty: none
    bool wantsKey = false;  // the device speaks keys and wants one
};

class GameStore {
public:
    explicit GameStore(const StoreOptions& options);
    ~GameStore();

    // The reply of a write handed over, once it is durable, or the exception
    // that failed it; told on the writer thread, so it only hands the reply on.
    using Answered = std::function<void(Reply, std::exception_ptr)>;

    // Writes of a keyed account without one of its keys answer 403 "ERROR".
    Reply addTemporaryPlayer(const KeyRequest& keys = {});
    void addTemporaryPlayer(const KeyRequest& keys, Answered done);
    Reply addPlayer(const std::string& nick, const std::string& pass, const std::string& email,
                    const KeyRequest& keys = {});
    Reply checkPlayer(const std::string& nick, const std::string& pass, const KeyRequest& keys = {});
    // A keyed temporary account's password only to a request with its key.
    Reply accountData(const std::string& nick, const KeyRequest& keys = {});
    // Drops the account's other keys.
    Reply updatePassword(const std::string& nick, const std::string& oldPass, const std::string& newPass,
                         const KeyRequest& keys = {});
    // Drops the temporary account's keys; a fresh one when asked.
    Reply migrateAccount(const std::string& from, const std::string& to, const std::string& pass,
                         const std::string& email, int64_t cash, const KeyRequest& keys = {});
    Reply accountRecord(const std::string& nick);
    Reply updateAccountRecord(const std::string& nick, const AccountRecord& record,
                              const KeyRequest& keys = {});
    void updateAccountRecord(const std::string& nick, const AccountRecord& record, const KeyRequest& keys,
                             Answered done);
    Reply addScore(const std::string& nick, const RunUpload& run, const KeyRequest& keys = {});
    void addScore(const std::string& nick, const RunUpload& run, const KeyRequest& keys, Answered done);
    Reply bestPlayerScore(int level, const std::string& nick, int mode);
    Reply scores(int level, int mode);
    Reply playerEmblem(const std::string& nick);
    Reply positionFlags(const std::string& nick);
    Reply richest();
    Reply richestPosition(const std::string& nick);
    Reply message(int lang);
    Reply challenge();
    Reply challengeOpen(const std::string& nick);
    Reply challengeComplete(int64_t challengeId, const std::string& nick, const KeyRequest& keys = {});
    void challengeComplete(int64_t challengeId, const std::string& nick, const KeyRequest& keys,
                           Answered done);

    // Admin operations; they return an error text, empty on success.
    std::string addChallenge(const ChallengeEntry& entry, int64_t* id = nullptr);
    std::string setMessage(int lang, const std::string& text);
    std::string listChallenges();
    // The devices holding keys of an account; nothing when there is no such account.
    std::optional<std::vector<accountkeys::Device>> devices(const std::string& nick);
    // Revokes one device (0: every device); an error text, empty on success.
    std::string revokeDevice(const std::string& nick, int64_t device);

    // Positions as the database counts them, bypassing the index (checks and fallback).
    std::optional<int64_t> sqlBoardPosition(Board board, int level, const std::string& nick);
    std::optional<int64_t> sqlRichestPosition(const std::string& nick);
    // Rebuilds every board from the submission log (repair after damage).
    void rebuildBoardsFromLog();
    // Refills the shared rank store from the database; an error text, empty on success.
    std::string rebuildRanks();

    static std::string today();

    GroupCommit::Stats commitStats() const { return commit_->stats(); }
    // Waits until every write handed over so far is done (before shutdown).
    void drainWrites() { commit_->drain(); }
    struct HashingStats {
        unsigned inFlight = 0, slots = 0;
    };
    HashingStats hashingStats() const { return {hasher_.inFlight(), options_.hashSlots}; }
    // Whether the boards answer (the in-memory index is filled).
    bool ready() const { return boards_->ready(); }
    void waitReady();
    // Board entries held in memory.
    size_t indexEntries() const { return boards_->entries(); }
    // Writes the in-memory index to its snapshot file for a fast next start,
    // once no request runs (a clean shutdown). Logs what it did and returns
    // whether it wrote one: not when the index may differ from the database.
    bool saveIndexSnapshot();

private:
    // Whether a write may change the account: unkeyed, or one of its keys.
    // Reads and checks before the write lock pass recordUse false: they write nothing.
    bool mayWrite(SqlConnection& c, const accounts::Account& account, const KeyRequest& keys,
                  bool recordUse = true);
    PasswordHasher::Result passwordMatches(const std::optional<accounts::Account>& account,
                                           const std::string& pass);

    StoreOptions options_;
    std::unique_ptr<SqlDatabase> db_;
    std::unique_ptr<SqlPool> pool_;
    ServerSecret secret_;
    PasswordHasher hasher_;

    // Runs a write in the next shared transaction (one writer at a time) and
    // returns its reply once durable.
    template <class F>
    Reply write(F&& f) {
        Reply reply;
        commit_->run([&](SqlConnection& c, GroupCommit::AfterCommit& after) { reply = f(&c, after); });
        return reply;
    }
    // The same handed over: f keeps what it needs by value.
    template <class F>
    void writeThen(F f, Answered done) {
        auto reply = std::make_shared<Reply>();
        commit_->submit(
            [f = std::move(f), reply](SqlConnection& c, GroupCommit::AfterCommit& after) {
                *reply = f(&c, after);
            },
            [reply, done = std::move(done)](std::exception_ptr error) { done(std::move(*reply), error); });
    }
    // The steps of the writes that are both waited for and handed over.
    auto temporaryPlayerWrite(KeyRequest keys);
    auto recordWrite(std::string nick, AccountRecord record, KeyRequest keys);
    auto scoreWrite(std::string nick, RunUpload run, KeyRequest keys);
    auto completionWrite(int64_t challengeId, std::string nick, KeyRequest keys);

    // Tells the boards of a write: inside the transaction for a shared rank
    // store (a store that cannot be reached marks itself stale, the write
    // stays), after the commit for the in-memory index.
    void tell(SqlConnection& c, GroupCommit::AfterCommit& after, std::function<void()> step);
    // A read of the boards; 503 while the shared rank store cannot answer.
    template <class F>
    Reply ranked(F&& f) {
        try {
            return f();
        } catch (const RankStoreUnavailable& e) {
            return Reply{503, "busy, try again"};
        }
    }

    // Where the database stood before this process wrote, and the
    // generation the in-memory boards match since.
    DatabaseStamp stamp_;
    GenerationTracker generation_;
    std::unique_ptr<GroupCommit> commit_;
    std::unique_ptr<Boards> boards_;     // indexed or counted, as configured
    std::unique_ptr<Boards> sqlBoards_;  // always counted: checks and repair
    std::thread filling_;
    std::mutex readyMutex_;
    std::condition_variable readyChanged_;
};

}  // namespace marble::server

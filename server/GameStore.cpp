/*
 * Changes are built as lambdas that write() runs while the caller waits, or writeThen() hands over
 * with a callback. A lambda for an account looks the account up, checks its key where the
 * operation asks for one, changes rows through the connection it is given, and passes board
 * updates to tell(), which runs them after the commit or inside the transaction. Reads take a
 * pooled connection of their own, and those that ask the ranks go through ranked(). Password
 * hashing stays outside the write lambdas, so what was found before hashing is tested again inside
 * the write. Two sets of boards exist: boards_ serves requests, while sqlBoards_ counts in the
 * database for comparison.
 */
#include "server/GameStore.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "server/Replies.h"
#include "server/StoreDetail.h"
#include "server/Validation.h"

namespace marble::server {
namespace {

using detail::nowSeconds;
using detail::toDouble;
using detail::toInt;

// The sizes must match first, because sodium_memcmp reads a.size() bytes from both sides. Its
// running time does not depend on where the bytes differ, which an ordinary == does not promise.
bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A bare string literal converts equally well to both overloads and would not compile, so callers
// wrap one, as positionFlags() does with std::string("00000").
Reply ok(std::string body) { return Reply{200, std::move(body)}; }
Reply ok(std::string_view token) { return Reply{200, std::string(token)}; }
// Sent when the password hasher is busy or gives no hash. Each caller returns it before its write
// begins, so nothing has changed and the request can simply be repeated.
Reply busy() { return Reply{503, "busy, try again"}; }
// A write of a keyed account without one of its keys.
Reply forbidden() { return Reply{403, std::string(wire::kError)}; }

// A shared rank store is written inside each write: such a write must not run twice.
GroupCommitOptions commitOptions(const StoreOptions& options) {
    GroupCommitOptions o = options.groupCommit;
    // With a shared store, tell() runs its step at once, so a second run of the write lambda would
    // send the same change to the store again.
    if (!options.rankStore.empty()) o.optimistic = false;
    return o;
}

// The mode is not the Board number: mode 1 gives Board::moves, whose number is 2. Any mode other
// than 0 and 1 falls through to the artifact board, so the range has to be checked before this
// point.
Board boardOfMode(int mode) { return mode == 0 ? Board::time : mode == 1 ? Board::moves : Board::artifact; }

}  // namespace

// The members are built in the order the header declares them, not the order written here. The
// pool needs the database and the group commit needs the pool, so moving those declarations would
// hand one of them something not yet built.
GameStore::GameStore(const StoreOptions& options)
    : options_(options),
      db_(openDatabase(options.database)),
      pool_(std::make_unique<SqlPool>(*db_, options.connections)),
      secret_(options.secretFile),
      hasher_(options.hashCost, options.hashSlots),
      commit_(std::make_unique<GroupCommit>(*pool_, commitOptions(options))) {
    auto c = pool_->acquire();
    // The schema is brought up to date before anything else reads the database. The stamp is then
    // taken before this process hands over a write, which gives the generation tracker its
    // starting point for the comparison in saveIndexSnapshot().
    migrateSchema(*c, pool_->dialect());
    stamp_ = readDatabaseStamp(*c);
    generation_.start(stamp_.generation);
    commit_->trackGeneration(generation_);
    sqlBoards_ = makeSqlBoards();
    if (!options_.rankStore.empty())
        boards_ = makeRedisBoards(options_.rankStore, *c, pool_->dialect());
    else
        boards_ = options_.rankIndex ? makeIndexedBoards(options_.indexSnapshot, stamp_) : makeSqlBoards();
    // In the foreground a failed fill throws out of the constructor, so no store exists with
    // incomplete boards. No notification is needed, since nobody can be waiting yet.
    if (!options_.fillInBackground) {
        boards_->fill(*c);
        return;
    }
    // Started as the last step of the constructor: readyMutex_ and readyChanged_ are declared
    // after filling_, but they exist by the time the body runs. The thread takes its own
    // connection because c goes back to the pool when the constructor returns.
    filling_ = std::thread([this] {
        try {
            auto lease = pool_->acquire();
            boards_->fill(*lease);
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the process through
            // std::terminate, so the reason is printed first. _Exit runs no destructors, among
            // them the one that would join this very thread, and it need not flush streams, hence
            // the explicit fflush.
            std::fprintf(stderr, "marble-server: cannot fill the rank index: %s\n", e.what());
            std::fflush(stderr);
            std::_Exit(1);
        }
        // fill() makes the boards ready without holding this mutex. Taking it before notifying
        // means that a waiter which has just seen ready() as false is already asleep in wait() and
        // cannot miss the wake-up.
        std::lock_guard lock(readyMutex_);
        readyChanged_.notify_all();
    });
}

// Members are destroyed in reverse order of declaration, so boards_ goes before commit_. Without
// the drain, a write still queued could run its step on boards that no longer exist.
GameStore::~GameStore() {
    // Writes handed over still reach the boards before these go.
    commit_->drain();
    // Joinable only after a background fill was started. Destroying a thread that is still
    // joinable would terminate the process, so a shutdown during the fill waits for the fill to
    // end.
    if (filling_.joinable()) filling_.join();
}

// Returns false without a message when no in-memory index with a snapshot file is configured,
// since there is nothing to write. Every later refusal prints its reason, as the next start then
// has to fill the index from the database.
bool GameStore::saveIndexSnapshot() {
    if (options_.indexSnapshot.empty() || !options_.rankStore.empty() || !options_.rankIndex) return false;
    auto why = [&](const char* reason) {
        std::fprintf(stderr, "marble-server: no index snapshot written: %s\n", reason);
        return false;
    };
    if (!boards_->ready()) return why("the rank index was still filling");
    const auto generation = generation_.current();
    if (!generation)
        return why(
            "the rank index may differ from the database (another process wrote to it, or a write's outcome "
            "is unknown)");
    try {
        auto c = pool_->acquire();
        DatabaseStamp now = readDatabaseStamp(*c);
        // The tracker's generation is what the index in memory matches, and now is what the
        // database says. If the tracker holds 41 and the database 42, someone else wrote in
        // between and a snapshot would miss that change. The id check also rejects a different
        // database that happens to have the same generation.
        if (now.generation != *generation || now.databaseId != stamp_.databaseId)
            return why("another process wrote to the database");
        // The snapshot carries the stamp just read, which is what lets the next start tell whether
        // the file still matches the database.
        return boards_->writeSnapshot(now);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marble-server: no index snapshot written: %s\n", e.what());
        return false;
    }
}

// The condition is tested before sleeping, so this returns at once when the boards are already
// filled. A failed background fill ends the process, so it leaves no waiter behind.
void GameStore::waitReady() {
    std::unique_lock lock(readyMutex_);
    readyChanged_.wait(lock, [&] { return boards_->ready(); });
}

// The step may run after the calling lambda has returned, so it must hold copies of what it uses
// and no references to the lambda's locals. The connection c serves only the branch that runs
// inside the transaction.
void GameStore::tell(SqlConnection& c, GroupCommit::AfterCommit& after, std::function<void()> step) {
    if (!boards_->writesWithDatabase()) {
        after.push_back(std::move(step));
        return;
    }
    // Only an unreachable rank store is forgiven here. Any other exception leaves the write lambda
    // and counts as a failure of the write itself.
    try {
        step();
    } catch (const RankStoreUnavailable& e) {
        std::fprintf(stderr,
                     "marble-server: %s; the write is kept, positions answer 503 until rebuild-ranks\n",
                     e.what());
        // The step did not complete, so the shared ranks may lack this change. Marking them stale
        // keeps reads from answering with positions that no longer agree with the database.
        boards_->markStale(c);
    }
}

// The refill runs as a write, so no other write of this process can change the database between
// reading it and filling the store. The lambda may set error by reference because write() returns
// after it has run.
std::string GameStore::rebuildRanks() {
    if (options_.rankStore.empty()) return "no --rank-store given";
    std::string error;
    write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        try {
            boards_->rebuildFrom(*c);
        } catch (const RankStoreUnavailable& e) {
            error = e.what();
        }
        return ok(wire::kOK);
    });
    return error;
}

std::string GameStore::today() { return challenges::today(); }

// An account with a stored hash is verified against it. In every other case, unknown nicknames
// included, a dummy verification is paid for first, and only then is a temporary account's derived
// password compared. A match therefore implies that account holds a value, which callers rely on.
PasswordHasher::Result GameStore::passwordMatches(const std::optional<accounts::Account>& account,
                                                  const std::string& pass) {
    using R = PasswordHasher::Result;
    if (account && account->passHash) return hasher_.verify(*account->passHash, pass);
    // Same cost whether or not the nickname exists.
    if (hasher_.verifyDummy(pass) == R::busy) return R::busy;
    // The password is derived from the nickname as stored, not as the request spelled it, so a
    // different spelling in the request cannot change the result.
    if (account && account->temporary && sameSecret(secret_.temporaryPassword(account->nick), pass))
        return R::match;
    return R::mismatch;
}

bool GameStore::mayWrite(SqlConnection& c, const accounts::Account& account, const KeyRequest& keys,
                         bool recordUse) {
    // An account without keys passes whatever the request sent, and its key is not looked at. With
    // recordUse true the check may write, so it then needs the connection of a running write.
    return !account.keyed || accountkeys::matches(c, account.id, keys.key, recordUse);
}

// ---- accounts ---------------------------------------------------------------

auto GameStore::temporaryPlayerWrite(KeyRequest keys) {
    // The lambda owns its keys, because in the handed-over form it runs after the caller has
    // returned. The function's return type is deduced from this statement, so its body has to
    // stand above its callers in this file; the other functions that build writes have the same
    // constraint.
    return [this, keys = std::move(keys)](SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        // A name already in use and a failed insert each cost one attempt. After 50 the request
        // gives up with a 500 instead of holding up the writes behind it.
        for (int attempt = 0; attempt < 50; ++attempt) {
            char nick[32];
            // The number lies between 0 and 999999999 and is padded to nine digits: 42 gives
            // "Player000000042", 15 characters, which fits the buffer, and the reply body is then
            // "Player000000042,1".
            std::snprintf(nick, sizeof nick, "Player%09u", randombytes_uniform(1000000000u));
            if (boards_->accountId(*c, nick)) continue;
            // Declared inside the loop, so an id or key left by a failed attempt cannot reach the
            // reply of a later one.
            int64_t id = 0;
            std::string key;
            try {
                // The account and its first key share one transaction, so a device that asked for
                // a key is not left with an account whose key could not be stored.
                SqlTransaction tx(*c);
                id = accounts::insert(*c, nick, nullptr, "", true);
                if (keys.wantsKey) key = accountkeys::issue(*c, id);
                tx.commit();
            } catch (const SqlError&) {
                continue;  // taken meanwhile by another server process
            }
            // nick is a buffer on this lambda's stack and the step may run later, so the step
            // takes its own string.
            tell(*c, after, [this, id, name = std::string(nick)] { boards_->accountNamed(id, name, 0, ""); });
            Reply reply = ok(std::string(nick) + ",1");
            reply.issuedKey = std::move(key);
            return reply;
        }
        return Reply{500, "ERROR"};
    };
}

Reply GameStore::addTemporaryPlayer(const KeyRequest& keys) { return write(temporaryPlayerWrite(keys)); }

void GameStore::addTemporaryPlayer(const KeyRequest& keys, Answered done) {
    writeThen(temporaryPlayerWrite(keys), std::move(done));
}

// The name is tested up to three times. The first test spares the cost of hashing for a name that
// is plainly taken; the second, inside the write, is the one that decides, since another request
// may have taken the name during hashing; the third tells a lost race from a real database error.
Reply GameStore::addPlayer(const std::string& nick, const std::string& pass, const std::string& email,
                           const KeyRequest& keys) {
    // A name counts as taken if it belongs to an account or if it looks like one that does.
    auto taken = [&](SqlConnection& c) {
        return boards_->accountId(c, nick) || accounts::lookAlikeTaken(c, nick);
    };
    {
        // The connection goes back to the pool at the end of this block, so none is held during
        // the hashing.
        auto c = pool_->acquire();
        if (taken(*c)) return ok(wire::kNicknameTaken);
    }
    auto hash = hasher_.hash(pass);
    if (!hash) return busy();
    return write([&](SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        if (taken(*c)) return ok(wire::kNicknameTaken);
        int64_t id = 0;
        std::string key;
        try {
            SqlTransaction tx(*c);
            id = accounts::insert(*c, nick, *hash, email, false);
            if (keys.wantsKey) key = accountkeys::issue(*c, id);
            tx.commit();
        } catch (const SqlError&) {
            // tx has left its scope by now, so this lookup does not run inside the failed attempt.
            // If the name is still free, the error had another cause and is passed on.
            if (taken(*c)) return ok(wire::kNicknameTaken);  // another server process won
            throw;
        }
        tell(*c, after, [this, id, nick] { boards_->accountNamed(id, nick, 0, ""); });
        Reply reply = ok(wire::kOK);
        reply.issuedKey = std::move(key);
        return reply;
    });
}

// An unknown nickname and a wrong password give the same reply at about the same cost, so the
// answer does not show which names exist. A busy hasher is reported as such and not as a wrong
// password.
Reply GameStore::checkPlayer(const std::string& nick, const std::string& pass, const KeyRequest& keys) {
    std::optional<accounts::Account> account;
    {
        auto c = pool_->acquire();
        account = accounts::find(*c, nick);
    }
    auto result = passwordMatches(account, pass);
    if (result == PasswordHasher::Result::busy) return busy();
    if (result != PasswordHasher::Result::match) return ok(wire::kError);
    Reply reply = ok(wire::kOK);
    if (keys.wantsKey) {
        // A login on a device that speaks keys: this device's key from now on.
        write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
            // The key goes into the outer reply, which is safe to reach by reference because
            // write() waits. The lambda's own return value is dropped. The reply is sent after the
            // write, so a device does not receive a key that was not stored.
            reply.issuedKey = accountkeys::issue(*c, account->id);
            return reply;
        });
    }
    return reply;
}

// The password field is filled only for a temporary account without a stored hash whose key check
// passes. A keyed temporary account asked for without its key still gets its nickname and cash,
// with the password empty. The email is blank for temporary accounts.
Reply GameStore::accountData(const std::string& nick, const KeyRequest& keys) {
    auto c = pool_->acquire();
    auto a = accounts::find(*c, nick);
    if (!a) return ok(wire::kNotFound);
    // Named accounts' passwords are never known to the server; a temporary
    // account's is derived and may be shown to its owner, who holds its key
    // once it has one.
    std::string password = a->temporary && !a->passHash && mayWrite(*c, *a, keys, false)
                               ? secret_.temporaryPassword(a->nick)
                               : "";
    return ok(replies::accountData(a->nick, password, a->temporary ? "" : a->email, a->cash));
}

Reply GameStore::updatePassword(const std::string& nick, const std::string& oldPass,
                                const std::string& newPass, const KeyRequest& keys) {
    std::optional<accounts::Account> account;
    {
        auto c = pool_->acquire();
        account = accounts::find(*c, nick);
        // Only a known account can be refused here. An unknown one goes on to the password check
        // and ends with the same reply as a wrong password.
        if (account && !mayWrite(*c, *account, keys, false)) return forbidden();
    }
    auto result = passwordMatches(account, oldPass);
    if (result == PasswordHasher::Result::busy) return busy();
    if (result != PasswordHasher::Result::match) return ok(wire::kErr1Upper);
    auto hash = hasher_.hash(newPass);
    if (!hash) return busy();
    // The write passes along the hash that the old password was checked against. If two requests
    // prove the same old password, the first replaces the hash; the second then finds a different
    // one, changes nothing, drops no keys and answers kError.
    return write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        // Only if the password did not change meanwhile.
        bool changed = accounts::setPassword(*c, account->id, *hash, account->passHash);
        // The other devices sign in again with the new password.
        if (changed) accountkeys::dropOthers(*c, account->id, keys.key);
        return ok(changed ? wire::kOK : wire::kError);
    });
}

// The account keeps its id and only its name and details change, so runs and board entries, which
// are stored by id, follow it to the new name. Hashing comes before the write because writes run
// one at a time and would all wait for it.
Reply GameStore::migrateAccount(const std::string& from, const std::string& to, const std::string& pass,
                                const std::string& email, int64_t cash, const KeyRequest& keys) {
    auto hash = hasher_.hash(pass);
    if (!hash) return busy();
    return write([&](SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        auto source = accounts::find(*c, from);
        if (!source || !source->temporary) return ok(wire::kNotFound);
        if (!mayWrite(*c, *source, keys)) return forbidden();
        auto taken = [&] {
            // An account may move to a name with the same nicknameKey as its present one, which
            // the plain lookup would report as taken by the account itself. For the same reason
            // the look-alike test is given the account's own id.
            return (nicknameKey(to) != nicknameKey(source->nick) && boards_->accountId(*c, to)) ||
                   accounts::lookAlikeTaken(*c, to, source->id);
        };
        if (taken()) return ok(wire::kNicknameTaken);
        bool moved = false;
        std::string key;
        try {
            SqlTransaction tx(*c);
            moved = accounts::migrate(*c, source->id, to, *hash, email, cash);
            if (moved) {
                // The temporary account's devices do not carry over to the named one.
                accountkeys::dropAll(*c, source->id);
                if (keys.wantsKey) key = accountkeys::issue(*c, source->id);
            }
            tx.commit();
        } catch (const SqlError&) {
            // Another server process took the name, or the account, at the same moment.
            auto now = accounts::find(*c, from);
            // The error is put down to a race if the new name is now taken, or if the old account
            // is gone or no longer temporary. Otherwise it is a real failure and is passed on.
            if (taken() || !now || !now->temporary) return ok(wire::kNicknameTaken);
            throw;
        }
        // Lost to another rename of the same account, or the name went meanwhile.
        if (!moved) return ok(wire::kNicknameTaken);
        // The previous name goes along so that the boards can replace the old entry for this id
        // and not just add a second name.
        tell(*c, after, [this, id = source->id, to, cash, previous = source->nick] {
            boards_->accountNamed(id, to, cash, previous);
        });
        Reply reply = ok(wire::kOK);
        reply.issuedKey = std::move(key);
        return reply;
    });
}

Reply GameStore::accountRecord(const std::string& nick) {
    auto c = pool_->acquire();
    auto r = accounts::record(*c, nick);
    return ok(r ? wire::formatRecord(*r) : std::string(wire::kError));
}

// Both forms of updateAccountRecord() run this lambda. The nickname, record and keys are taken by
// value, since the request they came from may be gone when it runs.
auto GameStore::recordWrite(std::string nick, AccountRecord r, KeyRequest keys) {
    return [this, nick = std::move(nick), r = std::move(r), keys = std::move(keys)](
               SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        auto account = accounts::find(*c, nick);
        if (!account) return ok(wire::kError);
        if (!mayWrite(*c, *account, keys)) return forbidden();
        accounts::setRecord(*c, account->id, r);
        // Of the whole record, only the cash affects a board, so the step copies just the id and
        // that number.
        tell(*c, after, [this, id = account->id, cash = r.playerCash] { boards_->cashChanged(id, cash); });
        return ok(wire::kOK);
    };
}

Reply GameStore::updateAccountRecord(const std::string& nick, const AccountRecord& r,
                                     const KeyRequest& keys) {
    return write(recordWrite(nick, r, keys));
}

void GameStore::updateAccountRecord(const std::string& nick, const AccountRecord& r, const KeyRequest& keys,
                                    Answered done) {
    writeThen(recordWrite(nick, r, keys), std::move(done));
}

// ---- runs and boards --------------------------------------------------------

auto GameStore::scoreWrite(std::string nick, RunUpload run, KeyRequest keys) {
    // The run is logged first, then offered to each board it belongs on in one statement, and the
    // boards are told only of the places where it became the account's best. A run that improves
    // nothing is still logged and still answers kOK.
    return [this, nick = std::move(nick), run, keys = std::move(keys)](
               SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        auto account = accounts::find(*c, nick);
        if (!account) return ok(wire::kNotFound);
        if (!mayWrite(*c, *account, keys)) return forbidden();
        const int64_t id = account->id;
        // The submission log comes first: every board can be rebuilt from it.
        int64_t runId =
            toInt(c->run("INSERT INTO runs (account_id, level, time, moves, artifact, ability_a, ability_b, "
                         "marble, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                         {id, int64_t(run.level), run.time, run.moves, int64_t(run.artifact),
                          int64_t(run.abilityA), int64_t(run.abilityB), int64_t(run.marble), nowSeconds()})
                      .rows[0][0]);
        // One statement for every board the run is on. The database keeps
        // the better run itself, so several server processes on one database
        // cannot overwrite a better run; the boards it changed come back.
        std::vector<Board> boards = {Board::time, Board::moves};
        // The order becomes time, artifact, moves. The number of boards is therefore 2 or 3, which
        // is what the choice of statement below depends on.
        if (run.artifact) boards.insert(boards.begin() + 1, Board::artifact);
        // Row values compare from left to right. On the time board a stored 30.5 with 12 moves
        // loses to a new 30.5 with 10 moves. On a full tie the run with the lower id stays, so
        // repeating a result does not replace the earlier run. RETURNING lists only rows inserted
        // or updated, so a board that kept its old run is missing from the result.
        static const std::string kBestUpsert =
            "ON CONFLICT (board, level, account_id) DO UPDATE SET run_id = excluded.run_id, time = "
            "excluded.time, moves = excluded.moves, artifact = excluded.artifact, ability_a = "
            "excluded.ability_a, ability_b = excluded.ability_b, marble = excluded.marble WHERE CASE WHEN "
            "excluded.board = 2 THEN (excluded.moves, excluded.time, excluded.run_id) < (best.moves, "
            "best.time, best.run_id) ELSE (excluded.time, excluded.moves, excluded.run_id) < (best.time, "
            "best.moves, best.run_id) END RETURNING board";
        // The first statement has two groups of ten placeholders, the second three. Being static,
        // they are put together once and not for each score.
        static const std::string kBestInsert[2] = {
            "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
            "ability_b, "
            "marble) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) " +
                kBestUpsert,
            "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
            "ability_b, "
            "marble) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, "
            "?, "
            "?, ?, ?, ?) " +
                kBestUpsert};
        static_assert(int(Board::moves) == 2, "the statement names the moves board by its number");
        // Values are laid out board by board in the column order of the statement, 20 for two
        // boards and 30 for three. A new column must be added in both places, and in the count of
        // ten.
        std::vector<SqlValue> values;
        values.reserve(10 * boards.size());
        for (Board board : boards)
            values.insert(values.end(), {int64_t(board), int64_t(run.level), id, runId, run.time, run.moves,
                                         int64_t(run.artifact), int64_t(run.abilityA), int64_t(run.abilityB),
                                         int64_t(run.marble)});
        const auto rows = c->run(kBestInsert[boards.size() - 2], values).rows;
        std::vector<BestRun> changed;
        const RankInfo info{int32_t(run.artifact), run.abilityA, run.abilityB, run.marble};
        for (Board board : boards) {
            // A board number that came back means this run is now the account's best there. The
            // others keep their entry and must not be told of this run.
            const bool kept = std::any_of(rows.begin(), rows.end(),
                                          [&](const SqlRow& r) { return toInt(r[0]) == int64_t(board); });
            if (kept)
                changed.push_back(
                    BestRun{board, run.level, boardKey(board, run.time, run.moves, runId, id), info});
        }
        if (!changed.empty())
            tell(*c, after, [this, changed] {
                for (const BestRun& b : changed) boards_->bestChanged(b);
            });
        return ok(wire::kOK);
    };
}

Reply GameStore::addScore(const std::string& nick, const RunUpload& run, const KeyRequest& keys) {
    return write(scoreWrite(nick, run, keys));
}

void GameStore::addScore(const std::string& nick, const RunUpload& run, const KeyRequest& keys,
                         Answered done) {
    writeThen(scoreWrite(nick, run, keys), std::move(done));
}

// Nothing comes back both for an unknown nickname and for an account without a run on that board.
std::optional<int64_t> GameStore::sqlBoardPosition(Board board, int level, const std::string& nick) {
    auto c = pool_->acquire();
    auto id = sqlBoards_->accountId(*c, nick);
    if (!id) return std::nullopt;
    auto e = sqlBoards_->entry(*c, board, level, *id);
    if (!e) return std::nullopt;
    return e->first;
}

// An unknown nickname and an account with no run on this board and level both answer kNotFound.
Reply GameStore::bestPlayerScore(int level, const std::string& nick, int mode) {
    return ranked([&]() -> Reply {
        auto c = pool_->acquire();
        auto id = boards_->accountId(*c, nick);
        if (!id) return ok(wire::kNotFound);
        auto e = boards_->entry(*c, boardOfMode(mode), level, *id);
        if (!e) return ok(wire::kNotFound);
        return ok(replies::bestRun(e->first, e->second));
    });
}

Reply GameStore::scores(int level, int mode) {
    return ranked([&]() -> Reply {
        auto c = pool_->acquire();
        return ok(replies::board(boards_->top(*c, boardOfMode(mode), level, 10)));
    });
}

// The emblem comes from the accounts and not from the boards, so this answers even while the rank
// index is filling.
Reply GameStore::playerEmblem(const std::string& nick) {
    auto c = pool_->acquire();
    auto e = accounts::emblem(*c, nick);
    if (!e) return ok(wire::kNotFound);
    return ok(replies::emblem(e->first, e->second));
}

Reply GameStore::positionFlags(const std::string& nick) {
    return ranked([&]() -> Reply {
        auto c = pool_->acquire();
        auto id = boards_->accountId(*c, nick);
        // An unknown account gets flags that are all zero and not kNotFound, so the reply keeps
        // the shape of a flag string.
        if (!id) return ok(std::string("00000"));
        return ok(boards_->positionFlags(*c, *id));
    });
}

Reply GameStore::richest() {
    return ranked([&]() -> Reply {
        auto c = pool_->acquire();
        return ok(replies::richest(boards_->richest(*c, 10)));
    });
}

std::optional<int64_t> GameStore::sqlRichestPosition(const std::string& nick) {
    auto c = pool_->acquire();
    auto id = sqlBoards_->accountId(*c, nick);
    if (!id) return std::nullopt;
    auto p = sqlBoards_->richestPosition(*c, *id);
    if (!p) return std::nullopt;
    return p->first;
}

Reply GameStore::richestPosition(const std::string& nick) {
    return ranked([&]() -> Reply {
        auto c = pool_->acquire();
        auto id = boards_->accountId(*c, nick);
        if (!id) return ok(wire::kNotFound);
        auto p = boards_->richestPosition(*c, *id);
        if (!p) return ok(wire::kNotFound);
        return ok(replies::richestPosition(p->first, p->second));
    });
}

// Everything happens in one write, so no run of this process can be logged between reading the log
// and replacing the table. Memory grows with the number of board, level and account combinations,
// not with the length of the log.
void GameStore::rebuildBoardsFromLog() {
    write([&](SqlConnection* c, GroupCommit::AfterCommit& after) -> Reply {
        struct Best {
            RankKey key;
            double time;
            int64_t moves;
            std::array<int64_t, 4> info;
        };
        std::map<std::tuple<int, int, int64_t>, Best> best;
        int64_t last = 0;
        for (;;) {
            // Reads the log in pages, each starting after the last id seen. With 120000 runs the
            // pages hold 50000, 50000 and 20000 rows, and a fourth, empty one ends the loop.
            auto rows =
                c->run(
                     "SELECT id, account_id, level, time, moves, artifact, ability_a, ability_b, marble "
                     "FROM runs WHERE id > ? ORDER BY id LIMIT 50000",
                     {last})
                    .rows;
            if (rows.empty()) break;
            for (auto& r : rows) {
                int64_t run = toInt(r[0]), account = toInt(r[1]);
                int level = int(toInt(r[2]));
                double time = toDouble(r[3]);
                int64_t moves = toInt(r[4]);
                bool art = r[5] == "1";
                last = run;
                for (Board board : {Board::time, Board::artifact, Board::moves}) {
                    if (board == Board::artifact && !art) continue;
                    RankKey key = boardKey(board, time, moves, run, account);
                    auto k = std::make_tuple(int(board), level, account);
                    auto it = best.find(k);
                    // The smaller key is the better run. This order has to agree with the
                    // comparison in scoreWrite()'s upsert, or a rebuild would pick different runs
                    // from those kept as scores arrive.
                    if (it == best.end() || key < it->second.key)
                        best[k] =
                            Best{key, time, moves, {toInt(r[5]), toInt(r[6]), toInt(r[7]), toInt(r[8])}};
                }
            }
        }
        // The old rows go only after the whole log has been read, and in the same transaction as
        // the inserts, so no commit can hold a half-filled table.
        c->run("DELETE FROM best");
        std::vector<BestRun> all;
        all.reserve(best.size());
        for (auto& [k, b] : best) {
            c->run(
                "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
                "ability_b, "
                "marble) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {int64_t(std::get<0>(k)), int64_t(std::get<1>(k)), std::get<2>(k), b.key.run, b.time, b.moves,
                 b.info[0], b.info[1], b.info[2], b.info[3]});
            all.push_back(BestRun{
                static_cast<Board>(std::get<0>(k)), std::get<1>(k), b.key,
                RankInfo{int32_t(b.info[0]), int32_t(b.info[1]), int32_t(b.info[2]), int32_t(b.info[3])}});
        }
        // The boards get the complete list in one step and not entry by entry, and the list is
        // moved into the step because it may run after this lambda has ended.
        tell(*c, after, [this, all = std::move(all)] { boards_->rebuilt(all); });
        return ok(wire::kOK);
    });
}

// ---- message and challenge --------------------------------------------------

Reply GameStore::message(int lang) {
    auto c = pool_->acquire();
    return ok(challenges::message(*c, lang));
}

Reply GameStore::challenge() {
    auto c = pool_->acquire();
    auto ch = challenges::ofDay(*c, today());
    return ok(ch ? replies::challenge(*ch) : std::string(wire::kNoChallenge));
}

Reply GameStore::challengeOpen(const std::string& nick) {
    auto c = pool_->acquire();
    auto ch = challenges::ofDay(*c, today(), false);
    auto id = boards_->accountId(*c, nick);
    // No challenge today and an unknown account both read as closed, the same as a challenge the
    // account has already completed.
    if (!ch || !id) return ok(wire::kClosed);
    return ok(challenges::completed(*c, ch->id, *id) ? wire::kClosed : wire::kOpen);
}

// Today's challenge is looked up when the write runs, not when the request arrived. A completion
// sent just before the day changes may thus find another challenge, or none, and answer kError.
// The account and its key are checked before the challenge id, so those refusals come first. No
// board depends on completions, so nothing is told.
auto GameStore::completionWrite(int64_t challengeId, std::string nick, KeyRequest keys) {
    return [this, challengeId, nick = std::move(nick), keys = std::move(keys)](
               SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        auto ch = challenges::ofDay(*c, today(), false);
        auto account = accounts::find(*c, nick);
        if (!account) return ok(wire::kNotFound);
        if (!mayWrite(*c, *account, keys)) return forbidden();
        if (!ch || ch->id != challengeId) return ok(wire::kError);
        challenges::complete(*c, challengeId, account->id);
        return ok(wire::kOK);
    };
}

Reply GameStore::challengeComplete(int64_t challengeId, const std::string& nick, const KeyRequest& keys) {
    return write(completionWrite(challengeId, nick, keys));
}

void GameStore::challengeComplete(int64_t challengeId, const std::string& nick, const KeyRequest& keys,
                                  Answered done) {
    writeThen(completionWrite(challengeId, nick, keys), std::move(done));
}

// The test for the day and the insert share one write, so two calls for the same day cannot both
// pass the test. idOut may be null, and it is left untouched when the day is already taken.
std::string GameStore::addChallenge(const ChallengeEntry& entry, int64_t* idOut) {
    std::string error;
    write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        if (challenges::ofDay(*c, entry.day, false)) {
            error = "a challenge already runs on " + entry.day;
            return ok(wire::kError);
        }
        int64_t id = challenges::add(*c, entry);
        if (idOut) *idOut = id;
        return ok(wire::kOK);
    });
    return error;
}

std::string GameStore::setMessage(int lang, const std::string& text) {
    write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        challenges::setMessage(*c, lang, text);
        return ok(wire::kOK);
    });
    return "";
}

// No value means that the account does not exist; an account without devices gives an empty list.
std::optional<std::vector<accountkeys::Device>> GameStore::devices(const std::string& nick) {
    auto c = pool_->acquire();
    auto account = accounts::find(*c, nick);
    if (!account) return std::nullopt;
    return accountkeys::devices(*c, account->id);
}

// The outcome is carried by error, which the lambda sets by reference, and the Reply it returns is
// not read. That is why it can return kOK even when the device was not found.
std::string GameStore::revokeDevice(const std::string& nick, int64_t device) {
    std::string error;
    write([&](SqlConnection* c, GroupCommit::AfterCommit&) -> Reply {
        auto account = accounts::find(*c, nick);
        if (!account) {
            error = "no account named " + nick;
            return ok(wire::kError);
        }
        // Revoking one device that is not there changes nothing.
        if (device == 0)
            accountkeys::dropAll(*c, account->id);
        else if (!accountkeys::revoke(*c, account->id, device))
            error = "the account has no device " + std::to_string(device);
        return ok(wire::kOK);
    });
    return error;
}

std::string GameStore::listChallenges() {
    auto c = pool_->acquire();
    return replies::challengeList(challenges::all(*c));
}

}  // namespace marble::server

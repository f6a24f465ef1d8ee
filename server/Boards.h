// The level boards and the richest board behind one interface, with two
// implementations: IndexedBoards answers from in-memory order-statistic
// indices kept beside the database (one server process per database), and
// SqlBoards asks the database every time (several processes on one database).
// The game store tells a Boards of every write after it committed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/RankIndex.h"
#include "server/Schema.h"
#include "server/SqlDatabase.h"
#include "server/WriteGeneration.h"

namespace marble::server {

constexpr int kLevelCount = 100;

// A player's best run on one board as the replies show it.
struct BoardEntry {
    std::string nick;
    double time = 0;  // seconds
    int64_t moves = 0;
    RankInfo info{};  // artifact flag, ability A, ability B, marble
};

struct RichEntry {
    std::string nick;
    int64_t cash = 0;
};

// One board's best run of one account, as kept or rebuilt.
struct BestRun {
    Board board = Board::time;
    int level = 1;
    RankKey key;
    RankInfo info{};
};

// The ordering key of a run on a board: time first, moves first on the moves view.
RankKey boardKey(Board board, double time, int64_t moves, int64_t run, int64_t account);
double timeOf(Board board, const RankKey& key);
int64_t movesOf(Board board, const RankKey& key);

class Boards {
public:
    virtual ~Boards() = default;

    // The account named so (case-insensitively), if any.
    virtual std::optional<int64_t> accountId(SqlConnection& c, const std::string& nick) = 0;
    // The account's entry and its position (entries ahead of it).
    virtual std::optional<std::pair<int64_t, BoardEntry>> entry(SqlConnection& c, Board board, int level,
                                                                int64_t account) = 0;
    // The first n entries, best first.
    virtual std::vector<BoardEntry> top(SqlConnection& c, Board board, int level, size_t n) = 0;
    // "1" at k when the account holds position k (0 to 4) on some level's time board.
    virtual std::string positionFlags(SqlConnection& c, int64_t account) = 0;
    virtual std::vector<RichEntry> richest(SqlConnection& c, size_t n) = 0;
    // Position and balance on the richest board.
    virtual std::optional<std::pair<int64_t, int64_t>> richestPosition(SqlConnection& c, int64_t account) = 0;

    // Told after each committed write.
    virtual void accountNamed(int64_t account, const std::string& nick, int64_t cash,
                              const std::string& previousNick) {}
    virtual void cashChanged(int64_t account, int64_t cash) {}
    virtual void bestChanged(const BestRun& best) {}
    virtual void rebuilt(const std::vector<BestRun>& all) {}

    // Board entries held in memory (0 when counted by the database).
    virtual size_t entries() const { return 0; }
    // Fills what is kept in memory from the database; the boards answer once filled.
    virtual void fill(SqlConnection& c) {}
    virtual bool ready() const { return true; }
    // Writes what is kept in memory to the index snapshot for the next start,
    // stamped with where the database stands; false when nothing is kept in
    // memory. Throws std::runtime_error when the file cannot be written.
    virtual bool writeSnapshot(const DatabaseStamp& stamp) { return false; }

    // A shared rank store is told inside the database transaction, while the
    // rows it changes are locked, so every server process's writes reach it
    // in the database's order; the others are told after the commit.
    virtual bool writesWithDatabase() const { return false; }
    // The write went to the database but not to the rank store: positions
    // answer 503 everywhere until rebuildFrom.
    virtual void markStale(SqlConnection& c) {}
    // Refills the rank store from the database (inside a write transaction).
    virtual void rebuildFrom(SqlConnection& c) {}
};

// The shared rank store cannot be reached (or is not filled): positions are
// answered 503, writes still go to the database.
class RankStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Empty until fill() reads every account and best run into the indices;
// meanwhile positions throw RankStoreUnavailable. With a snapshot file,
// fill() loads it instead when it matches the stamp (where the database stood
// before this process wrote), and removes it either way: the boards change
// with the first write. writeSnapshot() writes it there.
std::unique_ptr<Boards> makeIndexedBoards(const std::string& snapshotFile = "",
                                          const DatabaseStamp& stamp = {});
std::unique_ptr<Boards> makeSqlBoards();
// Boards in a Redis server shared by several server processes:
// "redis://HOST:PORT" with an optional "/PREFIX" for the keys (default
// "marble"). Fills the store from the database when it is empty or stale.
std::unique_ptr<Boards> makeRedisBoards(const std::string& address, SqlConnection& c, SqlDialect dialect);

}  // namespace marble::server

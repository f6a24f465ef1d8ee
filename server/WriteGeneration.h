// The database's write generation: every write batch raises it by one in its
// own transaction, so a copy of the boards taken when the database stood at
// generation G (the index snapshot) is known to match the database exactly
// while the database still stands at G. A random id drawn when the schema is
// made tells one database from another.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "server/SqlDatabase.h"

namespace marble::server {

// Where the database stands: its id and generation, and its highest run and
// account ids (writes of a server that does not raise the generation still
// add runs and accounts).
struct DatabaseStamp {
    uint64_t databaseId = 0;
    int64_t generation = 0;
    int64_t maxRun = 0;
    int64_t maxAccount = 0;
    friend bool operator==(const DatabaseStamp&, const DatabaseStamp&) = default;
};

DatabaseStamp readDatabaseStamp(SqlConnection& c);
// Raises the generation inside the open transaction; returns the new value.
int64_t raiseGeneration(SqlConnection& c);
// Fills the generation row of a fresh schema (a migration step).
void makeGeneration(SqlConnection& c);

// The generation that this process's in-memory boards match: the one read at
// start, followed by the generations of this process's own batches as long
// as they come one after another. A gap (another process wrote, a commit of
// unknown outcome, a write that missed the boards) loses it for good.
class GenerationTracker {
public:
    void start(int64_t generation);
    void committed(int64_t generation);
    void lost();
    std::optional<int64_t> current() const;

private:
    mutable std::mutex mutex_;
    std::optional<int64_t> known_;
};

}  // namespace marble::server

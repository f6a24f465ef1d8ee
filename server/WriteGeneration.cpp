/*
 * Keeps one row that identifies the database and counts its write batches, and tracks in memory
 * which count this process's boards match. The tracker's methods share one optional value under a
 * mutex; once emptied, it stays empty until start() is called again.
 */
#include "server/WriteGeneration.h"

#include <sodium.h>

#include "server/StoreDetail.h"

namespace marble::server {

DatabaseStamp readDatabaseStamp(SqlConnection& c) {
    DatabaseStamp s;
    auto g = c.run("SELECT database_id, generation FROM write_generation WHERE id = 1").rows;
    if (g.empty()) throw SqlError("the database has no write generation");
    // The id is stored as a signed integer and cast back here, so ids above the signed range
    // survive the round trip.
    s.databaseId = uint64_t(detail::toInt(g[0][0]));
    s.generation = detail::toInt(g[0][1]);
    // Both are read from the end of their primary key.
    s.maxRun = detail::toInt(c.run("SELECT MAX(id) FROM runs").rows.at(0).at(0));
    s.maxAccount = detail::toInt(c.run("SELECT MAX(id) FROM accounts").rows.at(0).at(0));
    return s;
}

int64_t raiseGeneration(SqlConnection& c) {
    // Without the row this changes nothing, and the SELECT below then finds it missing.
    c.run("UPDATE write_generation SET generation = generation + 1 WHERE id = 1");
    auto rows = c.run("SELECT generation FROM write_generation WHERE id = 1").rows;
    if (rows.empty()) throw SqlError("the database has no write generation");
    return detail::toInt(rows[0][0]);
}

void makeGeneration(SqlConnection& c) {
    // Zero is drawn again, so a default DatabaseStamp never carries a real database's id.
    uint64_t id = 0;
    while (id == 0) randombytes_buf(&id, sizeof id);
    c.run(
        "INSERT INTO write_generation (id, database_id, generation) SELECT 1, ?, 0 "
        "WHERE NOT EXISTS (SELECT 1 FROM write_generation)",
        {int64_t(id)});
}

void GenerationTracker::start(int64_t generation) {
    std::lock_guard lock(mutex_);
    known_ = generation;
}

void GenerationTracker::committed(int64_t generation) {
    std::lock_guard lock(mutex_);
    // From 7, a commit of 8 is followed; 9, or 7 again, empties the value.
    if (known_ && generation == *known_ + 1)
        known_ = generation;
    else
        known_.reset();
}

void GenerationTracker::lost() {
    std::lock_guard lock(mutex_);
    known_.reset();
}

std::optional<int64_t> GenerationTracker::current() const {
    std::lock_guard lock(mutex_);
    return known_;
}

}  // namespace marble::server

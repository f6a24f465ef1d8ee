#include "server/Schema.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/common/Nickname.h"
#include "server/WriteGeneration.h"

namespace marble::server {
namespace {

std::string forDialect(std::string sql, SqlDialect dialect) {
    const std::string key = "{ID}";
    const std::string id = dialect == SqlDialect::sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
    for (size_t p; (p = sql.find(key)) != std::string::npos;) sql.replace(p, key.size(), id);
    return sql;
}

// Never edit a migration once released: add a new one.
const std::vector<std::string>& migrations() {
    static const std::vector<std::string> list = {
        // 1: accounts, the submission log, best runs per board, challenges, messages.
        R"(
CREATE TABLE accounts (
  id {ID},
  nick TEXT NOT NULL,
  nick_key TEXT NOT NULL UNIQUE,
  pass_hash TEXT,
  email TEXT NOT NULL DEFAULT '',
  temporary INTEGER NOT NULL,
  cash BIGINT NOT NULL DEFAULT 0,
  emblem_selected INTEGER NOT NULL DEFAULT -1,
  ability_a INTEGER NOT NULL DEFAULT -1,
  ability_b INTEGER NOT NULL DEFAULT -1,
  emblem_status TEXT NOT NULL,
  level_status TEXT NOT NULL,
  gold_level_status TEXT NOT NULL,
  artifacts BIGINT NOT NULL DEFAULT 0,
  marble_status TEXT NOT NULL,
  ability_status TEXT NOT NULL,
  throws BIGINT NOT NULL DEFAULT 0,
  deaths BIGINT NOT NULL DEFAULT 0,
  asteroid_hits BIGINT NOT NULL DEFAULT 0,
  achievement_status TEXT NOT NULL,
  marble_selected INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX accounts_cash ON accounts (cash DESC, id);
CREATE TABLE runs (
  id {ID},
  account_id BIGINT NOT NULL REFERENCES accounts (id),
  level INTEGER NOT NULL,
  time DOUBLE PRECISION NOT NULL,
  moves BIGINT NOT NULL,
  artifact INTEGER NOT NULL,
  ability_a INTEGER NOT NULL,
  ability_b INTEGER NOT NULL,
  marble INTEGER NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE best (
  board INTEGER NOT NULL,
  level INTEGER NOT NULL,
  account_id BIGINT NOT NULL REFERENCES accounts (id),
  run_id BIGINT NOT NULL,
  time DOUBLE PRECISION NOT NULL,
  moves BIGINT NOT NULL,
  artifact INTEGER NOT NULL,
  ability_a INTEGER NOT NULL,
  ability_b INTEGER NOT NULL,
  marble INTEGER NOT NULL,
  PRIMARY KEY (board, level, account_id)
);
CREATE INDEX best_by_time ON best (board, level, time, moves, run_id, account_id);
CREATE INDEX best_by_moves ON best (board, level, moves, time, run_id, account_id);
CREATE TABLE challenges (
  id {ID},
  day TEXT NOT NULL UNIQUE,
  level_text TEXT NOT NULL,
  kind INTEGER NOT NULL,
  goal DOUBLE PRECISION NOT NULL,
  prize BIGINT NOT NULL
);
CREATE TABLE challenge_completions (
  challenge_id BIGINT NOT NULL REFERENCES challenges (id),
  account_id BIGINT NOT NULL REFERENCES accounts (id),
  created_at BIGINT NOT NULL,
  PRIMARY KEY (challenge_id, account_id)
);
CREATE TABLE messages (
  lang INTEGER PRIMARY KEY,
  body TEXT NOT NULL
);
)",
        // 2: a player's own entries (position flags counted in the database).
        "CREATE INDEX best_by_account ON best (account_id, board, level);",
        // 3: account keys; an account that once asked for one needs a key to be written.
        R"(
ALTER TABLE accounts ADD COLUMN keyed INTEGER NOT NULL DEFAULT 0;
CREATE TABLE account_keys (
  id {ID},
  account_id BIGINT NOT NULL REFERENCES accounts (id),
  key_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  last_used_at BIGINT NOT NULL
);
CREATE INDEX account_keys_by_account ON account_keys (account_id, id);
)",
        // 4: the look-alike skeleton of each name, unique (filled by fillSkeletons).
        "ALTER TABLE accounts ADD COLUMN nick_skeleton TEXT;",
        // 5: the board indices carry every shown column, so filling the rank
        // index is one sequential read of each and no look-up in the table.
        R"(
DROP INDEX IF EXISTS best_by_time;
DROP INDEX IF EXISTS best_by_moves;
CREATE INDEX best_by_time ON best (board, level, time, moves, run_id, account_id, artifact, ability_a, ability_b,
  marble);
CREATE INDEX best_by_moves ON best (board, level, moves, time, run_id, account_id, artifact, ability_a, ability_b,
  marble);
)",
        // 6: whether a shared rank store missed a write and must be rebuilt.
        R"(
CREATE TABLE IF NOT EXISTS rank_store (
  id INTEGER PRIMARY KEY,
  stale INTEGER NOT NULL
);
INSERT INTO rank_store (id, stale) SELECT 1, 0 WHERE NOT EXISTS (SELECT 1 FROM rank_store);
)",
        // 7: the write generation, raised by every write batch (filled by makeGeneration).
        R"(
CREATE TABLE IF NOT EXISTS write_generation (
  id INTEGER PRIMARY KEY,
  database_id BIGINT NOT NULL,
  generation BIGINT NOT NULL
);
)",
    };
    return list;
}

// Names from before the skeleton keep it if it is theirs alone; a later
// twin of an earlier name gets one that matches nothing, so both keep
// working and no new name can take after either.
void fillSkeletons(SqlConnection& conn) {
    std::unordered_set<std::string> seen;
    int64_t last = 0;
    for (;;) {
        auto rows =
            conn.run("SELECT id, nick FROM accounts WHERE id > ? ORDER BY id LIMIT 10000", {last}).rows;
        if (rows.empty()) break;
        for (const auto& r : rows) {
            last = std::stoll(r[0]);
            std::string skeleton = nickname::skeleton(r[1]);
            if (!seen.insert(skeleton).second) skeleton += "\x01" + r[0];
            conn.run("UPDATE accounts SET nick_skeleton = ? WHERE id = ?", {skeleton, last});
        }
    }
    conn.runScript("CREATE UNIQUE INDEX accounts_skeleton ON accounts (nick_skeleton)");
}

// Steps in C++ after the migration of that number, in the same transaction.
void afterMigration(int number, SqlConnection& conn) {
    if (number == 4) fillSkeletons(conn);
    if (number == 7) makeGeneration(conn);
}

}  // namespace

int migrateSchema(SqlConnection& conn, SqlDialect dialect) {
    conn.runScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    SqlTransaction tx(conn);
    if (dialect == SqlDialect::postgres) conn.runScript("LOCK TABLE schema_version IN EXCLUSIVE MODE");
    auto rows = conn.run("SELECT version FROM schema_version").rows;
    int version = rows.empty() ? 0 : std::stoi(rows[0][0]);
    const auto& list = migrations();
    for (size_t i = static_cast<size_t>(version); i < list.size(); ++i) {
        conn.runScript(forDialect(list[i], dialect));
        afterMigration(static_cast<int>(i) + 1, conn);
    }
    // A migration may change what the boards hold: copies of them taken before it are stale.
    if (size_t(version) < list.size()) raiseGeneration(conn);
    if (rows.empty())
        conn.run("INSERT INTO schema_version (version) VALUES (?)", {int64_t(list.size())});
    else
        conn.run("UPDATE schema_version SET version = ?", {int64_t(list.size())});
    tx.commit();
    return static_cast<int>(list.size());
}

}  // namespace marble::server

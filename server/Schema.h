// The database schema as an ordered list of migrations; a database records the
// last one applied and is brought up to date when the server starts.
#pragma once

#include "server/SqlDatabase.h"

namespace marble::server {

// Applies every migration not yet recorded; returns the schema version reached.
int migrateSchema(SqlConnection& conn, SqlDialect dialect);

// Boards kept per level: each player's best time, best time among runs with the
// artifact, and fewest moves.
enum class Board : int { time = 0, artifact = 1, moves = 2 };

}  // namespace marble::server

// The accounts table: SQL only, no locking and no reply text. The game store
// calls these inside its transactions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/common/WireRecord.h"
#include "server/SqlDatabase.h"

namespace marble::server::accounts {

struct Account {
    int64_t id = 0;
    std::string nick;
    std::optional<std::string> passHash;  // none: a temporary account's derived password
    bool temporary = false;
    bool keyed = false;  // once asked for a key: its writes need one
    std::string email;
    int64_t cash = 0;
};

std::optional<Account> find(SqlConnection& c, const std::string& nick);
// Throws SqlError when the name is taken (also by another server process).
int64_t insert(SqlConnection& c, const std::string& nick, const SqlValue& passHash, const std::string& email,
               bool temporary);
// Sets the hash only if it is still `oldHash` (empty: none); true when changed.
bool setPassword(SqlConnection& c, int64_t id, const std::string& hash, const std::optional<std::string>& oldHash);
// Renames a temporary account into a named one; false when it is no longer temporary.
bool migrate(SqlConnection& c, int64_t id, const std::string& to, const std::string& hash, const std::string& email,
             int64_t cash);

// True when another account's name (not `except`'s) looks like this one.
bool lookAlikeTaken(SqlConnection& c, const std::string& nick, int64_t except = 0);

std::optional<wire::AccountRecord> record(SqlConnection& c, const std::string& nick);
void setRecord(SqlConnection& c, int64_t id, const wire::AccountRecord& r);
// The account's own spelling of its name and its selected emblem.
std::optional<std::pair<std::string, int64_t>> emblem(SqlConnection& c, const std::string& nick);

}  // namespace marble::server::accounts

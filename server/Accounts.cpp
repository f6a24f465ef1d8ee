/*
 * Reads and writes rows of the accounts table for the game store. Lookups by name go through
 * nicknameKey(), while look-alike checks compare nickname::skeleton(); insert() and migrate() must
 * store both alongside the name or later lookups miss the account. Changes that depend on an
 * earlier read, in setPassword() and migrate(), repeat their condition in the UPDATE and report
 * through the count of changed rows whether it still held. Result columns are read by position, so
 * each SELECT list and the indices below it must change together.
 */
#include "server/Accounts.h"

#include "platform/common/Nickname.h"
#include "platform/common/StatusStrings.h"
#include "server/StoreDetail.h"
#include "server/Validation.h"

namespace marble::server::accounts {

using detail::toInt;

std::optional<Account> find(SqlConnection& c, const std::string& nick) {
    auto rows =
        c.run("SELECT id, nick, pass_hash, temporary, email, cash, keyed FROM accounts WHERE nick_key = ?",
              {nicknameKey(nick)})
            .rows;
    if (rows.empty()) return std::nullopt;
    const SqlRow& r = rows[0];
    Account a;
    a.id = toInt(r[0]);
    a.nick = r[1];
    // An empty column leaves passHash unset. Handing that unset value to setPassword() as oldHash
    // matches the same row again through its COALESCE.
    if (!r[2].empty()) a.passHash = r[2];
    a.temporary = r[3] == "1";
    a.email = r[4];
    a.cash = toInt(r[5]);
    a.keyed = r[6] == "1";
    return a;
}

// A new account starts with no cash, -1 for the emblem and both abilities, and zero counters, all
// written in the statement itself; the status strings come from wire::freshRecord(). The
// placeholders skip over those literals, so a new column has to be added at the same place in the
// column list, in VALUES and in the parameters. RETURNING hands back the id without a second
// query.
int64_t insert(SqlConnection& c, const std::string& nick, const SqlValue& passHash, const std::string& email,
               bool temporary) {
    const wire::AccountRecord fresh = wire::freshRecord();
    return toInt(
        c.run("INSERT INTO accounts (nick, nick_key, nick_skeleton, pass_hash, email, temporary, cash, "
              "emblem_selected, ability_a, ability_b, emblem_status, level_status, gold_level_status, "
              "artifacts, "
              "marble_status, ability_status, throws, deaths, asteroid_hits, achievement_status, "
              "marble_selected, "
              "created_at) "
              "VALUES (?, ?, ?, ?, ?, ?, 0, -1, -1, -1, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, 0, ?) RETURNING id",
              {nick, nicknameKey(nick), nickname::skeleton(nick), passHash, email, int64_t(temporary ? 1 : 0),
               fresh.emblemStatus, fresh.levelStatus, fresh.goldLevelStatus, fresh.marbleStatus,
               fresh.abilityStatus, fresh.achievementStatus, detail::nowSeconds()})
            .rows[0][0]);
}

// When two changes start from the same old hash, the first one replaces it; the second then finds
// a different hash, changes no row and returns false instead of overwriting the newer password.
bool setPassword(SqlConnection& c, int64_t id, const std::string& hash, const std::optional<std::string>& oldHash) {
    return c.run("UPDATE accounts SET pass_hash = ? WHERE id = ? AND COALESCE(pass_hash, '') = ?",
                 {hash, id, oldHash.value_or("")})
               .changes == 1;
}

// False can also mean that the name or its look-alike is held by another account, or that the id
// does not exist; the caller cannot tell these apart from the result. `cash` replaces the balance
// and is not added to it.
bool migrate(SqlConnection& c, int64_t id, const std::string& to, const std::string& hash, const std::string& email,
             int64_t cash) {
    // One statement checks both: the source is still temporary and no other
    // account holds the name or its look-alike, so two server processes
    // cannot both win (a clash that slips past it hits the unique indices).
    const std::string key = nicknameKey(to), skeleton = nickname::skeleton(to);
    return c.run(
                "UPDATE accounts SET nick = ?, nick_key = ?, nick_skeleton = ?, pass_hash = ?, email = ?, "
                "temporary = 0, cash = ? WHERE id = ? AND temporary = 1 AND NOT EXISTS (SELECT 1 FROM "
                "accounts other WHERE (other.nick_key = ? OR other.nick_skeleton = ?) AND other.id <> ?)",
                {to, key, skeleton, hash, email, cash, id, key, skeleton, id})
               .changes == 1;
}

// The answer holds only for the moment of the query, which is why migrate() repeats the test
// within its own UPDATE.
bool lookAlikeTaken(SqlConnection& c, const std::string& nick, int64_t except) {
    return !c.run("SELECT id FROM accounts WHERE nick_skeleton = ? AND id <> ?",
                  {nickname::skeleton(nick), except})
                .rows.empty();
}

std::optional<wire::AccountRecord> record(SqlConnection& c, const std::string& nick) {
    auto rows = c.run(
                     "SELECT cash, emblem_selected, ability_a, ability_b, emblem_status, level_status, "
                     "gold_level_status, artifacts, marble_status, ability_status, throws, deaths, asteroid_hits, "
                     "achievement_status, marble_selected, temporary FROM accounts WHERE nick_key = ?",
                     {nicknameKey(nick)})
                    .rows;
    if (rows.empty()) return std::nullopt;
    const SqlRow& f = rows[0];
    // Narrows the 64-bit column value to the int that the wire record uses.
    auto i = [&](size_t k) { return static_cast<int>(toInt(f[k])); };
    wire::AccountRecord r;
    r.playerCash = i(0);
    r.emblemSelected = i(1);
    r.abilityA = i(2);
    r.abilityB = i(3);
    r.emblemStatus = f[4];
    r.levelStatus = f[5];
    r.goldLevelStatus = f[6];
    r.noArtifacts = i(7);
    r.marbleStatus = f[8];
    r.abilityStatus = f[9];
    r.noThrows = i(10);
    r.noDeaths = i(11);
    r.noAsteroidHits = i(12);
    r.achievementStatus = f[13];
    r.marbleSelected = i(14);
    r.isTemporary = f[15] == "1";
    return r;
}

// Overwrites all fifteen game columns, so `r` must be a complete record, such as one from record()
// with some fields changed. The name, password, email and isTemporary are not written. An unknown
// id changes nothing and is not reported.
void setRecord(SqlConnection& c, int64_t id, const wire::AccountRecord& r) {
    c.run("UPDATE accounts SET cash = ?, emblem_selected = ?, ability_a = ?, ability_b = ?, emblem_status = ?, "
          "level_status = ?, gold_level_status = ?, artifacts = ?, marble_status = ?, ability_status = ?, "
          "throws = ?, deaths = ?, asteroid_hits = ?, achievement_status = ?, marble_selected = ? WHERE id = ?",
          {int64_t(r.playerCash), int64_t(r.emblemSelected), int64_t(r.abilityA), int64_t(r.abilityB),
           r.emblemStatus, r.levelStatus, r.goldLevelStatus, int64_t(r.noArtifacts), r.marbleStatus,
           r.abilityStatus, int64_t(r.noThrows), int64_t(r.noDeaths), int64_t(r.noAsteroidHits),
           r.achievementStatus, int64_t(r.marbleSelected), id});
}

// The name comes from the row, so a request in other letter case still gets the spelling that was
// stored.
std::optional<std::pair<std::string, int64_t>> emblem(SqlConnection& c, const std::string& nick) {
    auto rows = c.run("SELECT nick, emblem_selected FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
    if (rows.empty()) return std::nullopt;
    return std::make_pair(rows[0][0], toInt(rows[0][1]));
}

}  // namespace marble::server::accounts

#include "server/GameStore.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <tuple>

#include "server/Validation.h"

namespace marble::server {
namespace {

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t toInt(const std::string& s) { return s.empty() ? 0 : std::stoll(s); }
double toDouble(const std::string& s) { return s.empty() ? 0 : std::stod(s); }

const char* kBullet = "\xE2\x80\xA2";

bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Reply ok(std::string body) { return Reply{200, std::move(body)}; }
Reply busy() { return Reply{503, "busy, try again"}; }

}  // namespace

GameStore::GameStore(const StoreOptions& options)
    : options_(options),
      db_(openDatabase(options.database)),
      pool_(std::make_unique<SqlPool>(*db_, options.connections)),
      secret_(options.secretFile),
      hasher_(options.hashCost, options.hashSlots) {
    {
        auto c = pool_->acquire();
        migrateSchema(*c, pool_->dialect());
    }
    loadIndex();
}

GameStore::~GameStore() = default;

std::string GameStore::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

RankKey GameStore::keyOf(Board board, double time, int64_t moves, int64_t run, int64_t account) const {
    if (board == Board::moves) return RankKey{static_cast<double>(moves), time, run, account};
    return RankKey{time, static_cast<double>(moves), run, account};
}

void GameStore::loadIndex() {
    if (!options_.rankIndex) return;
    auto c = pool_->acquire();
    std::unique_lock lock(indexMutex_);
    int64_t last = 0;
    for (;;) {
        auto rows =
            c->run("SELECT id, nick, cash, nick_key FROM accounts WHERE id > ? ORDER BY id LIMIT 50000",
                   {last})
                .rows;
        if (rows.empty()) break;
        for (auto& r : rows) {
            int64_t id = toInt(r[0]);
            nickById_[id] = r[1];
            idByKey_[r[3]] = id;
            richest_.set(RankKey{-static_cast<double>(toInt(r[2])), 0, 0, id});
            last = id;
        }
    }
    for (int b = 0; b < 3; ++b)
        for (int level = 1; level <= kLevelCount; ++level) {
            auto rows = c->run(
                             "SELECT account_id, run_id, time, moves, artifact, ability_a, ability_b, marble "
                             "FROM best WHERE board = ? AND level = ?",
                             {int64_t(b), int64_t(level)})
                            .rows;
            RankIndex& index = boards_[static_cast<size_t>(b)][static_cast<size_t>(level - 1)];
            for (auto& r : rows)
                index.set(keyOf(static_cast<Board>(b), toDouble(r[2]), toInt(r[3]), toInt(r[1]), toInt(r[0])),
                          RankInfo{int32_t(toInt(r[4])), int32_t(toInt(r[5])), int32_t(toInt(r[6])),
                                   int32_t(toInt(r[7]))});
        }
}

std::optional<GameStore::Account> GameStore::findAccount(SqlConnection& c, const std::string& nick) {
    auto rows =
        c.run("SELECT id, nick, pass_hash, temporary FROM accounts WHERE nick_key = ?", {nicknameKey(nick)})
            .rows;
    if (rows.empty()) return std::nullopt;
    Account a;
    a.id = toInt(rows[0][0]);
    a.nick = rows[0][1];
    if (!rows[0][2].empty()) a.passHash = rows[0][2];
    a.temporary = rows[0][3] == "1";
    return a;
}

std::optional<int64_t> GameStore::accountId(SqlConnection& c, const std::string& nick) {
    if (options_.rankIndex) {
        // Every account is in the index's name map; boards are read without the database.
        std::shared_lock lock(indexMutex_);
        auto it = idByKey_.find(nicknameKey(nick));
        if (it == idByKey_.end()) return std::nullopt;
        return it->second;
    }
    auto rows = c.run("SELECT id FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
    if (rows.empty()) return std::nullopt;
    return toInt(rows[0][0]);
}

PasswordHasher::Result GameStore::passwordMatches(const std::optional<Account>& account,
                                                  const std::string& pass) {
    using R = PasswordHasher::Result;
    if (account && account->passHash) return hasher_.verify(*account->passHash, pass);
    // Same cost whether or not the nickname exists.
    if (hasher_.verifyDummy(pass) == R::busy) return R::busy;
    if (account && account->temporary && sameSecret(secret_.temporaryPassword(account->nick), pass))
        return R::match;
    return R::mismatch;
}

std::string GameStore::nickOf(int64_t account) const {
    auto it = nickById_.find(account);
    return it == nickById_.end() ? std::string() : it->second;
}

void GameStore::setCash(int64_t account, int64_t cash) {
    if (!options_.rankIndex) return;
    richest_.set(RankKey{-static_cast<double>(cash), 0, 0, account});
}

// ---- accounts ---------------------------------------------------------------

namespace {

const std::string kInsertAccount =
    "INSERT INTO accounts (nick, nick_key, pass_hash, email, temporary, cash, emblem_selected, ability_a, "
    "ability_b, emblem_status, level_status, gold_level_status, artifacts, marble_status, ability_status, "
    "throws, "
    "deaths, asteroid_hits, achievement_status, marble_selected, created_at) "
    "VALUES (?, ?, ?, ?, ?, 0, -1, -1, -1, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, 0, ?) RETURNING id";

std::vector<SqlValue> newAccountValues(const std::string& nick, const SqlValue& hash,
                                       const std::string& email, bool temporary) {
    return {nick,
            nicknameKey(nick),
            hash,
            email,
            int64_t(temporary ? 1 : 0),
            std::string(kEmblems, '0'),
            std::string(kLevels, '0'),
            std::string(kLevels, '0'),
            "1" + std::string(kMarbles - 1, '0'),  // the first marble is everyone's
            std::string(kAbilities, '0'),
            std::string(kAchievements, '0'),
            nowSeconds()};
}

}  // namespace

Reply GameStore::addTemporaryPlayer() {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    for (int attempt = 0; attempt < 50; ++attempt) {
        char nick[32];
        std::snprintf(nick, sizeof nick, "Player%09u", randombytes_uniform(1000000000u));
        if (accountId(*c, nick)) continue;
        std::vector<SqlRow> rows;
        try {
            SqlTransaction tx(*c);
            rows = c->run(kInsertAccount, newAccountValues(nick, nullptr, "", true)).rows;
            tx.commit();
        } catch (const SqlError&) {
            continue;  // taken meanwhile by another server process
        }
        indexAccount(toInt(rows[0][0]), nick, 0);
        return ok(std::string(nick) + ",1");
    }
    return Reply{500, "ERROR"};
}

void GameStore::indexAccount(int64_t account, const std::string& nick, int64_t cash,
                             const std::string& previousNick) {
    if (!options_.rankIndex) return;
    std::unique_lock lock(indexMutex_);
    if (!previousNick.empty()) idByKey_.erase(nicknameKey(previousNick));
    nickById_[account] = nick;
    idByKey_[nicknameKey(nick)] = account;
    setCash(account, cash);
}

Reply GameStore::addPlayer(const std::string& nick, const std::string& pass, const std::string& email) {
    {
        auto c = pool_->acquire();
        if (accountId(*c, nick)) return ok("nickname already taken");
    }
    auto hash = hasher_.hash(pass);
    if (!hash) return busy();
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    if (accountId(*c, nick)) return ok("nickname already taken");
    std::vector<SqlRow> rows;
    try {
        SqlTransaction tx(*c);
        rows = c->run(kInsertAccount, newAccountValues(nick, *hash, email, false)).rows;
        tx.commit();
    } catch (const SqlError&) {
        if (accountId(*c, nick)) return ok("nickname already taken");  // another server process won
        throw;
    }
    indexAccount(toInt(rows[0][0]), nick, 0);
    return ok("OK");
}

Reply GameStore::checkPlayer(const std::string& nick, const std::string& pass) {
    std::optional<Account> account;
    {
        auto c = pool_->acquire();
        account = findAccount(*c, nick);
    }
    auto result = passwordMatches(account, pass);
    if (result == PasswordHasher::Result::busy) return busy();
    return ok(result == PasswordHasher::Result::match ? "OK" : "ERROR");
}

Reply GameStore::accountData(const std::string& nick) {
    auto c = pool_->acquire();
    auto rows = c->run("SELECT nick, pass_hash, email, cash, temporary FROM accounts WHERE nick_key = ?",
                       {nicknameKey(nick)})
                    .rows;
    if (rows.empty()) return ok("not found");
    auto& r = rows[0];
    bool temporary = r[4] == "1";
    // Named accounts' passwords are never known to the server; a temporary
    // account's is derived and may be shown to its owner.
    std::string password = temporary && r[1].empty() ? secret_.temporaryPassword(r[0]) : "";
    return ok(r[0] + "," + password + "," + (temporary ? "" : r[2]) + "," + r[3]);
}

Reply GameStore::updatePassword(const std::string& nick, const std::string& oldPass,
                                const std::string& newPass) {
    std::optional<Account> account;
    {
        auto c = pool_->acquire();
        account = findAccount(*c, nick);
    }
    auto result = passwordMatches(account, oldPass);
    if (result == PasswordHasher::Result::busy) return busy();
    if (result != PasswordHasher::Result::match) return ok("ERR1");
    auto hash = hasher_.hash(newPass);
    if (!hash) return busy();
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    SqlTransaction tx(*c);
    // Only if the password did not change meanwhile.
    auto changed = c->run("UPDATE accounts SET pass_hash = ? WHERE id = ? AND COALESCE(pass_hash, '') = ?",
                          {*hash, account->id, account->passHash.value_or("")})
                       .changes;
    tx.commit();
    return ok(changed == 1 ? "OK" : "ERROR");
}

Reply GameStore::migrateAccount(const std::string& from, const std::string& to, const std::string& pass,
                                const std::string& email, int64_t cash) {
    auto hash = hasher_.hash(pass);
    if (!hash) return busy();
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    auto source = findAccount(*c, from);
    if (!source || !source->temporary) return ok("not found");
    if (nicknameKey(to) != nicknameKey(source->nick) && accountId(*c, to))
        return ok("nickname already taken");
    SqlTransaction tx(*c);
    c->run(
        "UPDATE accounts SET nick = ?, nick_key = ?, pass_hash = ?, email = ?, temporary = 0, cash = ? "
        "WHERE id = ?",
        {to, nicknameKey(to), *hash, email, cash, source->id});
    tx.commit();
    indexAccount(source->id, to, cash, source->nick);
    return ok("OK");
}

Reply GameStore::accountRecord(const std::string& nick) {
    auto c = pool_->acquire();
    auto rows =
        c->run(
             "SELECT cash, emblem_selected, ability_a, ability_b, emblem_status, level_status, "
             "gold_level_status, artifacts, marble_status, ability_status, throws, deaths, asteroid_hits, "
             "achievement_status, marble_selected, temporary FROM accounts WHERE nick_key = ?",
             {nicknameKey(nick)})
            .rows;
    if (rows.empty()) return ok("ERROR");
    std::string body;
    for (size_t i = 0; i < rows[0].size(); ++i) {
        if (i) body += ',';
        body += rows[0][i];
    }
    return ok(body);
}

Reply GameStore::updateAccountRecord(const std::string& nick, const AccountRecord& r) {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    auto id = accountId(*c, nick);
    if (!id) return ok("ERROR");
    SqlTransaction tx(*c);
    c->run(
        "UPDATE accounts SET cash = ?, emblem_selected = ?, ability_a = ?, ability_b = ?, emblem_status = ?, "
        "level_status = ?, gold_level_status = ?, artifacts = ?, marble_status = ?, ability_status = ?, "
        "throws = ?, deaths = ?, asteroid_hits = ?, achievement_status = ?, marble_selected = ? WHERE id = ?",
        {r.cash, r.emblemSelected, r.abilityA, r.abilityB, r.emblemStatus, r.levelStatus, r.goldLevelStatus,
         r.artifacts, r.marbleStatus, r.abilityStatus, r.throws, r.deaths, r.asteroidHits,
         r.achievementStatus, r.marbleSelected, *id});
    tx.commit();
    if (options_.rankIndex) {
        std::unique_lock lock(indexMutex_);
        setCash(*id, r.cash);
    }
    return ok("OK");
}

// ---- runs and boards --------------------------------------------------------

Reply GameStore::addScore(const std::string& nick, const RunUpload& run) {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    auto id = accountId(*c, nick);
    if (!id) return ok("not found");
    SqlTransaction tx(*c);
    // The submission log comes first: every board can be rebuilt from it.
    int64_t runId =
        toInt(c->run("INSERT INTO runs (account_id, level, time, moves, artifact, ability_a, ability_b, "
                     "marble, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                     {*id, int64_t(run.level), run.time, run.moves, int64_t(run.artifact),
                      int64_t(run.abilityA), int64_t(run.abilityB), int64_t(run.marble), nowSeconds()})
                  .rows[0][0]);
    std::vector<Board> changed;
    for (Board board : {Board::time, Board::artifact, Board::moves}) {
        if (board == Board::artifact && !run.artifact) continue;
        // The database keeps the better run itself, so several server
        // processes on one database cannot overwrite a better run.
        const char* better =
            board == Board::moves
                ? "(excluded.moves, excluded.time, excluded.run_id) < (best.moves, best.time, best.run_id)"
                : "(excluded.time, excluded.moves, excluded.run_id) < (best.time, best.moves, best.run_id)";
        auto changes =
            c->run(
                 std::string(
                     "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
                     "ability_b, marble) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (board, level, "
                     "account_id) DO UPDATE SET run_id = excluded.run_id, time = excluded.time, moves = "
                     "excluded.moves, artifact = excluded.artifact, ability_a = excluded.ability_a, "
                     "ability_b = excluded.ability_b, marble = excluded.marble WHERE ") +
                     better,
                 {int64_t(board), int64_t(run.level), *id, runId, run.time, run.moves, int64_t(run.artifact),
                  int64_t(run.abilityA), int64_t(run.abilityB), int64_t(run.marble)})
                .changes;
        if (changes > 0) changed.push_back(board);
    }
    tx.commit();
    if (options_.rankIndex && !changed.empty()) {
        std::unique_lock lock(indexMutex_);
        for (Board board : changed)
            boards_[size_t(board)][size_t(run.level - 1)].set(
                keyOf(board, run.time, run.moves, runId, *id),
                RankInfo{int32_t(run.artifact), run.abilityA, run.abilityB, run.marble});
    }
    return ok("OK");
}

std::optional<int64_t> GameStore::boardPosition(SqlConnection& c, Board board, int level, int64_t account) {
    auto rows = c.run("SELECT time, moves, run_id FROM best WHERE board = ? AND level = ? AND account_id = ?",
                      {int64_t(board), int64_t(level), account})
                    .rows;
    if (rows.empty()) return std::nullopt;
    double time = toDouble(rows[0][0]);
    int64_t moves = toInt(rows[0][1]), run = toInt(rows[0][2]);
    const char* sql = board == Board::moves ? "SELECT COUNT(*) FROM best WHERE board = ? AND level = ? AND "
                                              "(moves, time, run_id, account_id) < (?, ?, ?, ?)"
                                            : "SELECT COUNT(*) FROM best WHERE board = ? AND level = ? AND "
                                              "(time, moves, run_id, account_id) < (?, ?, ?, ?)";
    std::vector<SqlValue> params{int64_t(board), int64_t(level)};
    if (board == Board::moves)
        params.insert(params.end(), {moves, time, run, account});
    else
        params.insert(params.end(), {time, moves, run, account});
    return toInt(c.run(sql, params).rows[0][0]);
}

std::optional<int64_t> GameStore::sqlBoardPosition(Board board, int level, const std::string& nick) {
    auto c = pool_->acquire();
    auto id = accountId(*c, nick);
    if (!id) return std::nullopt;
    return boardPosition(*c, board, level, *id);
}

Reply GameStore::bestPlayerScore(int level, const std::string& nick, int mode) {
    Board board = mode == 0 ? Board::time : mode == 1 ? Board::moves : Board::artifact;
    auto c = pool_->acquire();
    auto id = accountId(*c, nick);
    if (!id) return ok("not found");
    int64_t position;
    double time;
    int64_t moves;
    RankInfo info;
    if (options_.rankIndex) {
        std::shared_lock lock(indexMutex_);
        const RankIndex& index = boards_[size_t(board)][size_t(level - 1)];
        auto e = index.entry(*id);
        if (!e) return ok("not found");
        position = *index.position(*id);
        time = board == Board::moves ? e->key.second : e->key.first;
        moves = static_cast<int64_t>(board == Board::moves ? e->key.first : e->key.second);
        info = e->info;
    } else {
        auto rows =
            c->run(
                 "SELECT time, moves, artifact, ability_a, ability_b, marble FROM best WHERE board = ? "
                 "AND level = ? AND account_id = ?",
                 {int64_t(board), int64_t(level), *id})
                .rows;
        if (rows.empty()) return ok("not found");
        time = toDouble(rows[0][0]);
        moves = toInt(rows[0][1]);
        info = {int32_t(toInt(rows[0][2])), int32_t(toInt(rows[0][3])), int32_t(toInt(rows[0][4])),
                int32_t(toInt(rows[0][5]))};
        position = *boardPosition(*c, board, level, *id);
    }
    return ok(std::to_string(position) + "," + formatDecimal(time) + "," + std::to_string(moves) + "," +
              std::to_string(info[1]) + "," + std::to_string(info[2]) + "," + std::to_string(info[3]));
}

Reply GameStore::scores(int level, int mode) {
    Board board = mode == 0 ? Board::time : mode == 1 ? Board::moves : Board::artifact;
    std::string body;
    auto add = [&](const std::string& nick, double time, int64_t moves, const RankInfo& info) {
        body += nick + "," + formatDecimal(time) + "," + std::to_string(moves) + "," +
                std::to_string(info[0]) + "," + std::to_string(info[1]) + "," + std::to_string(info[2]) +
                "," + std::to_string(info[3]) + kBullet;
    };
    if (options_.rankIndex) {
        std::shared_lock lock(indexMutex_);
        for (const RankEntry& e : boards_[size_t(board)][size_t(level - 1)].top(10)) {
            double time = board == Board::moves ? e.key.second : e.key.first;
            auto moves = static_cast<int64_t>(board == Board::moves ? e.key.first : e.key.second);
            add(nickOf(e.key.account), time, moves, e.info);
        }
        return ok(body);
    }
    auto c = pool_->acquire();
    const char* sql =
        board == Board::moves
            ? "SELECT a.nick, b.time, b.moves, b.artifact, b.ability_a, b.ability_b, b.marble FROM best b "
              "JOIN accounts a ON a.id = b.account_id WHERE b.board = ? AND b.level = ? "
              "ORDER BY b.moves, b.time, b.run_id, b.account_id LIMIT 10"
            : "SELECT a.nick, b.time, b.moves, b.artifact, b.ability_a, b.ability_b, b.marble FROM best b "
              "JOIN accounts a ON a.id = b.account_id WHERE b.board = ? AND b.level = ? "
              "ORDER BY b.time, b.moves, b.run_id, b.account_id LIMIT 10";
    for (auto& r : c->run(sql, {int64_t(board), int64_t(level)}).rows)
        add(r[0], toDouble(r[1]), toInt(r[2]),
            {int32_t(toInt(r[3])), int32_t(toInt(r[4])), int32_t(toInt(r[5])), int32_t(toInt(r[6]))});
    return ok(body);
}

Reply GameStore::playerEmblem(const std::string& nick) {
    auto c = pool_->acquire();
    auto rows =
        c->run("SELECT nick, emblem_selected FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
    if (rows.empty()) return ok("not found");
    return ok(rows[0][0] + "," + rows[0][1]);
}

Reply GameStore::positionFlags(const std::string& nick) {
    std::string flags = "00000";
    auto c = pool_->acquire();
    auto id = accountId(*c, nick);
    if (!id) return ok(flags);
    if (options_.rankIndex) {
        std::shared_lock lock(indexMutex_);
        for (const RankIndex& index : boards_[size_t(Board::time)]) {
            if (auto p = index.positionAmongFirst(*id, 5)) flags[size_t(*p)] = '1';
        }
        return ok(flags);
    }
    // Only the first five of each board the player is on matter.
    auto levels = c->run("SELECT level FROM best WHERE board = 0 AND account_id = ?", {*id}).rows;
    for (auto& l : levels) {
        auto front = c->run(
                          "SELECT account_id FROM best WHERE board = 0 AND level = ? "
                          "ORDER BY time, moves, run_id, account_id LIMIT 5",
                          {toInt(l[0])})
                         .rows;
        for (size_t i = 0; i < front.size(); ++i)
            if (toInt(front[i][0]) == *id) flags[i] = '1';
    }
    return ok(flags);
}

Reply GameStore::richest() {
    std::string body;
    auto add = [&](const std::string& nick, int64_t cash) {
        if (!body.empty()) body += '-';
        body += nick + "," + std::to_string(cash);
    };
    if (options_.rankIndex) {
        std::shared_lock lock(indexMutex_);
        for (const RankEntry& e : richest_.top(10))
            add(nickOf(e.key.account), static_cast<int64_t>(-e.key.first));
        return ok(body);
    }
    auto c = pool_->acquire();
    for (auto& r : c->run("SELECT nick, cash FROM accounts ORDER BY cash DESC, id LIMIT 10").rows)
        add(r[0], toInt(r[1]));
    return ok(body);
}

namespace {
// Two counts, each served by the balance index (an OR would scan the table).
const std::string kRicherCount =
    "SELECT (SELECT COUNT(*) FROM accounts WHERE cash > ?) + "
    "(SELECT COUNT(*) FROM accounts WHERE cash = ? AND id < ?)";
}  // namespace

std::optional<int64_t> GameStore::sqlRichestPosition(const std::string& nick) {
    auto c = pool_->acquire();
    auto rows = c->run("SELECT id, cash FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
    if (rows.empty()) return std::nullopt;
    int64_t id = toInt(rows[0][0]), cash = toInt(rows[0][1]);
    return toInt(c->run(kRicherCount, {cash, cash, id}).rows[0][0]);
}

Reply GameStore::richestPosition(const std::string& nick) {
    if (options_.rankIndex) {
        std::optional<int64_t> id;
        {
            auto c = pool_->acquire();
            id = accountId(*c, nick);
        }
        if (!id) return ok("not found");
        std::shared_lock lock(indexMutex_);
        auto e = richest_.entry(*id);
        if (!e) return ok("not found");
        return ok(std::to_string(*richest_.position(*id)) + "," +
                  std::to_string(static_cast<int64_t>(-e->key.first)));
    }
    auto c = pool_->acquire();
    auto rows = c->run("SELECT id, cash FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
    if (rows.empty()) return ok("not found");
    int64_t id = toInt(rows[0][0]), cash = toInt(rows[0][1]);
    auto pos = c->run(kRicherCount, {cash, cash, id}).rows;
    return ok(pos[0][0] + "," + rows[0][1]);
}

void GameStore::rebuildBoardsFromLog() {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    struct Best {
        RankKey key;
        double time;
        int64_t moves;
        std::array<int64_t, 4> info;
    };
    std::map<std::tuple<int, int, int64_t>, Best> best;
    int64_t last = 0;
    for (;;) {
        auto rows = c->run(
                         "SELECT id, account_id, level, time, moves, artifact, ability_a, ability_b, marble "
                         "FROM runs "
                         "WHERE id > ? ORDER BY id LIMIT 50000",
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
                RankKey key = keyOf(board, time, moves, run, account);
                auto k = std::make_tuple(int(board), level, account);
                auto it = best.find(k);
                if (it == best.end() || key < it->second.key)
                    best[k] = Best{key, time, moves, {toInt(r[5]), toInt(r[6]), toInt(r[7]), toInt(r[8])}};
            }
        }
    }
    SqlTransaction tx(*c);
    c->run("DELETE FROM best");
    for (auto& [k, b] : best)
        c->run(
            "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
            "ability_b, "
            "marble) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {int64_t(std::get<0>(k)), int64_t(std::get<1>(k)), std::get<2>(k), b.key.run, b.time, b.moves,
             b.info[0], b.info[1], b.info[2], b.info[3]});
    tx.commit();
    if (options_.rankIndex) {
        std::unique_lock lock(indexMutex_);
        for (auto& boardSet : boards_)
            for (auto& index : boardSet) index = RankIndex();
        for (auto& [k, b] : best)
            boards_[size_t(std::get<0>(k))][size_t(std::get<1>(k) - 1)].set(
                b.key,
                RankInfo{int32_t(b.info[0]), int32_t(b.info[1]), int32_t(b.info[2]), int32_t(b.info[3])});
    }
}

// ---- message and challenge --------------------------------------------------

Reply GameStore::message(int lang) {
    auto c = pool_->acquire();
    auto rows = c->run("SELECT body FROM messages WHERE lang = ?", {int64_t(lang)}).rows;
    return ok(rows.empty() ? "" : rows[0][0]);
}

std::optional<std::pair<int64_t, int64_t>> GameStore::currentChallenge(SqlConnection& c) {
    auto rows = c.run("SELECT id, prize FROM challenges WHERE day = ?", {today()}).rows;
    if (rows.empty()) return std::nullopt;
    return std::make_pair(toInt(rows[0][0]), toInt(rows[0][1]));
}

Reply GameStore::challenge() {
    auto c = pool_->acquire();
    auto rows =
        c->run("SELECT level_text, kind, goal, prize, id FROM challenges WHERE day = ?", {today()}).rows;
    if (rows.empty()) return ok("Err1");
    auto& r = rows[0];
    return ok(r[0] + kBullet + r[1] + kBullet + formatDecimal(toDouble(r[2])) + kBullet + r[3] + kBullet +
              r[4]);
}

Reply GameStore::challengeOpen(const std::string& nick) {
    auto c = pool_->acquire();
    auto ch = currentChallenge(*c);
    auto id = accountId(*c, nick);
    if (!ch || !id) return ok("CLOSED");
    auto done = c->run("SELECT 1 FROM challenge_completions WHERE challenge_id = ? AND account_id = ?",
                       {ch->first, *id})
                    .rows;
    return ok(done.empty() ? "OPEN" : "CLOSED");
}

Reply GameStore::challengeComplete(int64_t challengeId, const std::string& nick) {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    auto ch = currentChallenge(*c);
    auto id = accountId(*c, nick);
    if (!id) return ok("not found");
    if (!ch || ch->first != challengeId) return ok("ERROR");
    SqlTransaction tx(*c);
    c->run(
        "INSERT INTO challenge_completions (challenge_id, account_id, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT (challenge_id, account_id) DO NOTHING",
        {challengeId, *id, nowSeconds()});
    tx.commit();
    return ok("OK");
}

std::string GameStore::addChallenge(const ChallengeEntry& entry, int64_t* idOut) {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    if (!c->run("SELECT id FROM challenges WHERE day = ?", {entry.day}).rows.empty())
        return "a challenge already runs on " + entry.day;
    SqlTransaction tx(*c);
    auto rows = c->run(
                     "INSERT INTO challenges (day, level_text, kind, goal, prize) VALUES (?, ?, ?, ?, ?) "
                     "RETURNING id",
                     {entry.day, entry.levelText, int64_t(entry.kind), entry.goal, entry.prize})
                    .rows;
    tx.commit();
    if (idOut) *idOut = toInt(rows[0][0]);
    return "";
}

std::string GameStore::setMessage(int lang, const std::string& text) {
    std::lock_guard write(writeMutex_);
    auto c = pool_->acquire();
    SqlTransaction tx(*c);
    c->run(
        "INSERT INTO messages (lang, body) VALUES (?, ?) ON CONFLICT (lang) DO UPDATE SET body = "
        "excluded.body",
        {int64_t(lang), text});
    tx.commit();
    return "";
}

std::string GameStore::listChallenges() {
    auto c = pool_->acquire();
    std::string out;
    for (auto& r :
         c->run("SELECT id, day, kind, goal, prize, LENGTH(level_text) FROM challenges ORDER BY day").rows)
        out += r[0] + "\t" + r[1] + "\ttype " + r[2] + "\tvalue " + formatDecimal(toDouble(r[3])) +
               "\tprize " + r[4] + "\t" + r[5] + " characters of level text\n";
    return out;
}

}  // namespace marble::server

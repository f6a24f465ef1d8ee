// Boards kept in Redis, shared by every server process on one database.
//
// Each board is a sorted set whose members all have score 0, so Redis orders
// them by their bytes; a member is the entry's ordering key in an encoding
// whose byte order is the board's order (time, moves, run, account on the time
// boards; moves first on the moves view; balance high to low, then account, on
// the richest board), followed by what the board shows. A hash per board maps
// an account to its member, and one hash holds every nickname.
//
// Keys under PREFIX: b:B:L (board B of level L), w:B:L (its members by
// account), rich and rw (the richest board), nick, ready (set once filled).
#include <hiredis/hiredis.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "server/Boards.h"
#include "server/StoreDetail.h"

namespace marble::server {
namespace {

using detail::toInt;

// ---- encoding -------------------------------------------------------------------

void putBig(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 255));
}
uint64_t getBig(std::string_view s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

// A double whose bytes sort as the number does (no -0: it is 0 here).
uint64_t orderedReal(double d) {
    if (d == 0) d = 0;
    const auto bits = std::bit_cast<uint64_t>(d);
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}
double realOf(uint64_t v) { return std::bit_cast<double>(v >> 63 ? v & ~(uint64_t(1) << 63) : ~v); }
uint64_t orderedInt(int64_t v) { return uint64_t(v) ^ (uint64_t(1) << 63); }
int64_t intOf(uint64_t v) { return int64_t(v ^ (uint64_t(1) << 63)); }

std::string accountField(int64_t account) {
    std::string s;
    putBig(s, uint64_t(account), 8);
    return s;
}

// Board member: real 8, whole 8 (in board order), run 8, account 8, then
// artifact, abilities A and B, marble as 4 bytes each.
constexpr size_t kAccountAt = 24, kMemberSize = 48;

std::string boardMember(Board board, const RankKey& key, const RankInfo& info) {
    std::string m;
    const double time = board == Board::moves ? key.second : key.first;
    const double moves = board == Board::moves ? key.first : key.second;
    if (board == Board::moves) {
        putBig(m, orderedInt(int64_t(moves)), 8);
        putBig(m, orderedReal(time), 8);
    } else {
        putBig(m, orderedReal(time), 8);
        putBig(m, orderedInt(int64_t(moves)), 8);
    }
    putBig(m, orderedInt(key.run), 8);
    putBig(m, uint64_t(key.account), 8);
    for (int32_t v : info) putBig(m, uint32_t(v), 4);
    return m;
}

BestRun bestOf(Board board, int level, std::string_view m) {
    BestRun b{board, level, {}, {}};
    double time, moves;
    if (board == Board::moves) {
        moves = double(intOf(getBig(m, 0, 8)));
        time = realOf(getBig(m, 8, 8));
    } else {
        time = realOf(getBig(m, 0, 8));
        moves = double(intOf(getBig(m, 8, 8)));
    }
    b.key = board == Board::moves ? RankKey{moves, time, 0, 0} : RankKey{time, moves, 0, 0};
    b.key.run = intOf(getBig(m, 16, 8));
    b.key.account = int64_t(getBig(m, kAccountAt, 8));
    for (size_t i = 0; i < 4; ++i) b.info[i] = int32_t(uint32_t(getBig(m, 32 + 4 * i, 4)));
    return b;
}

// Richest member: balance high to low, then account.
std::string richMember(int64_t account, int64_t cash) {
    std::string m;
    putBig(m, ~orderedInt(cash), 8);
    putBig(m, uint64_t(account), 8);
    return m;
}
int64_t cashOf(std::string_view m) { return intOf(~getBig(m, 0, 8)); }

// ---- scripts --------------------------------------------------------------------

// Every read first checks the store is filled: an empty store (a restarted
// Redis) answers nothing rather than wrong positions.
const char* kNotReady = "return redis.error_reply('NOTREADY')";

const std::string kEntryScript = std::string("if redis.call('EXISTS', KEYS[3]) == 0 then ") + kNotReady +
                                 " end "
                                 "local m = redis.call('HGET', KEYS[1], ARGV[1]) "
                                 "if not m then return {} end "
                                 "return {m, redis.call('ZRANK', KEYS[2], m)}";

// KEYS: set, nick hash, ready; ARGV: count, offset of the account in a member.
const std::string kTopScript = std::string("if redis.call('EXISTS', KEYS[3]) == 0 then ") + kNotReady +
                               " end "
                               "local m = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1) "
                               "if #m == 0 then return {{}, {}} end "
                               "local ids = {} "
                               "local at = tonumber(ARGV[2]) "
                               "for i, v in ipairs(m) do ids[i] = string.sub(v, at + 1, at + 8) end "
                               "return {m, redis.call('HMGET', KEYS[2], unpack(ids))}";

// KEYS: ready, then the level time boards; ARGV: the account's 8 bytes.
const std::string kFlagsScript = std::string("if redis.call('EXISTS', KEYS[1]) == 0 then ") + kNotReady +
                                 " end "
                                 "local flags = {'0', '0', '0', '0', '0'} "
                                 "for k = 2, #KEYS do "
                                 "  local m = redis.call('ZRANGE', KEYS[k], 0, 4) "
                                 "  for i, v in ipairs(m) do "
                                 "    if string.sub(v, 25, 32) == ARGV[1] then flags[i] = '1' end "
                                 "  end "
                                 "end "
                                 "return table.concat(flags)";

// A best run only ever improves: the better of the old and the new member
// stays, whichever arrives last. KEYS: set, hash; ARGV: account, member.
const std::string kBestScript =
    "local old = redis.call('HGET', KEYS[2], ARGV[1]) "
    "if old == ARGV[2] then return 0 end "
    "redis.call('ZADD', KEYS[1], 0, ARGV[2]) "
    "if old then "
    "  if redis.call('ZRANK', KEYS[1], ARGV[2]) < redis.call('ZRANK', KEYS[1], old) then "
    "    redis.call('ZREM', KEYS[1], old) "
    "  else "
    "    redis.call('ZREM', KEYS[1], ARGV[2]) return 0 "
    "  end "
    "end "
    "redis.call('HSET', KEYS[2], ARGV[1], ARGV[2]) "
    "return 1";

// A balance is replaced as written (the database row is locked meanwhile).
const std::string kCashScript =
    "local old = redis.call('HGET', KEYS[2], ARGV[1]) "
    "if old then redis.call('ZREM', KEYS[1], old) end "
    "redis.call('ZADD', KEYS[1], 0, ARGV[2]) "
    "redis.call('HSET', KEYS[2], ARGV[1], ARGV[2]) "
    "return 1";

// ---- client ---------------------------------------------------------------------

struct Value {
    int type = REDIS_REPLY_NIL;
    long long integer = 0;
    std::string str;
    std::vector<Value> elements;
};

Value convert(const redisReply* r) {
    Value v;
    v.type = r->type;
    v.integer = r->integer;
    if (r->str) v.str.assign(r->str, r->len);
    for (size_t i = 0; i < r->elements; ++i) v.elements.push_back(convert(r->element[i]));
    return v;
}

using Command = std::vector<std::string>;

// A few connections shared by the request threads; a broken one is dropped
// and the next request connects afresh.
class RedisClient {
public:
    RedisClient(std::string host, int port) : host_(std::move(host)), port_(port) {}
    ~RedisClient() {
        for (redisContext* c : idle_) redisFree(c);
    }

    // Runs the commands in one round trip; throws RankStoreUnavailable when
    // Redis cannot be reached, and on an error reply.
    std::vector<Value> run(const std::vector<Command>& commands) {
        redisContext* c = take();
        std::vector<Value> out;
        for (const Command& cmd : commands) {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const std::string& a : cmd) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            redisAppendCommandArgv(c, int(argv.size()), argv.data(), lens.data());
        }
        std::string error;
        for (size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(c, &raw) != REDIS_OK || !raw) {
                const std::string why = c->errstr;
                redisFree(c);
                throw RankStoreUnavailable("Redis: " + why);
            }
            auto* r = static_cast<redisReply*>(raw);
            if (r->type == REDIS_REPLY_ERROR && error.empty()) error.assign(r->str, r->len);
            out.push_back(convert(r));
            freeReplyObject(r);
        }
        give(c);
        if (!error.empty()) throw RankStoreUnavailable("Redis: " + error);
        return out;
    }
    Value one(const Command& command) { return std::move(run({command})[0]); }

private:
    redisContext* take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                redisContext* c = idle_.back();
                idle_.pop_back();
                return c;
            }
        }
        const timeval connectTimeout{1, 0}, commandTimeout{2, 0};
        redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, connectTimeout);
        if (!c || c->err) {
            const std::string why = c ? c->errstr : "out of memory";
            if (c) redisFree(c);
            throw RankStoreUnavailable("Redis at " + host_ + ":" + std::to_string(port_) + ": " + why);
        }
        redisSetTimeout(c, commandTimeout);
        return c;
    }
    void give(redisContext* c) {
        std::lock_guard lock(mutex_);
        if (idle_.size() < 64)
            idle_.push_back(c);
        else
            redisFree(c);
    }

    std::string host_;
    int port_;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
};

// ---- boards ---------------------------------------------------------------------

class RedisBoards final : public Boards {
public:
    RedisBoards(std::string host, int port, std::string prefix)
        : redis_(std::move(host), port), prefix_(std::move(prefix)), sql_(makeSqlBoards()) {}

    std::optional<int64_t> accountId(SqlConnection& c, const std::string& nick) override {
        return sql_->accountId(c, nick);
    }

    std::optional<std::pair<int64_t, BoardEntry>> entry(SqlConnection& c, Board board, int level,
                                                        int64_t account) override {
        checkFresh(c);
        Value v = redis_.one({"EVAL", kEntryScript, "3", hashKey(board, level), setKey(board, level),
                              key("ready"), accountField(account)});
        if (v.elements.size() != 2) return std::nullopt;
        BestRun b = bestOf(board, level, v.elements[0].str);
        return std::make_pair(int64_t(v.elements[1].integer),
                              BoardEntry{"", timeOf(board, b.key), movesOf(board, b.key), b.info});
    }

    std::vector<BoardEntry> top(SqlConnection& c, Board board, int level, size_t n) override {
        checkFresh(c);
        Value v = redis_.one({"EVAL", kTopScript, "3", setKey(board, level), key("nick"), key("ready"),
                              std::to_string(n), std::to_string(kAccountAt)});
        std::vector<BoardEntry> out;
        if (v.elements.size() != 2) return out;
        for (size_t i = 0; i < v.elements[0].elements.size(); ++i) {
            BestRun b = bestOf(board, level, v.elements[0].elements[i].str);
            const auto& names = v.elements[1].elements;
            out.push_back(BoardEntry{i < names.size() ? names[i].str : "", timeOf(board, b.key),
                                     movesOf(board, b.key), b.info});
        }
        return out;
    }

    std::string positionFlags(SqlConnection& c, int64_t account) override {
        checkFresh(c);
        Command cmd{"EVAL", kFlagsScript, std::to_string(kLevelCount + 1), key("ready")};
        for (int level = 1; level <= kLevelCount; ++level) cmd.push_back(setKey(Board::time, level));
        cmd.push_back(accountField(account));
        return redis_.one(cmd).str;
    }

    std::vector<RichEntry> richest(SqlConnection& c, size_t n) override {
        checkFresh(c);
        Value v = redis_.one(
            {"EVAL", kTopScript, "3", key("rich"), key("nick"), key("ready"), std::to_string(n), "8"});
        std::vector<RichEntry> out;
        if (v.elements.size() != 2) return out;
        for (size_t i = 0; i < v.elements[0].elements.size(); ++i) {
            const auto& names = v.elements[1].elements;
            out.push_back(
                RichEntry{i < names.size() ? names[i].str : "", cashOf(v.elements[0].elements[i].str)});
        }
        return out;
    }

    std::optional<std::pair<int64_t, int64_t>> richestPosition(SqlConnection& c, int64_t account) override {
        checkFresh(c);
        Value v = redis_.one(
            {"EVAL", kEntryScript, "3", key("rw"), key("rich"), key("ready"), accountField(account)});
        if (v.elements.size() != 2) return std::nullopt;
        return std::make_pair(int64_t(v.elements[1].integer), cashOf(v.elements[0].str));
    }

    bool writesWithDatabase() const override { return true; }

    void accountNamed(int64_t account, const std::string& nick, int64_t cash, const std::string&) override {
        const std::string field = accountField(account);
        redis_.run({{"HSET", key("nick"), field, nick},
                    {"EVAL", kCashScript, "2", key("rich"), key("rw"), field, richMember(account, cash)}});
    }

    void cashChanged(int64_t account, int64_t cash) override {
        redis_.one({"EVAL", kCashScript, "2", key("rich"), key("rw"), accountField(account),
                    richMember(account, cash)});
    }

    void bestChanged(const BestRun& b) override {
        redis_.one({"EVAL", kBestScript, "2", setKey(b.board, b.level), hashKey(b.board, b.level),
                    accountField(b.key.account), boardMember(b.board, b.key, b.info)});
    }

    void rebuilt(const std::vector<BestRun>& all) override {
        std::vector<Command> batch;
        for (int b = 0; b < 3; ++b)
            for (int level = 1; level <= kLevelCount; ++level)
                batch.push_back({"DEL", setKey(Board(b), level), hashKey(Board(b), level)});
        redis_.run(batch);
        fillBoards(all);
    }

    void markStale(SqlConnection& c) override {
        c.run("UPDATE rank_store SET stale = 1 WHERE id = 1");
        staleSeen_ = true;
    }

    void rebuildFrom(SqlConnection& c) override { refill(c, true); }

    // At start: fills the store when it is empty or known to have missed writes.
    void prepare(SqlConnection& c) {
        bool ready = false;
        try {
            ready = redis_.one({"EXISTS", key("ready")}).integer == 1;
        } catch (const RankStoreUnavailable& e) {
            std::fprintf(stderr, "marble-server: %s; positions answer 503 until it is back and filled\n",
                         e.what());
            return;
        }
        const bool stale = toInt(c.run("SELECT stale FROM rank_store WHERE id = 1").rows.at(0).at(0)) != 0;
        if (ready && !stale) return;
        std::fprintf(stderr, "marble-server: the rank store is %s; filling it from the database\n",
                     ready ? "stale" : "empty");
        SqlTransaction tx(c);
        refill(c, false);
        tx.commit();
    }

private:
    // Inside a write transaction: the other processes' writes wait for it.
    void refill(SqlConnection& c, bool always) {
        // The lock keeps every other process's writes out until the commit,
        // so none falls between the read of the database and the fill.
        if (dialect_ == SqlDialect::postgres) c.runScript("LOCK TABLE accounts, best IN SHARE MODE");
        if (!always && redis_.one({"EXISTS", key("ready")}).integer == 1 &&
            toInt(c.run("SELECT stale FROM rank_store WHERE id = 1").rows.at(0).at(0)) == 0)
            return;  // another process filled it meanwhile
        const auto start = std::chrono::steady_clock::now();
        std::vector<Command> batch{{"DEL", key("ready"), key("rich"), key("rw"), key("nick")}};
        for (int b = 0; b < 3; ++b)
            for (int level = 1; level <= kLevelCount; ++level)
                batch.push_back({"DEL", setKey(Board(b), level), hashKey(Board(b), level)});
        redis_.run(batch);
        size_t accounts = 0;
        Command names{"HSET", key("nick")}, rich{"ZADD", key("rich")}, byAccount{"HSET", key("rw")};
        auto flush = [&] {
            if (names.size() > 2) redis_.run({names, rich, byAccount});
            names.resize(2);
            rich.resize(2);
            byAccount.resize(2);
        };
        c.scan("SELECT id, nick, cash FROM accounts", [&](const SqlFields& f) {
            const std::string field = accountField(f[0].integer),
                              member = richMember(f[0].integer, f[2].integer);
            names.insert(names.end(), {field, std::string(f[1].text)});
            rich.insert(rich.end(), {"0", member});
            byAccount.insert(byAccount.end(), {field, member});
            if (++accounts % 2000 == 0) flush();
        });
        flush();
        std::vector<BestRun> all;
        c.scan(
            "SELECT board, level, account_id, run_id, time, moves, artifact, ability_a, ability_b, marble "
            "FROM best",
            [&](const SqlFields& f) {
                const auto board = static_cast<Board>(f[0].integer);
                if (f[0].integer < 0 || f[0].integer > 2 || f[1].integer < 1 || f[1].integer > kLevelCount)
                    return;
                all.push_back(BestRun{board, int(f[1].integer),
                                      boardKey(board, f[4].real, f[5].integer, f[3].integer, f[2].integer),
                                      RankInfo{int32_t(f[6].integer), int32_t(f[7].integer),
                                               int32_t(f[8].integer), int32_t(f[9].integer)}});
                if (all.size() >= 20000) {
                    fillBoards(all);
                    all.clear();
                }
            });
        fillBoards(all);
        c.run("UPDATE rank_store SET stale = 0 WHERE id = 1");
        redis_.one({"SET", key("ready"), "1"});
        staleSeen_ = false;
        checkedAt_ = {};
        std::fprintf(stderr, "marble-server: rank store filled: %zu accounts in %.2f s\n", accounts,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    void fillBoards(const std::vector<BestRun>& all) {
        std::vector<Command> batch;
        for (const BestRun& b : all) {
            const std::string member = boardMember(b.board, b.key, b.info);
            batch.push_back({"ZADD", setKey(b.board, b.level), "0", member});
            batch.push_back({"HSET", hashKey(b.board, b.level), accountField(b.key.account), member});
            if (batch.size() >= 4000) {
                redis_.run(batch);
                batch.clear();
            }
        }
        if (!batch.empty()) redis_.run(batch);
    }

    // A write that missed the store marks it stale in the database; every
    // process looks at the mark at most a second old.
    void checkFresh(SqlConnection& c) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(freshMutex_);
        if (now - checkedAt_ > std::chrono::seconds(1)) {
            staleSeen_ = toInt(c.run("SELECT stale FROM rank_store WHERE id = 1").rows.at(0).at(0)) != 0;
            checkedAt_ = now;
        }
        if (staleSeen_)
            throw RankStoreUnavailable("the rank store missed writes: run marble-server admin rebuild-ranks");
    }

    std::string key(const std::string& name) const { return prefix_ + ":" + name; }
    std::string setKey(Board b, int level) const {
        return prefix_ + ":b:" + std::to_string(int(b)) + ":" + std::to_string(level);
    }
    std::string hashKey(Board b, int level) const {
        return prefix_ + ":w:" + std::to_string(int(b)) + ":" + std::to_string(level);
    }

public:
    SqlDialect dialect_ = SqlDialect::sqlite;

private:
    RedisClient redis_;
    std::string prefix_;
    std::unique_ptr<Boards> sql_;
    std::mutex freshMutex_;
    std::chrono::steady_clock::time_point checkedAt_{};
    bool staleSeen_ = false;
};

}  // namespace

std::unique_ptr<Boards> makeRedisBoards(const std::string& address, SqlConnection& c, SqlDialect dialect) {
    const std::string scheme = "redis://";
    if (address.compare(0, scheme.size(), scheme) != 0)
        throw std::runtime_error("the rank store address must be redis://HOST:PORT");
    std::string rest = address.substr(scheme.size()), prefix = "marble";
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        prefix = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        if (prefix.empty()) prefix = "marble";
    }
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::runtime_error("the rank store address needs HOST:PORT");
    const std::string host = rest.substr(0, colon);
    int port = 0;
    try {
        port = std::stoi(rest.substr(colon + 1));
    } catch (const std::exception&) {
    }
    if (port < 1 || port > 65535) throw std::runtime_error("bad port in the rank store address " + address);
    auto boards = std::make_unique<RedisBoards>(host, port, prefix);
    boards->dialect_ = dialect;
    boards->prepare(c);
    return boards;
}

}  // namespace marble::server

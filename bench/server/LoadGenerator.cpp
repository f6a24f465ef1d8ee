// Load generator of the game server.
//   marble-server-load seed --db ADDRESS [--players N] [--scores N]
//       fills an empty database: N players ("Bench000000"...) and N scores over
//       the 100 levels, with bulk inserts in one transaction
//   marble-server-load run --port P[,P...] [--threads N] [--seconds S] [--endpoint NAME]
//       keeps N keep-alive clients busy for S seconds on one endpoint (top,
//       entry, flags, account, upload, richest, mix, evening) and prints
//       requests per second and latency percentiles; with several ports the
//       clients are spread over them (several server processes)
//       evening: a busy evening's mix, mostly boards and records, a tenth
//       score uploads and a twentieth record uploads
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/Schema.h"
#include "server/SqlDatabase.h"

using namespace marble::server;

namespace {

// Fills a game database with repeatable data, or puts load on running servers and reports rate and
// latency. Both modes read their options through one look-up and build player names with one
// function, so the requests ask for players that the seeding created, as long as --players is no
// larger than it was then. Seeding sends its rows through a batching inserter inside a single
// transaction. The load run starts one client per thread, lets each collect its own latencies
// until a common deadline, and merges them after the threads have joined.
std::string arg(const std::vector<std::string>& a, const std::string& key, const std::string& def) {
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == key) return a[i + 1];
    return def;
}

// Pads to six digits, so 42 gives "Bench000042"; larger numbers just grow longer, and the buffer
// has room for any 64-bit value. Letters and digits alone mean that the name can go into a query
// string without escaping.
std::string playerName(int64_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Bench%06lld", static_cast<long long>(i));
    return buf;
}

// Runs one multi-row INSERT per batch of rows.
class BulkInsert {
public:
    BulkInsert(SqlConnection& c, std::string head, size_t columns)
        : c_(c), head_(std::move(head)), columns_(columns) {}
    // Sends the last, partly filled batch. The blocks in seed() rely on this: their closing braces
    // put the remaining rows in before the commit.
    ~BulkInsert() { flush(); }
    void add(std::vector<SqlValue> row) {
        for (auto& v : row) values_.push_back(std::move(v));
        // At 14 columns a full batch binds 7,000 values, so a wider row or a larger batch has to
        // stay under the database's limit on bound values.
        if (++rows_ == 500) flush();
    }
    void flush() {
        // An INSERT without any rows is not valid SQL, and the destructor gets here with nothing
        // left when the row count is a multiple of 500.
        if (!rows_) return;
        std::string sql = head_ + " VALUES ";
        std::string one = "(";
        for (size_t i = 0; i < columns_; ++i) one += i ? ",?" : "?";
        one += ")";
        // Two rows of three columns become (?,?,?),(?,?,?), matching the flat order in which add()
        // stored the values.
        for (size_t r = 0; r < rows_; ++r) sql += (r ? "," : "") + one;
        c_.run(sql, values_);
        values_.clear();
        rows_ = 0;
    }

private:
    SqlConnection& c_;
    std::string head_;
    size_t columns_;
    std::vector<SqlValue> values_;
    size_t rows_ = 0;
};

// Needs an empty database, because ids are given explicitly from 1 up, and at least one player,
// because the scores are divided among them.
int seed(const std::vector<std::string>& a) {
    auto db = openDatabase(arg(a, "--db", "sqlite:bench.db"));
    int64_t players = std::stoll(arg(a, "--players", "100000"));
    int64_t scores = std::stoll(arg(a, "--scores", "1000000"));
    auto c = db->connect();
    migrateSchema(*c, db->dialect());
    // Bench data only: a large page cache keeps the one big transaction in memory.
    if (db->dialect() == SqlDialect::sqlite) c->runScript("PRAGMA cache_size=-1000000");
    auto t0 = std::chrono::steady_clock::now();
    SqlTransaction tx(*c);
    // A fixed seed gives the same data for the same arguments. The accounts draw first, so another
    // player count also changes the scores that follow.
    std::mt19937_64 rng(42);
    {
        BulkInsert ins(
            *c,
            "INSERT INTO accounts (id, nick, nick_key, pass_hash, email, temporary, cash, emblem_status, "
            "level_status, gold_level_status, marble_status, ability_status, achievement_status, "
            "created_at)",
            14);
        for (int64_t p = 1; p <= players; ++p) {
            // Ids start at 1 and names at 0, so account 1 is "Bench000000".
            std::string n = playerName(p - 1), key = n;
            std::transform(key.begin(), key.end(), key.begin(), ::tolower);
            // The values follow the column list above in order. The status strings have the same
            // lengths as those in the "record" request of target().
            ins.add({p, n, key, nullptr, std::string(""), int64_t(1), int64_t(rng() % 5000000),
                     std::string(120, '0'), std::string(100, '0'), std::string(100, '0'),
                     "1" + std::string(19, '0'), std::string(9, '0'), std::string(60, '0'), int64_t(0)});
        }
    }
    {
        BulkInsert runs(
            *c,
            "INSERT INTO runs (id, account_id, level, time, moves, artifact, ability_a, ability_b, marble, "
            "created_at)",
            10);
        BulkInsert best(
            *c,
            "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
            "ability_b, marble)",
            10);
        // One million scores for 100,000 players are 10 each. With fewer scores than players, each
        // takes one until they run out.
        int64_t perPlayer = std::max<int64_t>(1, scores / players);
        int64_t run = 0;
        for (int64_t p = 1; p <= players && run < scores; ++p) {
            // Distinct levels per player: a stride through the 100.
            int64_t first = int64_t(rng() % 100), stride = 1 + 2 * int64_t(rng() % 5);
            for (int64_t k = 0; k < perPlayer && run < scores; ++k) {
                // With first 98 and stride 3 the levels are 99, 2, 5 and so on. Strides are 1, 3,
                // 5, 7 or 9; with 5 the levels repeat after 20 steps, so they stay distinct for up
                // to 20 scores a player.
                int64_t level = 1 + (first + k * stride) % 100;
                double time = double(5000 + rng() % 300000) / 1000.0;
                int64_t moves = 1 + int64_t(rng() % 30), art = int64_t(rng() % 2);
                ++run;
                runs.add({run, p, level, time, moves, art, int64_t(-1), int64_t(-1), int64_t(0), int64_t(0)});
                for (int64_t board = 0; board < 3; ++board) {
                    // Board 1 takes just the runs with an artifact, about half of them, so a score
                    // makes 2.5 entries on average.
                    if (board == 1 && !art) continue;
                    best.add({board, level, p, run, time, moves, art, int64_t(-1), int64_t(-1), int64_t(0)});
                }
            }
        }
    }
    if (db->dialect() == SqlDialect::postgres) {
        // Explicit ids do not move the sequences. Without this the next insert that leaves its id
        // to the database would collide with a seeded row.
        c->runScript(
            "SELECT setval(pg_get_serial_sequence('accounts', 'id'), (SELECT MAX(id) FROM accounts))");
        c->runScript("SELECT setval(pg_get_serial_sequence('runs', 'id'), (SELECT MAX(id) FROM runs))");
    }
    tx.commit();
    // Refreshes the planner's statistics, which would otherwise still describe the tables as they
    // were before the bulk load.
    if (db->dialect() == SqlDialect::postgres) c->runScript("ANALYZE");
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("seeded %lld players and %lld scores in %.1f s\n", static_cast<long long>(players),
                static_cast<long long>(scores), s);
    return 0;
}

// Builds the path of request number n. The two mixed names are first turned into a concrete kind
// chosen by n, so the shares come from the tables and not from chance; level and player are
// random.
std::string target(const std::string& endpoint, std::mt19937_64& rng, int64_t players, uint64_t n) {
    char level[8];
    std::snprintf(level, sizeof level, "%03d", int(1 + rng() % 100));
    std::string player = playerName(int64_t(rng() % uint64_t(players)));
    std::string e = endpoint;
    if (e == "mix") {
        static const char* kinds[] = {"top", "entry", "flags", "account", "top", "entry", "richest", "entry"};
        e = kinds[n % 8];
    } else if (e == "evening") {
        static const char* kinds[] = {"top",     "entry",   "top",   "account", "upload",  "top",    "entry",
                                      "account", "richest", "top",   "entry",   "account", "top",    "flags",
                                      "upload",  "top",     "entry", "account", "record",  "richtop"};
        // 7 and 20 share no factor, so 20 successive numbers hit each slot once, in scattered
        // order: 0, 1, 2, 3 give slots 0, 7, 14, 1, which are top, account, upload and entry.
        e = kinds[(n * 7) % 20];
    }
    if (e == "top")
        return std::string("/mscores/mscores_getscores.php?level=") + level + "&mode=" + (n % 2 ? "0" : "2");
    if (e == "entry")
        return std::string("/mscores/mscores_getbestplayerscore.php?level=") + level + "&player=" + player +
               "&mode=0";
    if (e == "flags") return "/mscores/mscores_getach3539.php?nick=" + player;
    if (e == "account") return "/mscores/mscores_getaccountdataextended.php?nick=" + player;
    if (e == "richest") return "/mscores/mscores_getplayerrichiestpos.php?player=" + player;
    if (e == "richtop") return "/mscores/mscores_getrichiest.php";
    if (e == "record") {
        const std::string cash = std::to_string(rng() % 100000);
        return "/mscores/mscores_updateaccountdataextended.php?nick=" + player + "&cash=" + cash +
               "&se=-1&seaa=-1&seab=-1&ems=" + std::string(120, '0') + "&les=" + std::string(100, '0') +
               "&gls=" + std::string(100, '0') + "&noa=0&mas=1" + std::string(19, '0') +
               "&abs=" + std::string(9, '0') + "&thr=0&dth=0&ahi=0&ast=" + std::string(60, '0') + "&semr=0";
    }
    if (e == "upload") {
        char t[32];
        // Same range as the seeded times, 5.000 to 304.999.
        std::snprintf(t, sizeof t, "%.3f", double(5000 + rng() % 300000) / 1000.0);
        return std::string("/mscores/mscores_addscore.php?level=") + level + "&nick=" + player +
               "&timec=" + t + "&moves=" + std::to_string(1 + rng() % 30) +
               "&art=" + std::to_string(rng() % 2) + "&aba=-1&abb=-1&mar=0";
    }
    return "";
}

int run(const std::vector<std::string>& a) {
    std::string host = arg(a, "--host", "127.0.0.1");
    std::vector<int> ports;
    {
        const std::string list = arg(a, "--port", "8080");
        // "8080,8081" is cut at 0 to 4 and 5 to 9, then from becomes 10 and the loop ends. The <=
        // makes even an empty list reach stoi, which throws, so ports is never empty when it
        // serves as a divisor below.
        for (size_t from = 0; from <= list.size();) {
            size_t comma = list.find(',', from);
            if (comma == std::string::npos) comma = list.size();
            ports.push_back(std::stoi(list.substr(from, comma - from)));
            from = comma + 1;
        }
    }
    int threads = std::stoi(arg(a, "--threads", "8"));
    double seconds = std::stod(arg(a, "--seconds", "10"));
    int64_t players = std::stoll(arg(a, "--players", "100000"));
    std::string endpoint = arg(a, "--endpoint", "mix");
    // One vector per thread, sized before the threads start, so they can append without a lock and
    // the references they hold stay valid.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(threads));
    std::atomic<int64_t> errors{0};
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            httplib::Client c(host, ports[size_t(t) % ports.size()]);
            c.set_keep_alive(true);
            std::mt19937_64 rng(uint64_t(t) * 7919 + 1);
            auto& lat = latencies[size_t(t)];
            // Each thread steps by the thread count, so no number is used twice: with 8 threads,
            // thread 3 takes 3, 11, 19.
            for (uint64_t n = uint64_t(t);; n += uint64_t(threads)) {
                auto start = std::chrono::steady_clock::now();
                // Checked before sending, so a request under way at the deadline is finished and
                // counted.
                if (start >= until) break;
                auto res = c.Get(target(endpoint, rng, players, n));
                auto end = std::chrono::steady_clock::now();
                if (!res || res->status != 200) ++errors;
                // Failed requests are timed as well, so they enter both the rate and the
                // percentiles.
                lat.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
        });
    // The threads use locals of this function by reference, and their latencies may be read just
    // after they have ended.
    for (auto& th : pool) th.join();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        // Takes the value at position p times the count: p99 of 1,000 requests is index 990. The
        // min keeps the index inside the list.
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * double(all.size())))];
    };
    std::printf(
        "%-8s %8.0f req/s  p50 %.3f ms  p95 %.3f ms  p99 %.3f ms  (%zu requests, %lld errors, %d clients, "
        "%zu "
        "servers)\n",
        endpoint.c_str(), double(all.size()) / seconds, pct(0.50), pct(0.95), pct(0.99), all.size(),
        static_cast<long long>(errors.load()), threads, ports.size());
    // A single failed request is enough for a non-zero exit code, so a calling script can notice
    // it.
    return errors.load() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (!a.empty() && a[0] == "seed") return seed(a);
    if (!a.empty() && a[0] == "run") return run(a);
    std::fprintf(
        stderr,
        "usage: marble-server-load seed --db ADDRESS [--players N] [--scores N]\n"
        "       marble-server-load run --port P[,P...] [--threads N] [--seconds S] [--players N]\n"
        "                          [--endpoint top|entry|flags|account|upload|richest|mix|evening]\n");
    // A code of its own, distinct from the 1 of a load run with errors.
    return 2;
}

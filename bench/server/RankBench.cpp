// One position look-up at rank 1,000,000: the in-memory index, and the SQL
// count it replaces (SQLite, same board in the table with its index).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "server/RankIndex.h"
#include "server/Schema.h"
#include "server/SqlDatabase.h"

namespace {

using marble::server::RankIndex;
using marble::server::RankKey;

// Compares finding a player's position in an in-memory index with counting the better rows in SQL,
// on boards of equal size. One million and one entries put exactly 1,000,000 before the last. The
// index benchmarks share one index, built on first use and then changed by the update benchmark,
// while the SQL benchmark fills a temporary database of its own.
constexpr int64_t kEntries = 1000001;

RankIndex& bigIndex() {
    // Built once on the first call, as filling it takes far longer than a look-up. Accounts run
    // from 0 to kEntries - 1.
    static RankIndex index = [] {
        RankIndex ix;
        std::mt19937_64 rng(1);
        for (int64_t a = 0; a < kEntries; ++a)
            ix.set(RankKey{double(rng() % 600000) / 1000.0, double(1 + rng() % 40), a + 1, a});
        return ix;
    }();
    return index;
}

void BM_IndexPositionAtRankMillion(benchmark::State& state) {
    RankIndex& ix = bigIndex();
    // The account in last place: rank 1,000,000.
    int64_t last = -1;
    // Times are random, so the last account has to be searched for. Positions count from 0, and
    // the search stays outside the timed loop.
    for (int64_t a = 0; a < kEntries && last < 0; ++a)
        if (*ix.position(a) == kEntries - 1) last = a;
    for (auto _ : state) benchmark::DoNotOptimize(ix.position(last));
    state.counters["rank"] = double(*ix.position(last));
}
BENCHMARK(BM_IndexPositionAtRankMillion);

void BM_IndexPositionRandomAccount(benchmark::State& state) {
    RankIndex& ix = bigIndex();
    std::mt19937_64 rng(3);
    for (auto _ : state) benchmark::DoNotOptimize(ix.position(int64_t(rng() % kEntries)));
}
BENCHMARK(BM_IndexPositionRandomAccount);

void BM_IndexUpdate(benchmark::State& state) {
    RankIndex& ix = bigIndex();
    std::mt19937_64 rng(2);
    int64_t run = kEntries + 1;
    for (auto _ : state) {
        // The account is already in the index, so this times moving an entry and not growing the
        // index.
        int64_t a = int64_t(rng() % kEntries);
        ix.set(RankKey{double(rng() % 600000) / 1000.0, double(1 + rng() % 40), ++run, a});
    }
}
BENCHMARK(BM_IndexUpdate);

void BM_SqlCountAtRankMillion(benchmark::State& state) {
    auto path =
        std::filesystem::temp_directory_path() / ("marble-rank-bench-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(path);
    auto db = marble::server::openDatabase("sqlite:" + path.string());
    auto c = db->connect();
    marble::server::migrateSchema(*c, db->dialect());
    // The rows name accounts and runs that are never inserted. SQLite ignores this setting inside
    // a transaction, so it comes before one is opened.
    c->runScript("PRAGMA foreign_keys=OFF");
    {
        // One transaction for all rows; committing each insert by itself would make the filling
        // very slow.
        marble::server::SqlTransaction tx(*c);
        std::mt19937_64 rng(1);
        for (int64_t a = 0; a < kEntries; ++a)
            c->run(
                "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
                "ability_b, "
                "marble) VALUES (0, 1, ?, ?, ?, ?, 0, -1, -1, 0)",
                {a, a + 1, double(a) / 1000.0, int64_t(5)});
        tx.commit();
    }
    for (auto _ : state) {
        // Row values compare from left to right. The bound values are those of the last row, time
        // 1000.0 and run 1,000,001, so the 1,000,000 rows before it are counted.
        auto r = c->run(
            "SELECT COUNT(*) FROM best WHERE board = 0 AND level = 1 AND "
            "(time, moves, run_id, account_id) < (?, ?, ?, ?)",
            {double(kEntries - 1) / 1000.0, int64_t(5), kEntries, kEntries - 1});
        benchmark::DoNotOptimize(r);
    }
    // The connection is closed before its file and SQLite's two side files are deleted.
    c.reset();
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + ext);
}
BENCHMARK(BM_SqlCountAtRankMillion)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

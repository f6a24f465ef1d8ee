// The index snapshot at 1, 10 and 25 million board entries: reading it back
// into 301 indices and a name table's texts (what a start from the snapshot
// does besides the database's few look-ups), and writing it at shutdown.
// Boards as the seeded bench database has them: 100 levels, three boards,
// ten accounts a score, 2.5 entries a score. The file goes to the temporary
// folder (600 MiB at 25 million).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "server/IndexSnapshot.h"
#include "server/RankIndex.h"

namespace {

using marble::server::DatabaseStamp;
using marble::server::RankIndex;
using namespace marble::server;

// Times writing and reading a snapshot of a full set of rank indices together with the player
// names. The sections are one for riches and three groups of a hundred levels: by time, by time
// with artifact, and by moves. A builder makes random boards in memory, sorted as each index
// expects, and a helper writes them to a temporary file. The write benchmark repeats that helper,
// while the read benchmark calls it once and then loads the file into fresh indices on each pass.
constexpr size_t kSections = 301;

// The section number is the position in indices, and names[i] belongs to account i + 1.
struct Boards {
    std::vector<RankIndex> indices;
    std::vector<std::pair<std::string, std::string>> names;  // by account id
    std::string path;
};

std::unique_ptr<Boards> makeBoards(int64_t entries) {
    auto b = std::make_unique<Boards>();
    // A score makes about 2.5 entries, so one million entries come from 400,000 scores by 40,000
    // accounts. Dropping repeated accounts lowers the real number, which is why the benchmarks
    // report the count from the writer.
    const int64_t scores = entries * 2 / 5, accounts = std::max<int64_t>(1, scores / 10);
    b->indices.resize(kSections);
    // The order has to be set before loading, since the rows for these sections are sorted by
    // moves first.
    for (size_t s = 201; s < kSections; ++s) b->indices[s] = RankIndex(RankIndex::Whole::first);
    std::mt19937_64 rng(7);
    std::vector<std::vector<RankIndex::Packed>> rows(kSections);
    for (int64_t run = 1; run <= scores; ++run) {
        const auto account = uint32_t(1 + rng() % uint64_t(accounts));
        const size_t level = rng() % 100;
        const double time = double(5000 + rng() % 300000) / 1000.0;
        const auto moves = uint32_t(1 + rng() % 30);
        const bool art = rng() % 2;
        // The run number sits above 23 low bits, and the artifact flag is bit 0: run 1 becomes
        // 8388608, or 8388609 with the flag.
        const uint64_t runBits = uint64_t(run) << 23;
        rows[1 + level].push_back({time, moves, account, runBits});
        if (art) rows[101 + level].push_back({time, moves, account, runBits | 1});
        rows[201 + level].push_back({time, moves, account, runBits});
    }
    for (size_t s = 1; s < kSections; ++s) {
        auto& r = rows[s];
        // One entry an account a board: its first run.
        std::stable_sort(r.begin(), r.end(), [](auto& x, auto& y) { return x.account < y.account; });
        // unique drops neighbours alone, so it needs the sort by account. That sort is stable and
        // the rows were added in run order, so the lowest run is the one kept.
        r.erase(std::unique(r.begin(), r.end(), [](auto& x, auto& y) { return x.account == y.account; }),
                r.end());
        const bool movesFirst = s >= 201;
        // A run of 10 s in 5 moves comes before one of 12 s in 3 moves on the time boards and
        // after it on the moves boards. Ties go to the earlier run; the shift leaves the flag bits
        // out of the comparison.
        std::sort(r.begin(), r.end(), [&](auto& x, auto& y) {
            if (movesFirst && x.whole != y.whole) return x.whole < y.whole;
            if (x.real != y.real) return x.real < y.real;
            if (x.whole != y.whole) return x.whole < y.whole;
            return x.runAndInfo >> 23 < y.runAndInfo >> 23;
        });
        b->indices[s].load(r.data(), r.size());
        r = {};
    }
    std::vector<RankIndex::Packed> rich;
    for (uint32_t a = 1; a <= uint32_t(accounts); ++a) {
        char nick[32];
        std::snprintf(nick, sizeof nick, "Bench%06u", a);
        std::string key = nick;
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        b->names.emplace_back(nick, key);
        // Riches are stored negated, so an ascending sort puts the richest first: -300 comes
        // before -200.
        rich.push_back({-double(rng() % 5000000), 0, a, 0});
    }
    std::sort(rich.begin(), rich.end(),
              [](auto& x, auto& y) { return x.real != y.real ? x.real < y.real : x.account < y.account; });
    b->indices[0].load(rich.data(), rich.size());
    b->path = (std::filesystem::temp_directory_path() /
               ("marble-snapshot-bench-" + std::to_string(getpid()) + ".index"))
                  .string();
    return b;
}

const DatabaseStamp kStamp{1, 1, 1, 1};

// Hands the data over through two callbacks, one giving a section's packed rows and one passing on
// the names with their account ids. The stamp's highest account is the number of names, and the
// read benchmark builds its own stamp in the same way so that the two agree.
snapshot::Written write(Boards& b) {
    DatabaseStamp stamp = kStamp;
    stamp.maxAccount = int64_t(b.names.size());
    return snapshot::write(
        b.path, stamp, kSections, [&](size_t s) { return b.indices[s].packed(); },
        [&](const std::function<void(const snapshot::Name&)>& take) {
            for (size_t i = 0; i < b.names.size(); ++i)
                take({uint32_t(i + 1), b.names[i].first, b.names[i].second});
        });
}

void BM_SnapshotWrite(benchmark::State& state) {
    auto b = makeBoards(state.range(0));
    snapshot::Written w;
    for (auto _ : state) w = write(*b);
    // The passes all write to the same path, so one removal is enough.
    std::filesystem::remove(b->path);
    state.counters["entries"] = double(w.entries);
    state.counters["MiB"] = double(w.bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SnapshotWrite)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(25000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_SnapshotRead(benchmark::State& state) {
    auto b = makeBoards(state.range(0));
    const auto w = write(*b);
    DatabaseStamp stamp = kStamp;
    stamp.maxAccount = int64_t(b->names.size());
    b->indices.clear();  // only the loaded copy in memory, as at a start
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<RankIndex> indices(kSections);
        // The order must match the one each section was written with.
        for (size_t s = 201; s < kSections; ++s) indices[s] = RankIndex(RankIndex::Whole::first);
        std::vector<RankIndex*> into;
        // The pointers are taken once the vector has its final size; resizing it afterwards would
        // leave them dangling.
        for (auto& ix : indices) into.push_back(&ix);
        std::string arena;
        snapshot::Loaded loaded;
        const std::string why = snapshot::read(
            b->path, stamp, into,
            [&](const std::vector<snapshot::Name>& all, uint64_t n) {
                // Reserving first keeps the buffer from being moved again and again while the
                // texts are appended.
                arena.reserve(size_t(n));
                for (const auto& one : all) {
                    arena.append(one.nick);
                    arena.append(one.key);
                }
            },
            loaded);
        // An empty text means success; otherwise it is the reason shown for the failed run.
        if (!why.empty()) state.SkipWithError(why.c_str());
        // Overwritten on each pass, so the bytes per entry describe the last one: the text buffer
        // plus the memory of the 301 indices.
        bytes = arena.capacity();
        for (auto& ix : indices) bytes += ix.memoryBytes();
        state.PauseTiming();
        // Freeing the indices is not part of a start, so it happens while the timer is paused.
        indices.clear();
        state.ResumeTiming();
    }
    std::filesystem::remove(b->path);
    state.counters["entries"] = double(w.entries);
    state.counters["bytes/entry"] = double(bytes) / double(w.entries);
}
BENCHMARK(BM_SnapshotRead)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(25000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

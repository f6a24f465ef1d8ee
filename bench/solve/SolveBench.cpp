// Solver time per track, for tracks of rising size: `marble-level solve N -j J`
// with every core (or BENCH_SOLVE_JOBS), one run each. The counters give the
// track's pieces and the moves found.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

int piecesOf(int track) {
    char name[64];
    std::snprintf(name, sizeof name, "/assets/levels/SDF Track %03d.txt", track);
    std::ifstream f(std::string(MARBLE_SOURCE_DIR) + name);
    int n = 0;
    for (std::string line; std::getline(f, line);)
        if (!line.empty() && line.rfind("Main Camera", 0) != 0 && line.rfind("Directional Light", 0) != 0)
            ++n;
    return n;
}

void BM_Solve(benchmark::State& state) {
    const int track = int(state.range(0));
    const char* env = std::getenv("BENCH_SOLVE_JOBS");
    const int jobs = env ? std::atoi(env) : int(std::max(1u, std::thread::hardware_concurrency()));
    const std::string cmd = std::string(MARBLE_BINARY_DIR) + "/marble-level solve " + std::to_string(track) +
                            " -j " + std::to_string(jobs) + " --budget 1800 --quiet";
    int moves = 0;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run marble-level");
            return;
        }
        moves = 0;
        char line[256];
        while (std::fgets(line, sizeof line, p))
            if (line[0] != '#' && line[0] != '\n') ++moves;
        if (pclose(p) != 0) state.SkipWithError("no solution found");
    }
    state.counters["pieces"] = piecesOf(track);
    state.counters["moves"] = moves;
    state.counters["jobs"] = jobs;
}

}  // namespace

// Tracks 001, 003, 005, 009 and 010: 5 to 26 pieces.
BENCHMARK(BM_Solve)
    ->Arg(1)
    ->Arg(3)
    ->Arg(5)
    ->Arg(9)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

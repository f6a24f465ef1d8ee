// The leaderboard screen opening, headless, against the game's built-in
// server: from loading "Scores" to the moment every request it started has
// been answered and shown (the ten rows, the player's own entry far down the
// board, the emblems). Level 1's board holds 10 or 100,000 runs; the screen
// asks only for what it shows, so both open alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "online/ScoresCamera.h"
#include "online/ServerConfig.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/net/Http.h"
#include "platform/runtime/Engine.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"
#include "server/EmbeddedServer.h"
#include "server/Schema.h"
#include "server/SqlDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace marble::server;

// The number is zero-padded to six digits, so 7 gives "Board000007". Seeding and the benchmark
// both call this, so the player's name matches a seeded account exactly.
std::string nick(int64_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Board%06lld", static_cast<long long>(i));
    return buf;
}

// n accounts, each with one best run on level 1's time board, in one transaction.
void seed(const std::string& file, int64_t n) {
    // The tables must exist before the inserts, so the schema is migrated first, outside the
    // transaction.
    auto db = openDatabase("sqlite:" + file);
    auto c = db->connect();
    migrateSchema(*c, db->dialect());
    SqlTransaction tx(*c);
    // A fixed seed repeats the same draws on every run, so boards of one size stay comparable.
    // Adding or reordering a draw changes the values of the rows after it.
    std::mt19937_64 rng(7);
    for (int64_t p = 1; p <= n; ++p) {
        // The key is the nick in lower case: "Board000007" gives "board000007". The cast to
        // unsigned char keeps std::tolower within its defined range.
        const std::string name = nick(p), key = [&] {
            std::string k = name;
            for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return k;
        }();
        // Whole milliseconds turned into seconds, from 5.000 to 304.999.
        const double time = double(5000 + rng() % 300000) / 1000.0;
        const int64_t moves = 1 + int64_t(rng() % 30);
        c->run(
            "INSERT INTO accounts (id, nick, nick_key, pass_hash, email, temporary, cash, emblem_status, "
            "level_status, gold_level_status, marble_status, ability_status, achievement_status, created_at) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {p, name, key, nullptr, std::string(""), int64_t(1), int64_t(rng() % 5000000),
             std::string(120, '0'), std::string(100, '0'), std::string(100, '0'), "1" + std::string(19, '0'),
             std::string(9, '0'), std::string(60, '0'), int64_t(0)});
        // The run takes its account's number as its id, so the row in best can name it without
        // reading an id back.
        c->run(
            "INSERT INTO runs (id, account_id, level, time, moves, artifact, ability_a, ability_b, marble, "
            "created_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
            {p, p, int64_t(1), time, moves, int64_t(0), int64_t(-1), int64_t(-1), int64_t(0), int64_t(0)});
        // Time and moves are stored again here and must equal those of the run that run_id names.
        c->run(
            "INSERT INTO best (board, level, account_id, run_id, time, moves, artifact, ability_a, "
            "ability_b, "
            "marble) VALUES (?,?,?,?,?,?,?,?,?,?)",
            {int64_t(0), int64_t(1), p, p, time, moves, int64_t(0), int64_t(-1), int64_t(-1), int64_t(0)});
    }
    tx.commit();
}

// The benchmark function runs once per board size, but this setup is needed once per process. The
// engine is left out because each run starts it and shuts it down.
void boot() {
    static bool done = false;
    if (done) return;
    done = true;
    Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
    Log::setEchoToStderr(false);
    TavoLocalize::englishFile = Resources::loadText("Languages/English").value_or("");
    TavoLocalize::initialize(TavoLocalize::English, SystemLanguage::Other);
    PieceTemplates::registerAll();
    TavoLevels::loadAll();
}

void BM_OpenScores(benchmark::State& state) {
    const int64_t runs = state.range(0);
    boot();
    // Process id and board size in the name keep concurrent processes and the two sizes apart.
    // Leftovers under the same name are removed before seeding.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("marble-bench-board-" + std::to_string(getpid()) + "-" + std::to_string(runs));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The database is filled before the server starts on this directory, and outside the timed
    // loop.
    seed((dir / "marble-server.db").string(), runs);
    PreferenceStore::setSharedPath((dir / "preferences.dat").string(), PreferenceStore::Options{false});
    EmbeddedServer server;
    const int port = server.start(dir.string());
    if (port <= 0) {
        state.SkipWithError(("server: " + server.error()).c_str());
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    ServerConfig::set({url, url});
    // The player is the slowest but one: the own entry sits near the end of the board.
    GameGlobals::playerName = nick(runs);
    PreferenceStore::shared().setString("PlayerName", GameGlobals::playerName);
    Engine::init(EngineConfig{});
    SceneManager::registerScene("Scores", buildScoresScene);
    long frames = 0, opened = 0;
    for (auto _ : state) {
        SceneManager::loadScene("Scores");
        // This frame runs before the wait loop, so the idle count does not begin on a scene that
        // has not had a frame yet.
        Engine::runFrame(1.0 / 60);
        long f = 0;
        // Answered: nothing in flight for a few frames (the emblems follow the list).
        for (int quiet = 0; f < 5000 && quiet < 3; ++f) {
            // Any transfer resets the count: idle, idle, busy gives 1, 2, 0, and three idle checks
            // in a row are needed again. The limit of 5000 frames ends a wait that does not
            // settle.
            quiet = Http::client().activeTransfers() == 0 ? quiet + 1 : 0;
            if (!quiet) Http::client().wait(1);
            Engine::runFrame(1.0 / 60);
        }
        frames += f;
        ScoresCamera* c = SceneManager::activeScene().findObjectOfType<ScoresCamera>();
        // An opening counts only when the player's own position and the tenth row have both lost
        // their "-" placeholder.
        if (c && c->hsPersonalPosition && c->hsPersonalPosition->text() != "-" && c->hsPlayerNickname[9] &&
            c->hsPlayerNickname[9]->text() != "-")
            ++opened;
    }
    // One unfilled opening, say 19 of 20, fails the run instead of reporting a time for an
    // incomplete board.
    if (opened != static_cast<long>(state.iterations())) state.SkipWithError("the board did not fill");
    // Average frames waited per opening, including the three idle ones; the lower bound of 1
    // avoids dividing by zero.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / std::max<long>(1, opened));
    Engine::shutdown();
    SceneManager::clearRegistry();
    // The server stops and the preferences are reset before the directory holding their files is
    // deleted.
    server.stop();
    PreferenceStore::resetShared();
    std::filesystem::remove_all(dir);
}
// Ten runs are just enough to fill the ten rows checked above. A fixed iteration count avoids
// calibration runs, each of which would seed the board again.
BENCHMARK(BM_OpenScores)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

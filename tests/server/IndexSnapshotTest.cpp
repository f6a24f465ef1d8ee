// The index snapshot of real marble-server processes: a clean restart loads it
// and answers as a brute-force sort of what was uploaded; a write after it
// (another process, a restart that did not read it, a run added behind the
// server's back), a damaged or foreign file, or a crash after the load leave
// the server filling from the database, with the same answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/GroupCommit.h"
#include "server/IndexSnapshot.h"
#include "server/Schema.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

// Level numbers go over the wire as three digits: 1 becomes "001" and 77 becomes "077".
std::string level3(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// A file that cannot be opened gives an empty string, so tests that need content check for the
// file or its size first.
std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream is closed on return, so a server started next sees
// every byte.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A separator at the end adds no empty piece: "a-b-" split at "-" gives "a" and "b". An empty
// string gives no pieces, while an empty piece in the middle is kept.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t next; (next = s.find(sep, at)) != std::string::npos; at = next + sep.size())
        out.push_back(s.substr(at, next - at));
    if (at < s.size()) out.push_back(s.substr(at));
    return out;
}

// What the players uploaded, and the boards a brute-force sort makes of it.
struct Model {
    struct Run {
        double time;
        int64_t moves;
        bool art;
        int64_t order;  // upload order: the run id's order
    };
    std::vector<std::string> nicks;  // in creation order: the account ids' order
    std::map<std::string, int64_t> cash;
    // Keyed by level and nickname. Every run is kept, not just the best, because the three modes
    // can each pick a different run of the same player.
    std::map<std::pair<int, std::string>, std::vector<Run>> runs;
    int64_t uploads = 0;

    // Nicknames of a board, best first: mode 0 time, 1 moves, 2 time among artifact runs.
    std::vector<std::string> board(int level, int mode) const {
        // Tuples compare from left to right, so the order of their members is the order of the
        // board: main value, second value, upload order. Mode 1 puts moves before time, the others
        // time before moves. The upload order is different for each run, so a comparison is
        // settled before it reaches the nickname.
        std::vector<std::tuple<double, double, int64_t, std::string>> rows;
        for (const auto& [key, list] : runs) {
            if (key.first != level) continue;
            std::optional<std::tuple<double, double, int64_t, std::string>> best;
            for (const Run& r : list) {
                if (mode == 2 && !r.art) continue;
                auto k = mode == 1 ? std::make_tuple(double(r.moves), r.time, r.order, key.second)
                                   : std::make_tuple(r.time, double(r.moves), r.order, key.second);
                if (!best || k < *best) best = k;
            }
            // A player without a run that counts has no row, as with mode 2 for someone without an
            // artifact run.
            if (best) rows.push_back(*best);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(std::get<3>(r));
        return out;
    }

    std::vector<std::string> richest() const {
        std::vector<std::tuple<int64_t, size_t, std::string>> rows;
        // Cash is negated so that an ascending sort puts the richest first, while equal balances
        // stay in order of creation. Balances of 400, 100 and 400 give the first, the third and
        // then the second player. Each nickname needs an entry in cash, or at() throws.
        for (size_t i = 0; i < nicks.size(); ++i) rows.emplace_back(-cash.at(nicks[i]), i, nicks[i]);
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(std::get<2>(r));
        return out;
    }
};

// answers() looks at these levels only, so a run uploaded to another one would go unchecked.
constexpr int kLevels[] = {1, 2, 77};

// The model belongs to the test and not to a server, so it lives through restarts and every later
// process is held to the same record. Each test runs once per backend.
class IndexSnapshotTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        snapshot_ = db_->folder.path() / "boards.index";
    }

    std::vector<std::string> args(bool withSnapshot = true) const {
        std::vector<std::string> a = {"--db",         db_->address, "--secret-file",  db_->secretFile,
                                      "--rate-limit", "0",          "--no-access-log"};
        // A start without the snapshot is told so by a flag of its own, not just by leaving out
        // the path.
        if (withSnapshot) {
            a.push_back("--index-snapshot");
            a.push_back(snapshot_.string());
        } else {
            a.push_back("--no-index-snapshot");
        }
        return a;
    }

    void addPlayers(Client& c, int n) {
        for (int i = 0; i < n; ++i) {
            auto r = c.get("mscores_addtempplayer.php");
            ASSERT_EQ(r.status, 200);
            // The server picks the nickname; it is the reply up to the first comma. Players are
            // made one after another, so their place in nicks matches the order of their ids,
            // which settles ties in richest().
            model_.nicks.push_back(r.body.substr(0, r.body.find(',')));
            model_.cash[model_.nicks.back()] = 0;
        }
    }

    void upload(Client& c, const std::string& nick, int level, double time, int64_t moves, bool art) {
        char t[32];
        std::snprintf(t, sizeof t, "%.7g", time);
        auto r = c.get("mscores_addscore.php", {{"level", level3(level)},
                                                {"nick", nick},
                                                {"timec", t},
                                                {"moves", std::to_string(moves)},
                                                {"art", art ? "1" : "0"},
                                                {"aba", "-1"},
                                                {"abb", "-1"},
                                                {"mar", "0"}});
        ASSERT_EQ(r.body, "OK");
        // The time is read back from the text that was sent, so the model holds the same rounded
        // number as the request. A run enters the model only after the server said OK, and uploads
        // must go one at a time for the counter to match the order of the run ids.
        model_.runs[{level, nick}].push_back({std::stod(t), moves, art, model_.uploads++});
    }

    void setCash(Client& c, const std::string& nick, int64_t cash) {
        auto r = c.get("mscores_updateaccountdataextended.php", accountRecord(nick, std::to_string(cash)));
        ASSERT_EQ(r.body, "OK");
        // The balance sent replaces the old one; it is not added to it.
        model_.cash[nick] = cash;
    }

    // Players with tied times, moves and balances, so the order rests on every key.
    void seed(Client& c) {
        addPlayers(c, 24);
        for (size_t i = 0; i < model_.nicks.size(); ++i) {
            const std::string& nick = model_.nicks[i];
            for (int level : kLevels) {
                // Level 1 loses players 4, 9, 14 and 19 and keeps 20; levels 2 and 77 lose 3, 8,
                // 13, 18 and 23 and keep 19. Each time board is thus longer than the ten shown,
                // and some lookups must find nobody.
                if ((i + size_t(level)) % 5 == 0) continue;  // not everyone plays every level
                upload(c, nick, level, 20.0 + double((i * 7 + size_t(level)) % 4) * 0.5, 1 + int64_t(i % 3),
                       i % 2 == 0);
                // The second run is no slower than the first but takes more moves. Player 6 on
                // level 1 has 21.5 s in 1 move with the artifact and 19.0 s in 5 moves without:
                // the time board takes the second run, the other two the first. Player 9 has an
                // artifact run only through this second upload.
                if (i % 3 == 0) upload(c, nick, level, 19.0 + double(i % 2), 5, i % 4 == 1);
            }
            // Gives 0, 200, 400, 100, 300 and then the same again, so 24 players share five
            // balances and creation order decides within each.
            setCash(c, nick, int64_t((i * 37) % 5) * 100);
        }
    }

    // Every answer of the boards, checked against the model; the texts are returned for comparison.
    std::string answers(int port) {
        Client c(port);
        std::string all;
        for (int level : kLevels)
            for (int mode : {0, 1, 2}) {
                // The game asks for the top ten of modes 0 and 2 only.
                if (mode != 1) {
                    auto top = c.get("mscores_getscores.php",
                                     {{"level", level3(level)}, {"mode", std::to_string(mode)}});
                    EXPECT_EQ(top.status, 200);
                    auto expected = model_.board(level, mode);
                    expected.resize(std::min<size_t>(expected.size(), 10));
                    std::vector<std::string> shown;
                    for (const auto& row : split(top.body, "\xE2\x80\xA2"))
                        shown.push_back(row.substr(0, row.find(',')));
                    EXPECT_EQ(shown, expected) << "level " << level << " mode " << mode;
                    all += top.body + "\n";
                }
                for (const std::string& nick : model_.nicks) {
                    auto r =
                        c.get("mscores_getbestplayerscore.php",
                              {{"level", level3(level)}, {"player", nick}, {"mode", std::to_string(mode)}});
                    // The uncut board is used here, so ranks beyond the ten of the list are
                    // checked too.
                    auto full = model_.board(level, mode);
                    auto at = std::find(full.begin(), full.end(), nick);
                    if (at == full.end()) {
                        EXPECT_EQ(r.body, "not found") << nick;
                    } else {
                        // Ranks count from 0: the best player of a board gets "0".
                        EXPECT_EQ(r.body.substr(0, r.body.find(',')), std::to_string(at - full.begin()))
                            << nick << " level " << level << " mode " << mode;
                    }
                    all += r.body + "\n";
                }
            }
        auto rich = c.get("mscores_getrichiest.php");
        auto expected = model_.richest();
        std::vector<std::string> shown;
        for (const auto& row : split(rich.body, "-")) shown.push_back(row.substr(0, row.find(',')));
        std::vector<std::string> firstTen(expected.begin(),
                                          expected.begin() + long(std::min<size_t>(10, expected.size())));
        EXPECT_EQ(shown, firstTen);
        all += rich.body + "\n";
        for (size_t i = 0; i < expected.size(); ++i) {
            auto r = c.get("mscores_getplayerrichiestpos.php", {{"player", expected[i]}});
            // The reply is the position and the balance, so the richest seeded player, with 400,
            // gets "0,400".
            EXPECT_EQ(r.body, std::to_string(i) + "," + std::to_string(model_.cash[expected[i]]));
            all += r.body + "\n";
        }
        // The text also holds the parts of the replies that the model does not check, so comparing
        // two results covers them as well.
        return all;
    }

    // Stops the server as an operator does; true when it wrote the snapshot.
    bool stop(ServerProcess& server) {
        server.kill(SIGTERM);
        // Waiting for the exit comes before reading the log, so the line about the snapshot is
        // there if the server wrote one.
        EXPECT_EQ(server.wait(), 0);
        return server.errorOutput().find("index snapshot written") != std::string::npos;
    }

    static bool loaded(ServerProcess& server) {
        return server.errorOutput().find("loaded from the snapshot") != std::string::npos;
    }

    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path snapshot_;
    Model model_;
};

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself and not in a helper.
#define SKIP_WITHOUT_DB() \
    if (!db_->available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped"

// Three processes follow one another on the same database: the first finds no file and writes one
// when stopped, the second loads it and then takes writes, the third finds nothing to load after
// the kill and fills its index from the database.
TEST_P(IndexSnapshotTest, CleanRestartLoadsTheSnapshotAndAnswersAsBeforeUntilItsFirstWrite) {
    SKIP_WITHOUT_DB();
    std::string before;
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        EXPECT_NE(server.errorOutput().find("no index snapshot at"), std::string::npos);
        Client c(server.port());
        seed(c);
        before = answers(server.port());
        ASSERT_TRUE(stop(server)) << server.errorOutput();
    }
    ASSERT_TRUE(std::filesystem::exists(snapshot_));
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        ASSERT_TRUE(loaded(server)) << server.errorOutput();
        // Read once: the file is gone before the first write can be answered.
        EXPECT_FALSE(std::filesystem::exists(snapshot_));
        EXPECT_EQ(answers(server.port()), before);
        EXPECT_FALSE(std::filesystem::exists(snapshot_.string() + ".old"));
        // The loaded index takes writes as a filled one does.
        Client c(server.port());
        // Player 5 had only a run without the artifact on this level. A run of 1.5 s in one move
        // with it beats every seeded run, so the player must rise to the top in all three modes
        // and appear on the artifact board for the first time.
        upload(c, model_.nicks[5], 2, 1.5, 1, true);
        setCash(c, model_.nicks[7], 999999);
        before = answers(server.port());
        // A crash after the load leaves nothing that a later start would take.
        server.kill(SIGKILL);
        server.wait();
    }
    ServerProcess server(args());
    ASSERT_GT(server.port(), 0);
    EXPECT_FALSE(loaded(server));
    EXPECT_NE(server.errorOutput().find("rank index filled"), std::string::npos) << server.errorOutput();
    EXPECT_EQ(answers(server.port()), before);
}

// Three ways for the database to move on while a snapshot lies on disk. After each, the next start
// has to say that the file is not used and still answer as the model does.
TEST_P(IndexSnapshotTest, WritesAfterTheSnapshotMakeItStale) {
    SKIP_WITHOUT_DB();
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        Client c(server.port());
        seed(c);
        ASSERT_TRUE(stop(server));
    }
    // A start takes the file away, so a copy is kept in memory to put back later.
    const std::string saved = readBytes(snapshot_);
    // The server is killed and not stopped, because a clean stop would write a fresh snapshot and
    // change what the next step starts from.
    auto startRefuses = [&](const char* reason) {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        EXPECT_FALSE(loaded(server)) << reason;
        EXPECT_NE(server.errorOutput().find("not used"), std::string::npos)
            << reason << ": " << server.errorOutput();
        answers(server.port());
        server.kill(SIGKILL);
        server.wait();
    };

    // Another process writes (an operator's command).
    std::string out;
    // The command changes a message and no board. The snapshot still counts as stale, since any
    // batch of writes raises the generation, whatever it touched.
    ASSERT_EQ(runProgram({"admin", "set-message", "--db", db_->address, "--secret-file", db_->secretFile,
                          "--lang", "1", "--text", "Hello"},
                         out),
              0)
        << out;
    startRefuses("after another process wrote");

    // A start that does not read the snapshot takes a run; the old file stays behind.
    writeBytes(snapshot_, saved);
    {
        ServerProcess server(args(false));
        ASSERT_GT(server.port(), 0);
        Client c(server.port());
        upload(c, model_.nicks[3], 1, 2.0, 2, false);
        // A server started without the snapshot does not write one on a clean stop either, so the
        // file put back above stays as it was.
        ASSERT_FALSE(stop(server));
    }
    ASSERT_TRUE(std::filesystem::exists(snapshot_));
    startRefuses("after a start without it wrote");

    // A run added behind the server's back, without a new generation.
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        // This start and stop leave a snapshot that matches the database, so only the row inserted
        // next can make it stale.
        ASSERT_TRUE(stop(server));
    }
    {
        auto database = openDatabase(db_->address);
        auto conn = database->connect();
        auto id = conn->run("SELECT id FROM accounts WHERE nick = ?", {model_.nicks[9]}).rows.at(0).at(0);
        // Written straight to the table, so the generation stays the same and the stamp must
        // notice the run by its other numbers. At 99 s, 9 moves and no artifact it is worse than
        // what player 9 already has on level 2, so no board changes and the model needs no entry
        // for it.
        conn->run(
            "INSERT INTO runs (account_id, level, time, moves, artifact, ability_a, ability_b, marble, "
            "created_at) "
            "VALUES (?, 2, 99, 9, 0, -1, -1, 0, 0)",
            {int64_t(std::stoll(id))});
    }
    startRefuses("after a run was added without a new generation");
}

TEST_P(IndexSnapshotTest, DamagedOrForeignFilesAreRefusedAndTheDatabaseFillsTheIndex) {
    SKIP_WITHOUT_DB();
    std::string expected;
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        Client c(server.port());
        seed(c);
        expected = answers(server.port());
        ASSERT_TRUE(stop(server));
    }
    const std::string good = readBytes(snapshot_);
    // Makes sure that the fixed offsets used below, up to 100, lie inside the file.
    ASSERT_GT(good.size(), 200u);
    // Turns over a single bit, so the length stays right and the damage must be found by a check
    // of the content.
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The first four cases change the length, and so does the one with extra bytes; the rest keep
    // it. The file made of one letter has the right size, so size alone cannot be what identifies
    // a snapshot.
    const Case cases[] = {
        {"empty", "", "truncated"},
        {"header cut short", good.substr(0, 40), "truncated"},
        {"cut in half", good.substr(0, good.size() / 2), "truncated"},
        {"last byte missing", good.substr(0, good.size() - 1), "truncated"},
        {"bytes past the end", good + std::string(8, '\0'), "past its end"},
        {"not a snapshot", std::string(good.size(), 'x'), "not an index snapshot"},
        {"another version", flip(8), "version"},
        {"header damaged", flip(20), "header is damaged"},
        {"table damaged", flip(100), "table of contents is damaged"},
        {"a board damaged", flip(good.size() / 2), "damaged"},
        {"the names damaged", flip(good.size() - 9), "damaged"},
    };
    for (const Case& c : cases) {
        writeBytes(snapshot_, c.bytes);
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0) << c.name;
        const std::string log = server.errorOutput();
        EXPECT_FALSE(loaded(server)) << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find("rank index filled"), std::string::npos) << c.name;
        // A refused file is taken away as well, so it is not tried again at the next start; each
        // case therefore writes its own.
        EXPECT_FALSE(std::filesystem::exists(snapshot_)) << c.name;
        EXPECT_EQ(answers(server.port()), expected) << c.name;
        // Killed: no write, so the untouched file would still be good.
        server.kill(SIGKILL);
        server.wait();
    }
    // Not a file at all: a pipe (that nobody writes) or a folder.
    std::filesystem::remove(snapshot_);
    // Opening a pipe for reading normally blocks until someone opens it for writing. A server that
    // opened whatever lies at the path could hang here before it reports a port.
    ASSERT_EQ(mkfifo(snapshot_.c_str(), 0600), 0);
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        EXPECT_NE(server.errorOutput().find("not a regular file"), std::string::npos) << server.errorOutput();
        server.kill(SIGKILL);
        server.wait();
    }
    std::filesystem::remove(snapshot_);
    // A crash while writing leaves only the temporary file: it is cleared away.
    writeBytes(snapshot_.string() + ".tmp", good.substr(0, good.size() / 3));
    {
        ServerProcess server(args());
        ASSERT_GT(server.port(), 0);
        EXPECT_NE(server.errorOutput().find("no index snapshot at"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(snapshot_.string() + ".tmp"));
        server.kill(SIGKILL);
        server.wait();
    }
    // The file as written is still taken: the cases were refused for their damage alone.
    writeBytes(snapshot_, good);
    ServerProcess server(args());
    ASSERT_GT(server.port(), 0);
    EXPECT_TRUE(loaded(server)) << server.errorOutput();
    EXPECT_EQ(answers(server.port()), expected);
}

// A file whose checksums hold but whose contents do not (made so on purpose)
// is refused as well, and leaves every index empty.
TEST(IndexSnapshotFileTest, ContentsThatDoNotHoldAreRefusedEvenWithGoodChecksums) {
    TempFolder folder;
    const std::string path = (folder.path() / "boards.index").string();
    // The numbers are arbitrary; what counts is that the stamp given to the reader equals the one
    // written.
    const DatabaseStamp stamp{77, 5, 100, 9};
    std::vector<RankIndex::Packed> board;
    // Accounts 1 to 6 get times of 11 to 16 with equal moves, so the board is in order as built
    // and account 4 stands at position 3, counted from 0.
    for (uint32_t a = 1; a <= 6; ++a) board.push_back({10.0 + a, 3, a, uint64_t(a) << 23});
    struct Name {
        uint32_t account;
        std::string nick;
    };
    const std::vector<Name> names = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}, {6, "F"}};
    // The spoiling is done before the file is written, so the checksums are made over the spoiled
    // data and hold. Only the checks of the contents themselves can refuse it.
    struct Case {
        const char* name;
        std::function<void(std::vector<RankIndex::Packed>&, std::vector<Name>&)> spoil;
        const char* reason;  // empty: loads
    };
    const Case cases[] = {
        {"as written", [](auto&, auto&) {}, ""},
        {"entries out of order", [](auto& b, auto&) { std::swap(b[1], b[4]); }, "out of order"},
        {"an account twice", [](auto& b, auto&) { b[3].account = b[0].account; }, "out of order"},
        {"a time that is not a number", [](auto& b, auto&) { b[0].real = std::nan(""); }, "out of order"},
        {"names out of order", [](auto&, auto& n) { std::swap(n[0], n[1]); }, "names are malformed"},
        {"more entries than accounts",
         [](auto& b, auto&) {
             // The added times, 37 to 41, continue the ascending order, so the order check has no
             // objection and the number of entries is what must be caught.
             for (uint32_t a = 7; a <= 11; ++a) b.push_back({30.0 + a, 3, a, uint64_t(a) << 23});
         },
         "more entries than accounts"},
        {"a name past the last account", [](auto&, auto& n) { n.back().account = 10; },
         "names are malformed"},
    };
    for (const Case& c : cases) {
        auto b = board;
        auto n = names;
        c.spoil(b, n);
        // Three boards are written and only the middle one has entries, so the test also covers
        // empty boards on both sides of a filled one.
        snapshot::write(
            path, stamp, 3, [&](size_t s) { return s == 1 ? b : std::vector<RankIndex::Packed>{}; },
            [&](const std::function<void(const snapshot::Name&)>& take) {
                for (const Name& one : n) take({one.account, one.nick, one.nick});
            });
        std::vector<RankIndex> indices(3);
        std::vector<RankIndex*> into;
        // The reader fills the indexes through these pointers; the vector they point into must not
        // grow afterwards, or they would dangle.
        for (auto& ix : indices) into.push_back(&ix);
        std::vector<uint32_t> seen;
        snapshot::Loaded loaded;
        // An empty string means the file was loaded; otherwise the text says why it was refused.
        const std::string why = snapshot::read(
            path, stamp, into,
            [&](const std::vector<snapshot::Name>& all, uint64_t) {
                for (const auto& one : all) seen.push_back(one.account);
            },
            loaded);
        if (!*c.reason) {
            EXPECT_EQ(why, "") << c.name;
            EXPECT_EQ(indices[1].size(), 6u);
            EXPECT_EQ(indices[1].position(4), 3);
            EXPECT_EQ(seen.size(), 6u);
            continue;
        }
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        // A refusal must not leave a half-loaded state: the boards read before the fault was found
        // have to be empty too.
        for (auto& ix : indices) EXPECT_EQ(ix.size(), 0u) << c.name;
    }
    // The stamp must be the database's as it stands.
    for (const DatabaseStamp& other : {DatabaseStamp{78, 5, 100, 9}, DatabaseStamp{77, 6, 100, 9},
                                       DatabaseStamp{77, 5, 101, 9}, DatabaseStamp{77, 5, 100, 10}}) {
        // Each of the four stamps differs from the written one in a single number and by one, so
        // each number has to be compared. Boards and names are empty, which leaves the stamp as
        // the only ground for refusal.
        snapshot::write(
            path, stamp, 3, [&](size_t) { return std::vector<RankIndex::Packed>{}; },
            [&](const std::function<void(const snapshot::Name&)>&) {});
        std::vector<RankIndex> indices(3);
        std::vector<RankIndex*> into;
        for (auto& ix : indices) into.push_back(&ix);
        snapshot::Loaded loaded;
        EXPECT_NE(snapshot::read(
                      path, other, into, [](const std::vector<snapshot::Name>&, uint64_t) {}, loaded),
                  "");
    }
}

class WriteGenerationTest : public testing::TestWithParam<Backend> {};

// Follows the generation in two places, the database and the tracker in memory. They agree while
// this process is the only writer; once another one writes, the tracker must admit that it no
// longer knows.
TEST_P(WriteGenerationTest, EveryBatchRaisesItAndTheTrackerLosesItAtAGap) {
    TestDatabase db(GetParam());
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    auto database = openDatabase(db.address);
    SqlPool pool(*database, 3);
    DatabaseStamp start;
    {
        // The connection is held only within this block, so it is back in the pool before the
        // batches need one.
        auto c = pool.acquire();
        migrateSchema(*c, pool.dialect());
        start = readDatabaseStamp(*c);
    }
    EXPECT_NE(start.databaseId, 0u);
    GenerationTracker tracker;
    // The tracker begins at the number the database has now; starting elsewhere would make the
    // first batch look like a gap.
    tracker.start(start.generation);
    GroupCommit commit(pool, {std::chrono::microseconds(0), 8});
    commit.trackGeneration(tracker);
    // Called from one thread and waited for each time, so every call is a batch of its own and
    // raises the generation by one.
    auto message = [&](int lang) {
        commit.run([&](SqlConnection& c, GroupCommit::AfterCommit&) {
            c.run("INSERT INTO messages (lang, body) VALUES (?, 'x')", {int64_t(lang)});
        });
    };
    message(0);
    message(1);
    // A write that fails alone still ends a batch that commits.
    EXPECT_THROW(message(1), SqlError);
    auto now = [&] {
        auto c = pool.acquire();
        return readDatabaseStamp(*c);
    };
    EXPECT_EQ(now().generation, start.generation + 3);
    EXPECT_EQ(now().databaseId, start.databaseId);
    EXPECT_EQ(tracker.current(), start.generation + 3);

    // Another process's batch: the next one of ours leaves a gap.
    {
        auto c = pool.acquire();
        SqlTransaction tx(*c);
        // Raised on a separate connection and past the GroupCommit, so the tracker hears nothing
        // of it, just as with another process.
        raiseGeneration(*c);
        tx.commit();
    }
    message(2);
    // Three batches, the foreign one and this one make 5. The tracker stood at 3 and expected 4,
    // so it sees the jump and gives up its value.
    EXPECT_EQ(now().generation, start.generation + 5);
    EXPECT_EQ(tracker.current(), std::nullopt);
    // The next batch follows the last without a gap, but that does not bring the value back: the
    // foreign write in between remains unknown to this process.
    message(3);
    EXPECT_EQ(tracker.current(), std::nullopt);
}

// Both backends are listed whether or not a PostgreSQL server is at hand; without one, its tests
// report themselves as skipped.
INSTANTIATE_TEST_SUITE_P(Backends, WriteGenerationTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

INSTANTIATE_TEST_SUITE_P(Backends, IndexSnapshotTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace marble::server::test

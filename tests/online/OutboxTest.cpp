// The outbox against a real server: uploads made with the server down reach
// it once it is back, also after the game was killed; refused uploads are
// dropped, never retried for ever.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "OnlineFixture.h"
#include "online/AccountKeys.h"
#include "online/Outbox.h"
#include "platform/common/NumberFormat.h"

using namespace Protocol;

namespace online_test {
namespace {

namespace fs = std::filesystem;

// Follows uploads from the moment a level is finished to what the server has stored. A test hands
// runs and records to the outbox, which keeps them in a journal file until they are sent or
// refused, while frames run to let the requests move; results are read both from the outbox's own
// states and from the server with a raw client. The outbox needs the engine, the preference store
// with the account keys and the server address, so these are set up before it is opened and it is
// closed before they go. Every record differs by its level count, for example 300 cash after three
// levels, so a test can tell which one arrived.
AccountRecord progressAfter(int levels) {
    AccountRecord r = wire::freshRecord();
    r.playerCash = 100 * levels;
    for (int i = 0; i < levels; ++i) r.levelStatus[size_t(i)] = '1';
    r.noThrows = 3 * levels;
    return r;
}

// Each level gets a time and a move count of its own: level 1 takes 11.25 s and 3 moves. The
// quarter second is exact in binary, so times can be compared as text. Level 2 is the one with the
// artifact.
ServerRequests::ScoreUpload run(const std::string& nick, int level) {
    return {level, nick, 10.0 + level + 0.25, level + 2, level == 2, -1, -1, 0};
}

// The parser throws on text that is not whole JSON, so a journal cut off in the middle fails the
// test here.
nlohmann::json journal(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

class OutboxTest : public OnlineTest {
protected:
    // The outbox is closed first, while the engine, the server and the preference store it works
    // with still exist.
    void TearDown() override {
        Outbox::close();
        OnlineTest::TearDown();
    }
    fs::path journalPath() const { return db_->folder.path() / "outbox.json"; }
    // The level is sent with three digits, 2 as "002". The reply is a comma-separated line; the
    // tests expect six fields, with the time in the second.
    std::string bestOf(const std::string& nick, int level) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", level);
        return raw()
            .get("mscores_getbestplayerscore.php", {{"level", code}, {"player", nick}, {"mode", "0"}})
            .body;
    }
    std::string recordOf(const std::string& nick) {
        return raw().get("mscores_getaccountdataextended.php", {{"nick", nick}}).body;
    }
    bool settled(const std::string& nick, double seconds) {
        std::optional<bool> result;
        owner_->startTask(Outbox::settle(nick, seconds, [&](bool sent) { result = sent; }));
        // The cap is far above the usual 2000 frames, so that the time given to settle() ends the
        // wait and not the frame count. No answer at all counts as not sent.
        runUntil([&] { return result.has_value(); }, 100000);
        return result.value_or(false);
    }
};

// The game's half of the kill test, run as a child process by the test below.
TEST(OutboxChild, FinishesThreeLevelsOfflineAndWaitsToBeKilled) {
    // In an ordinary run of the test program the variable is not set and this test skips itself;
    // otherwise it would never end.
    const char* dir = std::getenv("MARBLE_OUTBOX_CHILD");
    if (!dir) GTEST_SKIP() << "run by OutboxTest.LevelsFinishedOfflineArriveAfterTheGameWasKilled";
    const std::string nick = std::getenv("MARBLE_OUTBOX_NICK"), server = std::getenv("MARBLE_OUTBOX_SERVER");
    // The same file the parent flushed: it holds the account's key.
    PreferenceStore::setSharedPath((fs::path(dir) / "preferences.dat").string(),
                                   PreferenceStore::Options{true});
    ServerConfig::set({server, server});
    Engine::init(EngineConfig{});
    Outbox::open((fs::path(dir) / "outbox.json").string());
    for (int level = 1; level <= 3; ++level) {
        Outbox::uploadScore(run(nick, level));
        Outbox::uploadRecord(nick, progressAfter(level));
        // Five frames let an upload set out before the next level is finished, so a record may be
        // on its way when a newer one comes.
        for (int i = 0; i < 5; ++i) Engine::runFrame(1.0 / 60);
    }
    // Written after the last upload was handed over; the parent waits for this file before it
    // kills the process.
    std::ofstream(fs::path(dir) / "ready") << "ready";
    for (;;) {
        Engine::runFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_P(OutboxTest, LevelsFinishedOfflineArriveAfterTheGameWasKilled) {
    const std::string nick = newTemporaryAccount();
    ASSERT_FALSE(AccountKeys::of(nick).empty());
    // The child reads the account's key from the file, so it has to be on disk before the child
    // starts.
    PreferenceStore::shared().flush();
    const std::string deadServer = ServerConfig::current().primary;
    stopServer();

    const fs::path dir = db_->folder.path();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("MARBLE_OUTBOX_CHILD", dir.c_str(), 1);
        setenv("MARBLE_OUTBOX_NICK", nick.c_str(), 1);
        setenv("MARBLE_OUTBOX_SERVER", deadServer.c_str(), 1);
        // The child becomes a fresh process of the same program running the one test above, and
        // shares no engine or outbox state with this one.
        execl(self.c_str(), self.c_str(), "--gtest_filter=OutboxChild.*", static_cast<char*>(nullptr));
        // Reached when execl failed. _exit leaves without running the parent's exit handlers in
        // the copied process.
        _exit(127);
    }
    bool ready = false;
    // Waits up to 30 s, 3000 times 10 ms.
    for (int i = 0; i < 3000 && !ready; ++i) {
        ready = fs::exists(dir / "ready");
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);  // closed the hard way: no flush, no goodbye
    int status = 0;
    // The child is collected before the asserts, so a failing test leaves no process behind.
    waitpid(child, &status, 0);
    ASSERT_TRUE(ready) << "the game never finished its levels";
    ASSERT_TRUE(WIFSIGNALED(status));

    // The journal holds the three runs and the newest record; an older record
    // may remain only where it was on the wire when the next one came.
    auto saved = journal(journalPath());
    int scores = 0, records = 0;
    for (const auto& e : saved["entries"]) (e["kind"] == "score" ? scores : records)++;
    EXPECT_EQ(scores, 3);
    EXPECT_GE(records, 1);
    EXPECT_LE(records, 3);

    // The server is back; the game starts again.
    startServer();
    // Drops the store in memory and reads the file again, as a newly started game would.
    PreferenceStore::resetShared();
    PreferenceStore::setSharedPath((dir / "preferences.dat").string(), PreferenceStore::Options{true});
    Outbox::open(journalPath().string());
    ASSERT_TRUE(Outbox::pending(nick));
    ASSERT_TRUE(Outbox::pendingRecord(nick));
    EXPECT_EQ(*Outbox::pendingRecord(nick), progressAfter(3));  // the progress is what it was
    EXPECT_TRUE(settled(nick, 20));
    EXPECT_EQ(Outbox::size(), 0u);
    for (int level = 1; level <= 3; ++level) {
        const std::string reply = bestOf(nick, level);
        auto best = wire::split(reply, ",");
        ASSERT_EQ(best.size(), 6u) << level;
        EXPECT_EQ(best[1], wire::formatDecimal(10.0 + level + 0.25));
    }
    auto record = parseAccountRecord(recordOf(nick));
    ASSERT_TRUE(record);
    AccountRecord expected = progressAfter(3);
    // The server's reply marks the account as temporary, which the uploaded record does not.
    expected.isTemporary = true;
    EXPECT_EQ(*record, expected);
    EXPECT_TRUE(journal(journalPath())["entries"].empty());
}

TEST_P(OutboxTest, WhileOfflineRecordsReplaceOlderOnesAndEachRunIsKept) {
    const std::string nick = newTemporaryAccount();
    Outbox::open(journalPath().string());
    stopServer();
    std::vector<Outbox::EntryId> ids;
    for (int level = 1; level <= 3; ++level) {
        ids.push_back(Outbox::uploadScore(run(nick, level)));
        ids.push_back(Outbox::uploadRecord(nick, progressAfter(level)));
        // The condition never holds, so this simply runs 20 frames.
        runUntil([] { return false; }, 20);
    }
    EXPECT_EQ(Outbox::pendingRecord(nick), progressAfter(3));
    // Three runs and the newest record make four; a fifth entry is an older record that was being
    // sent when it was replaced.
    EXPECT_GE(Outbox::size(), 4u);
    EXPECT_LE(Outbox::size(), 5u);
    // All six ids still count as waiting although at most five entries exist: the id of a replaced
    // record stays valid, and further down it ends as Sent too.
    for (auto id : ids) EXPECT_TRUE(Outbox::waiting(id));
    EXPECT_TRUE(Outbox::retrying(ids.back()));  // the level's "saved, will upload" mark
    EXPECT_FALSE(settled(nick, 0.3));           // nothing gets through without a server

    // Back online: the retries deliver everything by themselves.
    startServer();
    EXPECT_TRUE(runUntil([] { return Outbox::size() == 0; }, 100000));
    for (auto id : ids) EXPECT_EQ(Outbox::state(id), Outbox::State::Sent) << id;
    EXPECT_FALSE(Outbox::pending(nick));
    auto record = parseAccountRecord(recordOf(nick));
    ASSERT_TRUE(record);
    // 100 for each of three levels: the newest record is the one the server holds at the end.
    EXPECT_EQ(record->playerCash, 300);
    EXPECT_EQ(wire::split(bestOf(nick, 2), ",").size(), 6u);
}

TEST_P(OutboxTest, RefusedUploadsAreLoggedAndDroppedNotRetried) {
    Outbox::open(journalPath().string());
    // The server answers "ERROR": no such account.
    auto unknown = Outbox::uploadRecord("NoSuchPlayer", progressAfter(1));
    // A keyed account and a device without its key: 403.
    const std::string nick = newTemporaryAccount();
    // Forgotten on the device alone; the server still expects the key.
    AccountKeys::forget(nick);
    auto keyless = Outbox::uploadRecord(nick, progressAfter(2));
    auto keylessRun = Outbox::uploadScore(run(nick, 4));
    // An empty outbox does not tell sent from refused, so the states are asked for next.
    EXPECT_TRUE(runUntil([] { return Outbox::size() == 0; }));
    EXPECT_EQ(Outbox::state(unknown), Outbox::State::Refused);
    EXPECT_EQ(Outbox::state(keyless), Outbox::State::Refused);
    EXPECT_EQ(Outbox::state(keylessRun), Outbox::State::Refused);
    // 200 more frames, in which a retry would add another error line.
    runUntil([] { return false; }, 200);
    size_t errors = 0;
    for (const auto& line : Log::lines())
        errors += line.text.find("updateAccountDataExtended ERROR") != std::string::npos;
    EXPECT_EQ(errors, 2u);  // each logged once, and not sent again
    // The first field is the cash: still 0, although the refused record carried 200.
    EXPECT_EQ(wire::split(recordOf(nick), ",")[0], "0");
    EXPECT_TRUE(journal(journalPath())["entries"].empty());
}

TEST_P(OutboxTest, ADamagedJournalIsLoggedAndStartsEmpty) {
    // A journal that breaks off inside its first entry.
    std::ofstream(journalPath()) << "{\"version\":1,\"entries\":[{\"id\":";
    Outbox::open(journalPath().string());
    EXPECT_EQ(Outbox::size(), 0u);
    bool logged = false;
    for (const auto& line : Log::lines()) logged |= line.text.find("is damaged") != std::string::npos;
    EXPECT_TRUE(logged);
    // After the damaged file the outbox must work as usual: the record arrives with its 100 cash.
    const std::string nick = newTemporaryAccount();
    Outbox::uploadRecord(nick, progressAfter(1));
    EXPECT_TRUE(runUntil([] { return Outbox::size() == 0; }));
    EXPECT_EQ(wire::split(recordOf(nick), ",")[0], "100");
}

// OutboxChild is a plain TEST and not part of this, so it has no database or server of its own.
INSTANTIATE_TEST_SUITE_P(Backends, OutboxTest, testing::Values(Backend::sqlite, Backend::postgres),
                         marble::server::test::backendName);

}  // namespace
}  // namespace online_test

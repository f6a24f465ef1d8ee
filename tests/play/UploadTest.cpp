// Finishing a level against a real game server on loopback: the personal
// bests asked at the start, the score and the whole account record sent at the end.
#include <optional>

#include "PlayFixture.h"
#include "ServerFixture.h"
#include "online/Outbox.h"
#include "online/ServerConfig.h"
#include "online/ServerRequests.h"
#include "platform/net/Http.h"
#include "platform/ui/Text.h"
#include "progress/LevelData.h"
#include "progress/TextCodes.h"

using namespace playtest;
using marble::server::test::Backend;

class Upload : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // The database comes first because the server's options are made from it.
        db_ = std::make_unique<marble::server::test::TestDatabase>(Backend::sqlite);
        server_ = std::make_unique<marble::server::HttpServer>(marble::server::test::testOptions(*db_));
        const int port = server_->start();
        ASSERT_GT(port, 0) << server_->error();
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        // Both base addresses lead to the one server, so it receives the requests whichever base
        // they use.
        ServerConfig::set({base, base});
    }
    void TearDown() override {
        // The game side closes first, while the server still runs. The pointer is tested because
        // TearDown also follows a SetUp that failed before the server was made.
        PlayTest::TearDown();
        if (server_) server_->stop();
    }
    // Runs frames (and lets the transfers move) until `done` holds.
    bool pump(const std::function<bool()>& done, int frames = 3000) {
        for (int i = 0; i < frames && !done(); ++i) {
            Http::client().wait(2);
            steps(1);
        }
        // Asked once more, so a condition that came true in the very last frame still counts.
        return done();
    }
    // Turns a request with a callback into a blocking call. The task runs on the level's
    // controller, so a level must be open. Without an answer within pump's 3000 frames the result
    // is a default Reply.
    template <class T, class Start>
    Reply<T> call(Start start) {
        std::optional<Reply<T>> got;
        cc()->startTask(start([&](const Reply<T>& r) { got = r; }));
        pump([&] { return got.has_value(); });
        return got.value_or(Reply<T>{});
    }
    // Declared before the server, so it is destroyed after it.
    std::unique_ptr<marble::server::test::TestDatabase> db_;
    std::unique_ptr<marble::server::HttpServer> server_;
};

TEST_F(Upload, FinishingSendsTheScoreAndTheRecordAndTheNextStartKnowsTheBest) {
    // The single throw below earns gold on these terms and its prize of 100, which takes the cash
    // from 500 to the 600 checked in the record.
    LevelData::setLevel(0, 1, 2, 3, 100, 80, 50);
    // Opened only to have a controller that can run the request for a new user; the level that
    // counts is opened again under the name the server gave.
    openLevel();
    auto nick = call<std::string>([](auto done) { return ServerRequests::createDefaultUser(done); });
    ASSERT_TRUE(nick.ok());
    GameGlobals::playerName = nick.value;
    GameGlobals::playerCash = 500;

    SceneManager::clearRegistry();
    openLevel();  // the start asks for the bests of this new player: none
    ASSERT_TRUE(pump([&] { return cc()->controlEnabled; }));
    EXPECT_EQ(cc()->playerBestTime, 0);
    EXPECT_EQ(cc()->playerBestMovesForLevel, 0);
    ASSERT_TRUE(waitReady());
    throwAt(8, 0);
    ASSERT_TRUE(runToEndState(7, 3000));
    const float time = cc()->currentTime;
    // The score and the record travel separately, so both the player's pending mark and the queue
    // must clear before the server is asked.
    ASSERT_TRUE(pump([&] { return !Outbox::pending(nick.value) && Outbox::size() == 0; }));
    EXPECT_EQ(cc()->ELUploadText->text(), "");

    // The server counts levels from 1, while levelStatus below is indexed from 0: both mean the
    // same track.
    auto best = call<Protocol::BestRun>([&](auto done) {
        return ServerRequests::getBestPlayerScore(1, nick.value, 0, ServerRequests::Base::Primary, done);
    });
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(best.value.moves, 1);
    EXPECT_NEAR(best.value.time, time, 0.01);
    auto record = call<Protocol::AccountRecord>(
        [&](auto done) { return ServerRequests::getAccountDataExtended(nick.value, done); });
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record.value.playerCash, 600);
    EXPECT_EQ(record.value.levelStatus[0], '1');
    EXPECT_EQ(record.value.goldLevelStatus[0], '1');
    EXPECT_EQ(record.value.noThrows, 1);

    // The next start of the level reads the run back as the bests to beat.
    SceneManager::clearRegistry();
    openLevel();
    // The bests arrive some frames after the level opens, and 0 stands for none, as the first
    // start showed.
    ASSERT_TRUE(pump([&] { return cc()->playerBestMovesForLevel != 0 && cc()->playerBestTime != 0; }, 600));
    EXPECT_EQ(cc()->playerBestMovesForLevel, 1);
    EXPECT_NEAR(cc()->playerBestTime, time, 0.01);
}

TEST_F(Upload, OfflineTheEndPanelSaysTheResultsWillUpload) {
    LevelData::setLevel(0, 1, 2, 3, 100, 80, 50);
    GameGlobals::playerName = "offline";
    // Replaces the address of the running server set in SetUp, before the level asks for anything.
    ServerConfig::set({"http://127.0.0.1:1", "http://127.0.0.1:1"});  // nothing listens there
    openLevel();
    // Control is handed over even though the request for the bests cannot be answered.
    ASSERT_TRUE(waitReady());
    throwAt(8, 0);
    ASSERT_TRUE(runToEndState(7, 3000));
    ASSERT_TRUE(
        pump([&] { return cc()->ELUploadText->text() == expectedText(0, TextCode::SavedWillUpload); }, 600));
    // The opposite of the online run, where the pending mark is gone and the queue is empty at the
    // end.
    EXPECT_TRUE(Outbox::pending("offline"));
    EXPECT_EQ(Outbox::size(), 2u);  // the score and the record, kept for later
}

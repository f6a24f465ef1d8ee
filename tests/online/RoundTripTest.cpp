// Every request operation against a real game server on loopback.
#include <ctime>
#include <filesystem>
#include <optional>

#include "OnlineFixture.h"

using namespace Protocol;

namespace {

using online_test::Backend;
using online_test::Owner;

// Adds nothing to the fixture, but gives these tests a suite name of their own, which the
// instantiation needs in order to run them once per storage backend.
class RoundTrip : public online_test::OnlineTest {};

}  // namespace

TEST_P(RoundTrip, TemporaryAccountRecordRoundTripsWhole) {
    const std::string nick = newTemporaryAccount();
    EXPECT_GE(nick.size(), 3u);
    EXPECT_LE(nick.size(), 19u);

    // call hands the lambda a completion callback, which goes to the request as its last argument.
    // What the request reports comes back as a reply with a status, a value and an error text.
    auto got = call<AccountRecord>([&](auto done) { return ServerRequests::getAccountDataExtended(nick, done); });
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got.value.isTemporary);
    EXPECT_EQ(got.value.marbleStatus, "1" + std::string(19, '0'));  // owns marble 0 and nothing else
    EXPECT_EQ(got.value.abilityA, -1);
    EXPECT_EQ(got.value.emblemSelected, -1);
    EXPECT_EQ(got.value.levelStatus.size(), 100u);
    EXPECT_EQ(got.value.achievementStatus.size(), 60u);

    // The update sends a whole record, so it starts from a copy of the fetched one: the status
    // strings keep the lengths the server accepts, and only the fields set here differ.
    AccountRecord changed = got.value;
    changed.playerCash = 12345;
    changed.abilityA = 3;
    changed.levelStatus[6] = '1';
    changed.noThrows = 99;
    changed.marbleSelected = 0;
    auto up = call<bool>([&](auto done) { return ServerRequests::updateAccountDataExtended(nick, changed, done); });
    EXPECT_TRUE(up.ok());
    EXPECT_TRUE(Log::contains("updateAccountDataExtended OK"));
    auto back = call<AccountRecord>([&](auto done) { return ServerRequests::getAccountDataExtended(nick, done); });
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value.playerCash, 12345);
    EXPECT_EQ(back.value.abilityA, 3);
    EXPECT_EQ(back.value.levelStatus, changed.levelStatus);
    EXPECT_EQ(back.value.noThrows, 99);

    // A bad record changes nothing: a status string of the wrong length.
    AccountRecord bad = changed;
    // This balance is valid by itself. If the server stored fields before checking the whole
    // record, the read after the refusal would show 1 instead of 12345.
    bad.playerCash = 1;
    bad.levelStatus = "1";
    auto refused = call<bool>([&](auto done) { return ServerRequests::updateAccountDataExtended(nick, bad, done); });
    EXPECT_FALSE(refused.ok());
    auto same = call<AccountRecord>([&](auto done) { return ServerRequests::getAccountDataExtended(nick, done); });
    EXPECT_EQ(same.value.playerCash, 12345);

    // An unknown nickname has a status of its own, so a caller can tell a missing account from a
    // failed transfer.
    auto missing = call<AccountRecord>([&](auto done) { return ServerRequests::getAccountDataExtended("nobodyhere", done); });
    EXPECT_EQ(missing.status, ReplyStatus::NotFound);
}

TEST_P(RoundTrip, ScoresReachTheBoardsAndPositions) {
    const std::string nick = newTemporaryAccount();
    // Level 7, time 12.5, 4 moves, with the artifact, abilities 3 and -1, marble 12. The reads
    // below look for these same values.
    auto up = call<bool>([&](auto done) { return ServerRequests::uploadScore(7, nick, 12.5, 4, true, 3, -1, 12, done); });
    EXPECT_TRUE(up.ok());
    EXPECT_TRUE(Log::contains("mScores uploadScore OK"));

    auto best = call<BestRun>([&](auto done) { return ServerRequests::getBestPlayerScore(7, nick, 0, ServerRequests::Base::Primary, done); });
    ASSERT_TRUE(best.ok());
    EXPECT_DOUBLE_EQ(best.value.time, 12.5);
    EXPECT_EQ(best.value.moves, 4);
    EXPECT_EQ(best.value.abilityA, 3);
    EXPECT_EQ(best.value.marble, 12);
    const int position = best.value.position;

    // The same run is asked for under another board number and through the second configured
    // address, and must be found there as well.
    auto moves = call<BestRun>([&](auto done) { return ServerRequests::getBestPlayerScore(7, nick, 1, ServerRequests::Base::Secondary, done); });
    ASSERT_TRUE(moves.ok());
    EXPECT_EQ(moves.value.moves, 4);

    auto board = call<ServerRequests::Rows>([&](auto done) { return ServerRequests::getScores(7, 0, done); });
    ASSERT_TRUE(board.ok());
    // Positions count from 0 and index the board directly. A board lists at most ten rows, so this
    // stops the test before an out-of-range read if the run stands lower. A negative position also
    // fails here, because the cast turns it into a huge number.
    ASSERT_GT(board.value.size(), size_t(position));
    ASSERT_TRUE(board.value[position]);
    EXPECT_EQ(board.value[position]->nickname, nick);
    EXPECT_TRUE(board.value[position]->artifact);
    auto artifactBoard = call<ServerRequests::Rows>([&](auto done) { return ServerRequests::getScores(7, 2, done); });
    EXPECT_TRUE(artifactBoard.ok());
    EXPECT_FALSE(artifactBoard.value.empty());

    // Nothing was uploaded for level 8 by this new account, and that is reported as NotFound
    // rather than as an error.
    auto none = call<BestRun>([&](auto done) { return ServerRequests::getBestPlayerScore(8, nick, 0, ServerRequests::Base::Primary, done); });
    EXPECT_EQ(none.status, ReplyStatus::NotFound);

    // The reply is a string of five flags, one character each, and the log must carry the same
    // string.
    auto flags = call<std::string>([&](auto done) { return ServerRequests::getACH3539(nick, done); });
    ASSERT_TRUE(flags.ok());
    EXPECT_EQ(flags.value.size(), 5u);
    EXPECT_TRUE(Log::contains("highScoresPosition " + flags.value));

    // Having no emblem is a successful answer with the value -1, not a missing one.
    auto emblem = call<int>([&](auto done) { return ServerRequests::getPlayerEmblem(nick, ServerRequests::Base::Secondary, done); });
    ASSERT_TRUE(emblem.ok());
    EXPECT_EQ(emblem.value, -1);

    auto richest = call<ServerRequests::RichRows>([](auto done) { return ServerRequests::getRichiest(done); });
    EXPECT_TRUE(richest.ok());
    auto pos = call<RichPosition>([&](auto done) { return ServerRequests::getPlayerRichestPosition(nick, done); });
    EXPECT_TRUE(pos.ok());
}

TEST_P(RoundTrip, NamedAccountsAreCreatedCheckedAndChangedWithoutLeakingPasswords) {
    // The name and passwords hold characters with a meaning in form encoding. Sent unescaped, &
    // would end the field and + would be read as a space, so the account would be stored under
    // another name. The process id varies the name from run to run.
    const std::string nick = "a&b+c=d e" + std::to_string(getpid() % 1000);
    const std::string password = "s3cret&pass=word";
    auto created = call<bool>([&](auto done) { return ServerRequests::addPlayer(nick, password, "me@example.org", done); });
    ASSERT_TRUE(created.ok()) << created.error;
    // The nickname alone decides: another password and address do not make a taken name available.
    // Refused means the server answered and said no, as opposed to Failed, where no usable answer
    // came.
    auto again = call<bool>([&](auto done) { return ServerRequests::addPlayer(nick, "otherpass1", "x@example.org", done); });
    EXPECT_EQ(again.status, ReplyStatus::Refused) << again.error;

    EXPECT_TRUE((call<bool>([&](auto done) { return ServerRequests::checkPlayer(nick, password, done); })).ok());
    EXPECT_EQ((call<bool>([&](auto done) { return ServerRequests::checkPlayer(nick, "wrong", done); })).status,
              ReplyStatus::Refused);

    auto data = call<AccountData>([&](auto done) { return ServerRequests::getAccountData(nick, done); });
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(data.value.password, "");  // never given out for a named account
    EXPECT_EQ(data.value.email, "me@example.org");

    const std::string newPassword = "n3w&pass";
    // The change with the right old password succeeds after this one, which also shows that the
    // refused attempt left the stored password alone.
    auto wrongOld = call<bool>([&](auto done) { return ServerRequests::updatePassword(nick, "wrong", newPassword, done); });
    EXPECT_EQ(wrongOld.status, ReplyStatus::Refused) << wrongOld.error;
    EXPECT_EQ(wrongOld.status,
              ReplyStatus::Refused);
    EXPECT_TRUE((call<bool>([&](auto done) { return ServerRequests::updatePassword(nick, password, newPassword, done); })).ok());
    EXPECT_TRUE((call<bool>([&](auto done) { return ServerRequests::checkPlayer(nick, newPassword, done); })).ok());

    // Goes through the log after all the account requests above. An escaped password would not
    // match the raw text, because & and = change when encoded, so the search for pass= also
    // catches a logged request body with a field ending in that name.
    for (const auto& line : Log::lines()) {
        EXPECT_EQ(line.text.find(password), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(newPassword), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("pass="), std::string::npos) << line.text;
    }
}

TEST_P(RoundTrip, TemporaryAccountMigratesToANamedOne) {
    const std::string temp = newTemporaryAccount();
    auto temporaryData = call<AccountData>([&](auto done) { return ServerRequests::getAccountData(temp, done); });
    ASSERT_TRUE(temporaryData.ok()) << int(temporaryData.status) << " " << temporaryData.error;
    EXPECT_FALSE(temporaryData.value.password.empty());  // a temporary account shows its password

    const std::string named = "Migrated" + std::to_string(getpid() % 100000);
    // The cash amount is passed along with the move and becomes the balance of the named account,
    // as the record read below confirms.
    auto moved = call<bool>([&](auto done) { return ServerRequests::migrateAccount(temp, named, "pw1234567", "m@example.org", 20500, done); });
    ASSERT_TRUE(moved.ok()) << int(moved.status) << moved.error;
    auto record = call<AccountRecord>([&](auto done) { return ServerRequests::getAccountDataExtended(named, done); });
    ASSERT_TRUE(record.ok());
    EXPECT_FALSE(record.value.isTemporary);
    EXPECT_EQ(record.value.playerCash, 20500);
    // The new temporary account is an argument, so it is created completely before migrateAccount
    // is called. The refusal therefore comes from the target name, which the first migration has
    // taken.
    auto taken = call<bool>([&](auto done) { return ServerRequests::migrateAccount(newTemporaryAccount(), named, "pwpwpwpw", "q@example.org", 0, done); });
    EXPECT_EQ(taken.status, ReplyStatus::Refused);
}

TEST_P(RoundTrip, MessageAndChallengeWithNoneSet) {
    // Having no message is an ordinary successful reply, whereas having no challenge is reported
    // as NotFound.
    auto message = call<std::string>([](auto done) { return ServerRequests::getHQMessage(0, done); });
    EXPECT_TRUE(message.ok());
    auto challenge = call<std::string>([](auto done) { return ServerRequests::getChallenge(done); });
    EXPECT_EQ(challenge.status, ReplyStatus::NotFound);
    EXPECT_EQ(challenge.value, "Err1");  // kept whole, so an earlier challenge is known to be closed
    const std::string nick = newTemporaryAccount();
    // ok() tells that the question was answered, and value holds the answer. Both need checking,
    // because a closed challenge is still a successful reply.
    auto open = call<bool>([&](auto done) { return ServerRequests::checkChallengeOpen(nick, done); });
    ASSERT_TRUE(open.ok());
    EXPECT_FALSE(open.value);
    // With no challenge set, reporting number 1 as completed still gets a successful reply.
    auto done = call<bool>([&](auto d) { return ServerRequests::challengeCompleted(1, nick, d); });
    EXPECT_TRUE(done.ok());
    EXPECT_TRUE(Log::contains("challengeCompleted 1 " + nick));
}

TEST_P(RoundTrip, AnUnreachableServerFailsWithTheTransfersErrorText) {
    // Port 1 on loopback normally has no listener, so the connection is refused at once and the
    // test needs no timeout. Both addresses are replaced, so neither can reach the real server.
    ServerConfig::set({"http://127.0.0.1:1", "http://127.0.0.1:1"});
    auto r = call<ServerRequests::Rows>([](auto done) { return ServerRequests::getScores(1, 0, done); });
    EXPECT_EQ(r.status, ReplyStatus::Failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_GE(Log::countAtLeast(LogLevel::Warning), 1u);
}

TEST_P(RoundTrip, LeavingTheScreenDropsTheReplyButTheUploadArrives) {
    const std::string nick = newTemporaryAccount();
    bool handled = false;
    // Started directly on owner_ instead of through call, because the scene has to change while
    // the upload is still under way. handled turns true only if the reply is delivered.
    owner_->startTask(ServerRequests::uploadScore(9, nick, 30.25, 7, false, -1, -1, 0, [&](const Reply<bool>&) { handled = true; }));
    SceneManager::registerScene("Elsewhere", [](Scene&) {});
    SceneManager::loadScene("Elsewhere");
    // loadScene only asks for the change; this frame carries it out and ends the scene that owns
    // the task.
    Engine::runFrame(0);
    // The reply has no receiver left to signal the end, so the loop turns a fixed 200 times to let
    // the transfer finish, while frames keep running in case the callback is wrongly called.
    for (int i = 0; i < 200; ++i) {
        Http::client().wait(5);
        Engine::runFrame(1.0 / 60);
    }
    EXPECT_FALSE(handled);
    // owner_ still points into the scene that was left. A new scene gives it a live component
    // before the next request is made.
    SceneManager::registerScene("Screen2", [this](Scene& s) { owner_ = s.createObject("Camera")->addComponent<Owner>(); });
    SceneManager::loadScene("Screen2");
    Engine::runFrame(0);
    // Reading the run back proves that the upload reached the server although its reply was
    // dropped.
    auto best = call<BestRun>([&](auto d) { return ServerRequests::getBestPlayerScore(9, nick, 0, ServerRequests::Base::Primary, d); });
    ASSERT_TRUE(best.ok());
    EXPECT_DOUBLE_EQ(best.value.time, 30.25);
}

// Runs every RoundTrip test once on sqlite and once on postgres, including the one defined below,
// since googletest combines tests and parameters when the program starts. backendName supplies the
// suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Backends, RoundTrip, ::testing::Values(Backend::sqlite, Backend::postgres),
                         marble::server::test::backendName);

TEST_P(RoundTrip, TodaysChallengeAndTheServerMessageArriveWhole) {
    // The operator sets today's challenge and the message, as the admin command does.
    char day[16];
    const std::time_t now = std::time(nullptr);
    // The date is taken in UTC, which differs from the local date for part of the day in most time
    // zones. Ten characters and the terminator fit the buffer.
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&now));
    const std::string level = "Start (1),0,0,0,0,0,0,1,1,1\nTile0W (2),0,0,4,0,0,0,1,1,1\nEnd (3),0,0,8,0,90,0,1,1,1\n";
    int64_t id = 0;
    // Written straight into the server's store, without a request. id receives the number that the
    // parsed reply must carry.
    ASSERT_EQ(server_->store().addChallenge({day, level, 1, 45.5, 300}, &id), "");
    // The accented letters and the inverted mark take several bytes in UTF-8, so any recoding on
    // the way would show in the comparison.
    ASSERT_EQ(server_->store().setMessage(2, "¡Nuevo desafío hoy!"), "");

    auto message = call<std::string>([](auto done) { return ServerRequests::getHQMessage(2, done); });
    EXPECT_EQ(message.value, "¡Nuevo desafío hoy!");

    auto raw = call<std::string>([](auto done) { return ServerRequests::getChallenge(done); });
    ASSERT_TRUE(raw.ok());
    // getChallenge delivers the reply as raw text, so parsing is a separate step here. The level
    // text must come back with its final line break.
    auto challenge = Protocol::parseChallenge(raw.value);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->levelText, level);
    EXPECT_EQ(challenge->type, 1);
    EXPECT_DOUBLE_EQ(challenge->value, 45.5);
    EXPECT_EQ(challenge->prize, 300);
    EXPECT_EQ(challenge->id, int(id));

    const std::string nick = newTemporaryAccount();
    // Completion is recorded per account: the challenge is open for this nickname before the
    // report and closed to it afterwards.
    EXPECT_TRUE((call<bool>([&](auto d) { return ServerRequests::checkChallengeOpen(nick, d); })).value);
    EXPECT_TRUE((call<bool>([&](auto d) { return ServerRequests::challengeCompleted(challenge->id, nick, d); })).ok());
    EXPECT_FALSE((call<bool>([&](auto d) { return ServerRequests::checkChallengeOpen(nick, d); })).value);
}

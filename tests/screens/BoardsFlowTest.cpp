// The leaderboards and the richest-players board played by scripts through the
// whole game (boot, title, boards), headless, against a real marble-server
// seeded over HTTP; with the mouse, the keyboard and a touch screen.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "GameServer.h"
#include "MarbleRun.h"
#include "platform/services/PreferenceStore.h"

using namespace marbletest;

namespace {

// One GET on loopback; the reply's body.
std::string get(int port, const std::string& target) {
    // A failed socket call needs no check of its own: connect on -1 fails as well, and the caller
    // gets the same marker.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Failures come back as text in angle brackets, which never equals the "OK" that account()
    // asserts, so the cause shows in the failed assertion.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "<no connection>";
    }
    // The target is pasted in unescaped, so callers pass values that need no URL encoding.
    // "Connection: close" makes the server end the connection after its reply. That end is what
    // stops the recv loop below; on a connection kept open the loop would block.
    const std::string req =
        "GET /mscores/" + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, req.data(), req.size(), 0) != static_cast<ssize_t>(req.size())) {
        close(fd);
        return "<not sent>";
    }
    std::string reply;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
    close(fd);
    // The body starts after the first blank line, 4 being the length of "\r\n\r\n". A reply
    // without one is returned whole. The HTTP status is not looked at.
    const auto body = reply.find("\r\n\r\n");
    return body == std::string::npos ? reply : reply.substr(body + 4);
}

// Each test gets a folder and a server of its own, so the places and cash totals it expects depend
// only on what it seeded. Tests seed first, call device() to choose who plays, then run a script
// with play().
class BoardsFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDir("boards");
        server_ = std::make_unique<GameServer>(dir_ / "server");
        // GameServer leaves the port at -1 unless the process printed its listening line. A server
        // that did not start therefore ends the test here, before the first request.
        ASSERT_GT(server_->port(), 0);
    }
    void TearDown() override {
        // The server goes before its folder: resetting it sends SIGTERM and waits for the process,
        // so nothing has the database open when the files are removed.
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Registers the nick, then uploads a full record to set its cash. A failed ASSERT here leaves
    // only this helper; the test itself goes on.
    void account(const std::string& nick, long long cash = 0) {
        ASSERT_EQ(get(server_->port(),
                      "mscores_addplayer.php?nick=" + nick + "&pass=password1&email=x@example.org"),
                  "OK");
        // The upload carries the whole record, so everything but the cash is filled with zeros or
        // -1, each text field at its fixed length.
        const std::string z120(120, '0'), z100(100, '0'), z60(60, '0');
        ASSERT_EQ(get(server_->port(),
                      "mscores_updateaccountdataextended.php?nick=" + nick + "&cash=" + std::to_string(cash) +
                          "&se=-1&seaa=-1&seab=-1&ems=" + z120 + "&les=" + z100 + "&gls=" + z100 +
                          "&noa=0&mas=" + std::string(20, '0') + "&abs=" + std::string(9, '0') +
                          "&thr=0&dth=0&ahi=0&ast=" + z60 + "&semr=0"),
                  "OK");
    }
    // Time is text in seconds, so "75.5" later shows as 01:15.500. The reply is ignored: a run the
    // server refused shows up only when a script misses it on the board.
    void run(const std::string& nick, int level, const std::string& time, int moves, bool artifact = false) {
        // The level goes out as three digits, 1 as "001".
        char code[8];
        std::snprintf(code, sizeof code, "%03d", level);
        get(server_->port(), "mscores_addscore.php?level=" + std::string(code) + "&nick=" + nick +
                                 "&timec=" + time + "&moves=" + std::to_string(moves) +
                                 "&art=" + (artifact ? "1" : "0") + "&aba=-1&abb=-1&mar=0");
    }
    // This device plays as `nick`, signed in on an earlier run.
    void device(const std::string& nick) {
        // This is the folder play() hands over as --data-dir, and it has to exist before the store
        // writes into it.
        std::filesystem::create_directories(dir_ / "data");
        PreferenceStore store((dir_ / "data" / "preferences.dat").string(), PreferenceStore::Options{true});
        store.setString("DefaultName", "Player100");
        store.setString("PlayerName", nick);
        // The preferences must be on disk before play() starts the game, which reads them from
        // there.
        store.flush();
    }
    // Runs one script through the game against this test's server. The data folder is the same for
    // each call within a test, so what one run saves is there for the next.
    Outcome play(const std::string& script, const std::string& extra = "",
                 const std::string& lang = "en_US") {
        // The counter gives each script its own file (play1.script, play2.script), so an earlier
        // one is not overwritten.
        const auto file = writeFile(dir_ / ("play" + std::to_string(++runs_) + ".script"), script);
        // LC_ALL is set empty because a non-empty value from the caller's environment would
        // override LANG and with it the language under test.
        return runMarble("--headless --data-dir " + (dir_ / "data").string() + " --script " + file.string() +
                             " --server " + server_->url() + " " + extra,
                         "LANG=" + lang + ".UTF-8 LC_ALL=");
    }

    std::filesystem::path dir_;
    std::unique_ptr<GameServer> server_;
    int runs_ = 0;
};

// The shared start of the scripts here: past the intro, through the title, to the scores. The last
// wait gives the board time to fill before the first expectation.
const std::string kToScores =
    "wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 1\nclick ScoresButton\nwait-scene Scores\nwait 1\n";

}  // namespace

TEST_F(BoardsFlow, FromTheTitleThroughBothBoardsAndBack) {
    for (const char* n : {"Alice", "Bob", "Carol"}) account(n);
    account("Marbler", 999);
    // Rich1 to Rich11 get 501000 to 511000. Rich11 leads, Rich2 with 502000 takes the tenth and
    // last row, and Marbler's 999 comes after eleven richer players, hence place 12.
    for (int i = 1; i <= 11; ++i) account("Rich" + std::to_string(i), 1000 * i + 500000);
    // Alice and Bob tie at 41.2 and share place 1 though their moves differ. Carol is then 2, not
    // 3, and Marbler 3.
    run("Alice", 1, "41.2", 5);
    run("Bob", 1, "41.2", 6);
    run("Carol", 1, "45", 7);
    run("Marbler", 1, "75.5", 9);
    // The only artifact run. It is expected on both of level 2's boards, while level 1's artifact
    // board stays empty.
    run("Bob", 2, "30", 3, true);
    device("Marbler");

    // Rows without a run show "-". The five Tabs count on level 42, where both arrows are visible:
    // previous, next, level list, switch, richest. After the richest board the scores open at
    // Track 001 again, not at 042.
    Outcome r = play(kToScores +
                     "expect-text infoText Track 001\n"
                     "expect-text hsPlayerPositions1 1.\nexpect-text hsPlayerNickname1 Alice\n"
                     "expect-text hsPlayerPositions2 1.\nexpect-text hsPlayerTime2 00:41.200\n"
                     "expect-text hsPlayerPositions3 2.\nexpect-text hsPlayerNickname3 Carol\n"
                     "expect-text hsPlayerPositions4 3.\nexpect-text hsPlayerTime4 01:15.500\n"
                     "expect-text hsPlayerNickname5 -\nexpect-text hsPlayerPositions10 -\n"
                     "expect-text hsPersonalPosition 3.\nexpect-text hsPersonalNickname Marbler\n"
                     "expect-text hsPersonalMoves 9\n"
                     // The arrow key and the arrow button page; level 2 has only Bob's run.
                     "key Right\nwait 1\nexpect-text infoText Track 002\n"
                     "expect-text hsPlayerNickname1 Bob\nexpect-text hsPersonalPosition -\n"
                     "expect-text hsPersonalNickname Marbler\n"
                     // The artifact board of level 2: Bob's artifact run.
                     "click ArtifactToggle\nwait 1\nexpect-text hsPlayerNickname1 Bob\n"
                     "click prevButton\nwait 1\nexpect-text infoText Track 001\n"
                     "expect-text hsPlayerNickname1 -\nexpect-text emptyNote No scores yet\n"
                     "click ArtifactToggle\nwait 1\nexpect-text hsPlayerNickname1 Alice\n"
                     // The quick selection, then Escape closes it.
                     "click QuickSelectionButton\nwait 0.3\nclick S42\nwait 1\n"
                     "expect-text infoText Track 042\nexpect-text hsPlayerNickname1 -\n"
                     "key Escape\nwait 0.3\nexpect-scene Scores\n"
                     // Tab to the richest button (arrows, levels, switch, richest) and Enter.
                     "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nwait-scene Richest\nwait 1\n"
                     "expect-text hsPlayerNickname1 Rich11\nexpect-text hsPlayerCash1 511.000\n"
                     "expect-text hsPlayerNickname10 Rich2\n"
                     "expect-text hsPersonalPosition 12.\nexpect-text hsPersonalCash 999\n"
                     "expect-text hsPersonalNickname Marbler\n"
                     "key Escape\nwait-scene Scores\nwait 1\nexpect-text infoText Track 001\n"
                     "click RichestButton\nwait-scene Richest\nclick BackButton\nwait-scene Scores\n"
                     "click BackButton\nwait-scene Title\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

// The keys on both boards: Tab walks the arrows, the level list, the switch,
// the richest players and Back (round at the ends), passing over an arrow
// hidden at the first level; a focused arrow hidden by its own press gives up
// the focus. Enter presses the button reached; Left and Right page, but not
// while the level list is open, when Tab passes over both hidden arrows. On
// the richest list Tab stays on its one button.
TEST_F(BoardsFlow, TheKeysWalkBothBoards) {
    account("Marbler");
    device("Marbler");
    // With the previous arrow hidden at level 1, the ring is next, level list, switch, richest,
    // Back, so Shift+Tab from next lands on Back. In the level list, Down and Right lead from S1
    // to S12: ten on, then one. Picking a level leaves the list open; Escape closes it and clears
    // the focus.
    Outcome r = play(
        kToScores +
        "expect-focus nothing\n"
        "key Tab\nexpect-focus nextButton\nkey Shift+Tab\nexpect-focus BackButton\n"
        "key Shift+Tab\nexpect-focus RichestButton\nkey Tab\nkey Tab\nexpect-focus nextButton\n"
        "key Enter\nwait 0.3\nexpect-text infoText Track 002\nexpect-focus nextButton\n"
        "key Shift+Tab\nexpect-focus prevButton\n"
        "key Enter\nwait 0.3\nexpect-text infoText Track 001\nexpect-focus nothing\n"
        "key Right\nwait 0.3\nexpect-text infoText Track 002\n"
        "key Left\nwait 0.3\nexpect-text infoText Track 001\n"
        "key Tab\nkey Tab\nkey Tab\nexpect-focus ArtifactToggle\n"
        "key Enter\nwait 0.3\nexpect-text boardTitle Artifact runs\n"
        "key Enter\nwait 0.3\nexpect-text boardTitle Best times\n"
        "key Shift+Tab\nexpect-focus QuickSelectionButton\nkey Enter\nwait 0.3\n"
        "key Right\nwait 0.3\nexpect-text infoText Track 001\n"
        "key Tab\nexpect-focus S1\nkey Down\nkey Right\nexpect-focus S12\n"
        "key Enter\nwait 0.3\nexpect-text infoText Track 012\n"
        "key Escape\nwait 0.3\nexpect-scene Scores\nexpect-focus nothing\n"
        "key Shift+Tab\nkey Shift+Tab\nexpect-focus RichestButton\nkey Enter\nwait-scene Richest\nwait 0.5\n"
        "expect-focus nothing\nkey Tab\nexpect-focus BackButton\nkey Tab\nexpect-focus BackButton\n"
        "key Enter\nwait-scene Scores\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(BoardsFlow, OnATouchScreenSwipesPageTheBoard) {
    account("Marbler");
    // Marbler's only run is on level 2, so the personal place changing from "-" to 1 shows that
    // the swipe loaded the other board as well as its title.
    run("Marbler", 2, "12.5", 4);
    device("Marbler");
    // A drag gives its start, its end and its seconds. Going 600 left pages forward and 600 right
    // pages back, even when 10 off level; 40 sideways is too short, and 400 vertically with 10
    // sideways is no swipe.
    Outcome r = play(kToScores +
                         "expect-text hsPersonalPosition -\n"
                         "drag 900 360 300 370 0.3\nwait 1\nexpect-text infoText Track 002\n"
                         "expect-text hsPersonalPosition 1.\nexpect-text hsPersonalTime 00:12.500\n"
                         // Short: a tap, nothing pages. Up: nothing pages.
                         "drag 640 360 600 360 0.2\nwait 0.5\nexpect-text infoText Track 002\n"
                         "drag 640 200 650 600 0.3\nwait 0.5\nexpect-text infoText Track 002\n"
                         "drag 300 360 900 350 0.3\nwait 1\nexpect-text infoText Track 001\n"
                         "click BackButton\nwait-scene Title\n",
                     "--touch");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(BoardsFlow, InGermanTheBoardsSpeakGerman) {
    // No runs are added, so the board is empty and has to show its note, one of the texts checked.
    account("Marbler");
    device("Marbler");
    Outcome r =
        play(kToScores +
                 "expect-text RichestButton Reichste Spieler\nexpect-text BackButton Zurück\n"
                 "expect-text emptyNote Noch keine Ergebnisse\n"
                 "click RichestButton\nwait-scene Richest\nexpect-text RichestTitle Reichste Spieler\n",
             "", "de_DE");
    EXPECT_EQ(r.status, 0) << r.output;
}

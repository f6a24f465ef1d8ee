// The leaderboard and richest-players screens, built as the game builds them,
// headless, against a real marble-server on loopback seeded with boards of
// known content: what each row, icon and emblem shows, the player's own row,
// paging, the quick selection, the board switch and a server that stops.
#include <gtest/gtest.h>

#include "OnlineFixture.h"
#include "ProgressFixture.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "online/RichiestCamera.h"
#include "online/ScoresCamera.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"

using namespace online_test;

namespace {

// Drives both screens through the real client, server and scene code. A test seeds the server with
// raw requests through account() and run(), names the device's player with signIn(), and then
// open() loads the scene and waits for its requests; the widgets are read back as plain strings.
// Seeding comes before open(), because a screen asks for its board as it loads. The player's name,
// the preference store and the input state are process-wide, so signIn() writes them and
// TearDown() clears up before the engine goes down. Tests that go on to another scene fetch the
// camera again.
struct BoardRun {
    const char* nick;
    int level;
    double time;
    int moves;
    bool artifact = false;
    // -1 stands for no ability and shows no icon. The marble has no such value here: a run that
    // names none is sent with marble 0.
    int abilityA = -1, abilityB = -1, marble = 0;
};

class BoardScreens : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone. Without this check the
        // rest would go on with an engine that was never initialised.
        if (IsSkipped()) return;
        bootSynthetic();
        Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
        PieceTemplates::registerAll();
        TavoLevels::loadAll();
        // The paging test depends on this size: its swipes start at x = 640, the middle, and the
        // swipe threshold it expects is worked out from the height of 720.
        Screen::setSize(1280, 720);
        SceneManager::registerScene("Scores", buildScoresScene);
        SceneManager::registerScene("Richest", buildRichestScene);
        // A one-object scene is enough to see that a screen left for the title, without building
        // the real one.
        SceneManager::registerScene("Title", [](Scene& s) { s.createObject("TitleStandIn"); });
    }
    void TearDown() override {
        // The flag outlives a test, so it is cleared here too, in case a test ends between
        // switching it on and off.
        InputFeed::setTouchDevice(false);
        resetProgress();
        OnlineTest::TearDown();
    }

    // Cash and emblem need a second request, sent when one of them is given: account("Alice", 0,
    // 7) writes a record with cash 0 and emblem 7, account("Bob") leaves the record as the server
    // made it. A failed ASSERT leaves this helper, not the calling test.
    void account(const std::string& nick, long long cash = 0, int emblem = -1) {
        ASSERT_EQ(raw()
                      .get("mscores_addplayer.php",
                           {{"nick", nick}, {"pass", "password1"}, {"email", "x@example.org"}})
                      .body,
                  "OK");
        if (cash != 0 || emblem >= 0) record(nick, cash, emblem);
    }
    // Writes the whole extended record in one request, so every field has to be there; all but the
    // cash and the emblem get zeros or -1. The strings of zeros have fixed lengths. The nick is
    // added to a failure message because many accounts are made in loops.
    void record(const std::string& nick, long long cash, int emblem) {
        ASSERT_EQ(raw()
                      .get("mscores_updateaccountdataextended.php", {{"nick", nick},
                                                                     {"cash", std::to_string(cash)},
                                                                     {"se", std::to_string(emblem)},
                                                                     {"seaa", "-1"},
                                                                     {"seab", "-1"},
                                                                     {"ems", std::string(120, '0')},
                                                                     {"les", std::string(100, '0')},
                                                                     {"gls", std::string(100, '0')},
                                                                     {"noa", "0"},
                                                                     {"mas", std::string(20, '0')},
                                                                     {"abs", std::string(9, '0')},
                                                                     {"thr", "0"},
                                                                     {"dth", "0"},
                                                                     {"ahi", "0"},
                                                                     {"ast", std::string(60, '0')},
                                                                     {"semr", "0"}})
                      .body,
                  "OK")
            << nick;
    }
    // Sends the time as text with three decimals, 41.2 as "41.200". The HTTP status is checked
    // here and the body is not; whether the run was stored shows in the rows the screen draws.
    void run(const BoardRun& r) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", r.time);
        ASSERT_EQ(raw()
                      .get("mscores_addscore.php", {{"level", Protocol::levelCode(r.level)},
                                                    {"nick", std::string(r.nick)},
                                                    {"timec", time},
                                                    {"moves", std::to_string(r.moves)},
                                                    {"art", r.artifact ? "1" : "0"},
                                                    {"aba", std::to_string(r.abilityA)},
                                                    {"abb", std::to_string(r.abilityB)},
                                                    {"mar", std::to_string(r.marble)}})
                      .status,
                  200);
    }
    // The player of this device, as the title leaves it.
    void signIn(const std::string& nick) {
        // Sets the device's side alone and sends nothing, so a name without an account, such as
        // "Nobody", can be signed in as well.
        GameGlobals::playerName = nick;
        GameGlobals::loggedIn = true;
        PreferenceStore::shared().setString("PlayerName", nick);
    }

    // The frame of length 0 lets the scene load and start without moving the clock, then settle()
    // waits for its replies. The component belongs to the scene: after the next open() the old
    // pointer must not be used. It is null when the scene has no such component, hence the
    // ASSERT_NE after the first open() of a test.
    template <class C>
    C* open(const std::string& scene) {
        SceneManager::loadScene(scene);
        Engine::runFrame(0);
        settle();
        return SceneManager::activeScene().findObjectOfType<C>();
    }
    // Frames until every request of the screen has been answered.
    void settle() {
        // One wait is not enough, since handling a reply can start another request, as the emblems
        // of names on a board just received. Each round waits until nothing is in transfer and
        // then runs a frame in which follow-ups can start. With nothing in transfer the whole call
        // costs six frames, a tenth of a second.
        for (int i = 0; i < 6; ++i) {
            runUntil([] { return Http::client().activeTransfers() == 0; });
            Engine::runFrame(1.0 / 60);
        }
    }
    static std::string text(const ObjectRef<Text>& t) { return t ? t->text() : "<none>"; }
    // Gives the texture's name for a picture the player can see. Unset, disabled and fully
    // transparent images all give "", and an image that is visible but has no texture is told
    // apart from them.
    static std::string picture(const ObjectRef<Image>& img) {
        if (!img || !img->enabled() || img->color().a == 0) return "";
        return img->texture() ? img->texture()->name() : "<no texture>";
    }
    // Every row as "position name time moves".
    static std::vector<std::string> rows(const ScoresCamera& c) {
        std::vector<std::string> out;
        // Takes all kRows rows however short the board is, so a comparison covers the placeholders
        // too. The dot in "1. Alice" is part of the position's own text.
        for (int i = 0; i < ScoresCamera::kRows; ++i)
            out.push_back(text(c.hsPlayerPositions[i]) + " " + text(c.hsPlayerNickname[i]) + " " +
                          text(c.hsPlayerTime[i]) + " " + text(c.hsPlayerMoves[i]));
        return out;
    }
    // Uses the format of rows(), so the player's own row can be compared with a row of the list.
    // Without a run it reads "- Marbler - -": the name stays.
    static std::string own(const ScoresCamera& c) {
        return text(c.hsPersonalPosition) + " " + text(c.hsPersonalNickname) + " " + text(c.hsPersonalTime) +
               " " + text(c.hsPersonalMoves);
    }
    // The argument is the number of real rows above: dashes(6) gives the placeholders from the
    // seventh row to the last, dashes(0) a wholly empty board.
    static std::vector<std::string> dashes(size_t from) {
        std::vector<std::string> v;
        for (size_t i = from; i < ScoresCamera::kRows; ++i) v.push_back("- - - -");
        return v;
    }
    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

}  // namespace

TEST_P(BoardScreens, TiesShareAPositionAndShortListsEndInPlaceholders) {
    for (const char* n : {"Bob", "Carol", "Dave", "Eve", "Marbler"}) account(n);
    account("Alice", 0, 7);
    // Alice's run carries both abilities and a marble, Carol's lacks the second ability and
    // Marbler's the first, so given and missing icons are checked in both columns.
    run({"Alice", 1, 41.2, 5, false, 1, 2, 3});
    run({"Bob", 1, 41.2, 6});
    run({"Carol", 1, 45.0, 7, false, 4, -1, 11});
    run({"Marbler", 1, 50.0, 9, false, -1, 8, 19});
    run({"Dave", 1, 75.5, 12});
    run({"Eve", 1, 3725, 30});
    signIn("Marbler");

    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(text(c->infoText), "Track 001");
    // Positions count different times, not runs: Alice and Bob share 1 and Carol follows with 2,
    // not 3. Minutes start again at the hour: 3725 s is 1 h 2 min 5 s and reads 02:05.000.
    EXPECT_EQ(rows(*c), join({"1. Alice 00:41.200 5", "1. Bob 00:41.200 6", "2. Carol 00:45.000 7",
                              "3. Marbler 00:50.000 9", "4. Dave 01:15.500 12", "5. Eve 02:05.000 30"},
                             dashes(6)));
    // The own row is the list's row: same position, same run.
    EXPECT_EQ(own(*c), "3. Marbler 00:50.000 9");
    // Two separate lines: netError tells of a failed request, emptyNote of a board that was
    // received and has no runs.
    EXPECT_EQ(text(c->netError), "");
    EXPECT_EQ(text(c->emptyNote), "");

    // Icons: a picture for each index given, nothing for -1 or on a placeholder row.
    EXPECT_EQ(picture(c->hsPlayerMarble[0]), "MarbleScreenshots/Marble03");
    // The index becomes a two-digit number in the picture's name, so ability 1 is Ability01 and
    // marble 3 is Marble03.
    EXPECT_EQ(picture(c->hsPlayerAbilityA[0]), "Abilities/Ability01");
    EXPECT_EQ(picture(c->hsPlayerAbilityB[0]), "Abilities/Ability02");
    EXPECT_EQ(picture(c->hsPlayerAbilityB[2]), "");
    EXPECT_EQ(picture(c->hsPlayerMarble[2]), "MarbleScreenshots/Marble11");
    // Six runs fill rows 0 to 5, so index 6 is the first placeholder; all four picture columns
    // must be blank there.
    for (const auto* col :
         {&c->hsPlayerMarble, &c->hsPlayerAbilityA, &c->hsPlayerAbilityB, &c->hsPlayerEmblem}) {
        EXPECT_EQ(picture((*col)[6]), "") << "a placeholder row";
    }
    // Emblems as the server has them: Alice wears 7, Bob none.
    EXPECT_EQ(picture(c->hsPlayerEmblem[0]), "Emblems/Emblem-007");
    EXPECT_EQ(picture(c->hsPlayerEmblem[1]), "");
    // picture() also gives "" for a transparent image, so this asks for the stronger state: the
    // image itself is switched off.
    EXPECT_FALSE(c->hsPlayerEmblem[1]->enabled());
    EXPECT_EQ(picture(c->hsPersonalAbilityBImage), "Abilities/Ability08");
    EXPECT_EQ(picture(c->hsPersonalAbilityAImage), "");
    EXPECT_EQ(picture(c->hsPersonalMarbleImage), "MarbleScreenshots/Marble19");

    // Each name's emblem is asked once a visit: paging back asks for none again.
    c->nextLevel();
    settle();
    Log::clearLines();
    // Read while level 2, which has no runs, is shown: the emblem must outlive the rows it was
    // fetched for. Back on level 1 the value has to be the same and Alice's picture has to be
    // drawn again.
    const auto before = c->knownEmblem("Alice");
    c->prevLevel();
    settle();
    EXPECT_EQ(c->knownEmblem("Alice"), before);
    EXPECT_EQ(picture(c->hsPlayerEmblem[0]), "Emblems/Emblem-007");

    // Bob ties Alice: one run ahead of his by the server's count, yet the same
    // position as hers on the board, and his own row says so too.
    signIn("Bob");
    // The scene is loaded anew for the other player, so the earlier camera is gone and c has to be
    // replaced.
    c = open<ScoresCamera>("Scores");
    EXPECT_EQ(rows(*c)[1], "1. Bob 00:41.200 6");
    EXPECT_EQ(own(*c), "1. Bob 00:41.200 6");
}

TEST_P(BoardScreens, ThePlayerOffTheBoardAndBeyondTheFirstTen) {
    account("Marbler");
    account("Alice");
    run({"Alice", 2, 30, 4});
    // Level 3: twelve players ahead of the player, one tie among them.
    for (int i = 1; i <= 12; ++i) {
        const std::string n = "Runner" + std::to_string(i);
        account(n);
        // BoardRun keeps a bare pointer, so n must live until run() returns. Runner i takes 20 + i
        // seconds except Runner2, who takes 21 like Runner1: the times are 21, 21, 23, 24 and so
        // on up to 32.
        run({n.c_str(), 3, 20.0 + (i == 2 ? 1 : i), i});
    }
    run({"Marbler", 3, 99.5, 40});
    signIn("Marbler");

    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    // Level 1: nobody at all.
    EXPECT_EQ(rows(*c), dashes(0));
    // On an empty board the player's name is still shown; the dashes stand for the missing run.
    EXPECT_EQ(own(*c), "- Marbler - -");
    EXPECT_NE(text(c->emptyNote), "");
    EXPECT_FALSE(c->prevButton->activeSelf());
    EXPECT_TRUE(c->nextButton->activeSelf());

    c->nextLevel();
    settle();
    EXPECT_EQ(text(c->infoText), "Track 002");
    // Here the board has a run and the player has none, so the own row is blank beside a list that
    // is not, and its marble picture is hidden as well.
    EXPECT_EQ(rows(*c), join({"1. Alice 00:30.000 4"}, dashes(1)));
    EXPECT_EQ(own(*c), "- Marbler - -");
    EXPECT_EQ(picture(c->hsPersonalMarbleImage), "");
    EXPECT_TRUE(c->prevButton->activeSelf());

    c->nextLevel();
    settle();
    const auto r = rows(*c);
    EXPECT_EQ(r[0], "1. Runner1 00:21.000 1");
    EXPECT_EQ(r[1], "1. Runner2 00:21.000 2");
    EXPECT_EQ(r[2], "2. Runner3 00:23.000 3");
    // The tenth row has position 9, because the tie on top used one position for two runs.
    EXPECT_EQ(r[9], "9. Runner10 00:30.000 10");
    // Twelve runs ahead of the player's: the server's position, plus one.
    EXPECT_EQ(own(*c), "13. Marbler 01:39.500 40");
    // The camera's own field holds the text with its dot, not a number. By the list's way of
    // counting ties the player would be 12th; outside the list the position counts runs, 12 + 1.
    EXPECT_EQ(c->playerHighScoresPosition, "13.");

    // Paged past before the replies came: only the last level's board is shown.
    c->selectLevel(1);
    c->nextLevel();
    c->nextLevel();
    // No frame runs between the three calls, so replies for levels 1 and 2 can come in no earlier
    // than here, with level 3 already selected. Neither may replace its title, list or own row.
    settle();
    EXPECT_EQ(text(c->infoText), "Track 003");
    EXPECT_EQ(rows(*c)[0], "1. Runner1 00:21.000 1");
    EXPECT_EQ(own(*c), "13. Marbler 01:39.500 40");
}

TEST_P(BoardScreens, TheArtifactBoardHasItsOwnRunsAndCanBeEmpty) {
    account("Marbler");
    account("Alice");
    run({"Alice", 1, 40, 5});
    // A run made with the artifact counts on both boards: second on the general one behind Alice's
    // 40 s, first on the artifact one, where she has none.
    run({"Marbler", 1, 42, 6, true});
    run({"Alice", 4, 40, 5});
    signIn("Marbler");
    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rows(*c), join({"1. Alice 00:40.000 5", "2. Marbler 00:42.000 6"}, dashes(2)));
    // The toggle's opacity tells which board is shown: 0.2 for the general one, 1.0 for the
    // artifact one.
    EXPECT_FLOAT_EQ(c->artifactToggle->color().a, 0.2f);

    c->doToggleArtifact();
    settle();
    EXPECT_TRUE(c->artifactScores);
    EXPECT_FLOAT_EQ(c->artifactToggle->color().a, 1.0f);
    EXPECT_EQ(rows(*c), join({"1. Marbler 00:42.000 6"}, dashes(1)));
    // The position is counted within the board shown, so the same run moves from 2 to 1.
    EXPECT_EQ(own(*c), "1. Marbler 00:42.000 6");

    // Level 4 has runs, none with the artifact: an empty board, said so.
    c->selectLevel(4);
    settle();
    EXPECT_EQ(rows(*c), dashes(0));
    EXPECT_EQ(own(*c), "- Marbler - -");
    EXPECT_NE(text(c->emptyNote), "");
    // The switch stayed on across the change of level, so this returns level 4 to its general
    // board, and the note has to go once a run is there.
    c->doToggleArtifact();
    settle();
    EXPECT_EQ(rows(*c), join({"1. Alice 00:40.000 5"}, dashes(1)));
    EXPECT_EQ(text(c->emptyNote), "");
}

TEST_P(BoardScreens, AStoppedServerKeepsTheListAndSaysSo) {
    account("Marbler");
    run({"Marbler", 1, 42, 6});
    signIn("Marbler");
    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rows(*c)[0], "1. Marbler 00:42.000 6");

    // The database and port_ outlive the server, so the same boards can be served again at the
    // same address further down.
    stopServer();
    c->nextLevel();
    settle();
    EXPECT_EQ(text(c->netError), "Internet connection unavailable!");
    // The selection and its title move on at once and do not wait for a reply; the error line is
    // what tells the player that the list below them is not new.
    EXPECT_EQ(text(c->infoText), "Track 002");
    // The list stays as it was (level 1's); the own row shows the missing entry.
    EXPECT_EQ(rows(*c)[0], "1. Marbler 00:42.000 6");
    EXPECT_EQ(own(*c), "- Marbler - -");

    // A freshly built screen has no earlier list to keep, so a failed request leaves placeholders.
    // The name is there all the same, since it comes from the device and not from a reply.
    RichiestCamera* r = open<RichiestCamera>("Richest");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->netError), "Internet connection unavailable!");
    EXPECT_EQ(text(r->hsPlayerNickname[0]), "-");
    EXPECT_EQ(text(r->hsPersonalPosition), "-");
    EXPECT_EQ(text(r->hsPersonalNickname), "Marbler");

    // Back with the server: the next request empties the line again.
    startServer(port_);
    // The Scores scene from before was replaced by the Richest one, so c is fetched again.
    c = open<ScoresCamera>("Scores");
    EXPECT_EQ(text(c->netError), "");
    EXPECT_EQ(rows(*c)[0], "1. Marbler 00:42.000 6");
}

TEST_P(BoardScreens, TheRichestListAndThePlayerBelowIt) {
    // In falling order, so that Rich1 to Rich10 are expected in rows 0 to 9. Rich7 and Rich8 are
    // equal at 1000 and keep their order; Rich11 and Rich12 do not fit on the list but still count
    // as ahead of the player.
    const long long balances[] = {1234567, 1000000, 999999, 131500, 20000, 5000,
                                  1000,    1000,    999,    500,    400,   300};
    for (int i = 0; i < 12; ++i) account("Rich" + std::to_string(i + 1), balances[i]);
    account("Marbler", 250);
    signIn("Marbler");
    RichiestCamera* r = open<RichiestCamera>("Richest");
    ASSERT_NE(r, nullptr);
    // Thousands are grouped with dots: 1234567 reads "1.234.567", and 999 has no dot.
    const char* want[] = {"1.234.567", "1.000.000", "999.999", "131.500", "20.000",
                          "5.000",     "1.000",     "1.000",   "999",     "500"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(text(r->hsPlayerNickname[i]), "Rich" + std::to_string(i + 1));
        EXPECT_EQ(text(r->hsPlayerCash[i]), want[i]);
    }
    // Twelve accounts are richer than the player's 250, so the position is 12 + 1 although the
    // list ends at ten.
    EXPECT_EQ(text(r->hsPersonalPosition), "13.");
    EXPECT_EQ(text(r->hsPersonalNickname), "Marbler");
    EXPECT_EQ(text(r->hsPersonalCash), "250");
    EXPECT_EQ(text(r->netError), "");

    // Back leads to the leaderboards.
    r->doBack();
    Engine::runFrame(0);
    EXPECT_EQ(SceneManager::activeScene().name(), "Scores");
}

TEST_P(BoardScreens, AShortRichestListAndAPlayerNotOnIt) {
    account("Rich1", 5000);
    account("Rich2", 4000);
    // No account of this name exists on the server. Position and cash stay dashes, while the name,
    // known on the device, is shown.
    signIn("Nobody");
    RichiestCamera* r = open<RichiestCamera>("Richest");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->hsPlayerNickname[0]), "Rich1");
    EXPECT_EQ(text(r->hsPlayerCash[1]), "4.000");
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(text(r->hsPlayerNickname[i]), "-");
        EXPECT_EQ(text(r->hsPlayerCash[i]), "-");
    }
    EXPECT_EQ(text(r->hsPersonalPosition), "-");
    EXPECT_EQ(text(r->hsPersonalCash), "-");
    EXPECT_EQ(text(r->hsPersonalNickname), "Nobody");
}

TEST_P(BoardScreens, PagingHoldsSwipesAndTheQuickSelection) {
    account("Marbler");
    signIn("Marbler");
    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    // 15 percent of the screen's height: 108 pixels. The swipes below are chosen on both sides of
    // it.
    EXPECT_EQ(c->dragDistance, 720 * 15 / 100);

    // Held: a step at once, then after 0.7 s, 0.65 s, 0.6 s ...
    InputFeed::mouseButton(0, true);
    // Called with the button already down, as when an arrow on the screen is pressed; the button
    // staying down is what makes the step repeat.
    c->nextLevel();
    EXPECT_EQ(c->levelSelected, 2);
    std::vector<double> steps;
    int level = c->levelSelected;
    const double t0 = Time::time();
    // Time moves by 0.01 s a frame. The four steps are due 0.7, 1.35, 1.95 and 2.5 s after the
    // start, well within the 4 s the loop allows, and the tolerance of 0.02 is two frames.
    for (int f = 0; f < 400 && steps.size() < 4; ++f) {
        Engine::runFrame(0.01);
        if (c->levelSelected != level) {
            level = c->levelSelected;
            steps.push_back(Time::time() - t0);
        }
    }
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_NEAR(steps[0], 0.7, 0.02);
    EXPECT_NEAR(steps[1] - steps[0], 0.65, 0.02);
    EXPECT_NEAR(steps[2] - steps[1], 0.6, 0.02);
    EXPECT_NEAR(steps[3] - steps[2], 0.55, 0.02);
    // Released: it stops.
    InputFeed::mouseButton(0, false);
    const int stopped = c->levelSelected;
    // One second, longer than even the first delay of 0.7 s, so a repeat still running would show.
    Engine::runFrames(100, 0.01);
    EXPECT_EQ(c->levelSelected, stopped);

    // The arrow key held pages the same way; a held pointer does not carry a
    // key's repeat, and released it stops.
    InputFeed::key(Key::Right, true);
    Engine::runFrame(0.01);
    EXPECT_EQ(c->levelSelected, stopped + 1);
    // 0.75 s is past the first delay of 0.7 s but short of the second step at 1.35 s, so exactly
    // one more step is due.
    Engine::runFrames(75, 0.01);
    EXPECT_EQ(c->levelSelected, stopped + 2);
    InputFeed::key(Key::Right, false);
    InputFeed::mouseButton(0, true);
    Engine::runFrames(100, 0.01);
    InputFeed::mouseButton(0, false);
    EXPECT_EQ(c->levelSelected, stopped + 2);

    // The ends: nothing past 100 or before 1, and the arrow there is hidden.
    c->selectLevel(100);
    c->nextLevel();
    EXPECT_EQ(c->levelSelected, 100);
    EXPECT_FALSE(c->nextButton->activeSelf());
    EXPECT_EQ(text(c->infoText), "Track 100");
    c->selectLevel(1);
    c->prevLevel();
    EXPECT_EQ(c->levelSelected, 1);
    EXPECT_FALSE(c->prevButton->activeSelf());

    // A swipe to the left pages on, to the right back; a short one is a tap.
    InputFeed::setTouchDevice(true);
    // Gives each phase a frame of its own, so that the screen sees the touch begin, move and end
    // one after the other. dx is the whole way in pixels, negative to the left; the two extra
    // frames leave no touch behind for the next swipe.
    const auto swipe = [&](float dx) {
        InputFeed::touch(0, TouchPhase::Began, Vec2(640, 300));
        Engine::runFrame(0.01);
        InputFeed::touch(0, TouchPhase::Moved, Vec2(640 + dx / 2, 300));
        Engine::runFrame(0.01);
        InputFeed::touch(0, TouchPhase::Ended, Vec2(640 + dx, 300));
        Engine::runFrame(0.01);
        Engine::runFrames(2, 0.01);
    };
    swipe(-300);
    EXPECT_EQ(c->levelSelected, 2);
    // 60 pixels are below the threshold of 108, so the level stays.
    swipe(-60);
    EXPECT_EQ(c->levelSelected, 2);
    swipe(300);
    EXPECT_EQ(c->levelSelected, 1);
    InputFeed::setTouchDevice(false);

    // The quick selection: S42 shows level 42; the panel stays open.
    c->doOnOffList();
    Engine::runFrame(0.01);
    // On level 1 the next arrow would be visible, so its absence shows that the open panel hides
    // it.
    EXPECT_FALSE(c->nextButton->activeSelf());
    GameObject* s42 = SceneManager::activeScene().find("S42");
    ASSERT_NE(s42, nullptr);
    const Rect r = s42->getComponent<RectTransform>()->screenRect();
    const Vec2 at(r.x + r.width / 2, r.y + r.height / 2);
    // A click needs the pointer in place first, then the press and the release in frames of their
    // own.
    InputFeed::mouseMove(at);
    InputFeed::mouseButton(0, true);
    Engine::runFrame(0.01);
    InputFeed::mouseButton(0, false);
    Engine::runFrame(0.01);
    EXPECT_EQ(c->levelSelected, 42);
    EXPECT_EQ(text(c->infoText), "Track 042");
    EXPECT_TRUE(c->quickSelectionOn);
    // The keys walk the grid while it is open, from the level clicked: the
    // arrows move on its rows and columns, Enter shows the level.
    const auto tap = [](int k) {
        // Down for one frame of 0.01 s, far less than the 0.7 s before a held key repeats, so a
        // tap counts as a single press.
        InputFeed::key(k, true);
        Engine::runFrame(0.01);
        InputFeed::key(k, false);
        Engine::runFrame(0.01);
    };
    const auto focused = [] {
        GameObject* o = EventSystem::current()->currentSelectedGameObject();
        return o ? o->name() : std::string("nothing");
    };
    EXPECT_EQ(focused(), "S42");
    // The grid has ten levels to a row: down from 42 is 52, and right of that 53.
    tap(Key::Down);
    tap(Key::Right);
    EXPECT_EQ(focused(), "S53");
    EXPECT_EQ(c->levelSelected, 42);  // the arrows move the focus, not the board
    tap(Key::Return);
    EXPECT_EQ(c->levelSelected, 53);
    EXPECT_EQ(text(c->infoText), "Track 053");
    // Escape closes the panel first, then leaves for the title.
    InputFeed::key(Key::Escape, true);
    Engine::runFrame(0.01);
    InputFeed::key(Key::Escape, false);
    Engine::runFrame(0.01);
    EXPECT_FALSE(c->quickSelectionOn);
    EXPECT_TRUE(c->nextButton->activeSelf());
    // A second, separate press: the key was released in between, so one held Escape cannot stand
    // for both steps.
    InputFeed::key(Key::Escape, true);
    Engine::runFrame(0.01);
    InputFeed::key(Key::Escape, false);
    Engine::runFrame(0.01);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
}

TEST_P(BoardScreens, ThePreviewIsTheLevelShown) {
    account("Marbler");
    signIn("Marbler");
    ScoresCamera* c = open<ScoresCamera>("Scores");
    ASSERT_NE(c, nullptr);
    // Counts what the preview put at the scene's root by leaving out the camera and what is tagged
    // "Static". Destroyed objects are left out because those of the level before may still be
    // listed after a rebuild.
    const auto pieces = [] {
        int n = 0;
        for (GameObject* o : SceneManager::activeScene().rootObjects())
            if (o->tag() != "Static" && o->name() != "Main Camera" && !o->isDestroyed()) ++n;
        return n;
    };
    Engine::runFrame(0.01);
    EXPECT_GT(pieces(), 3);
    EXPECT_NE(SceneManager::activeScene().find("Start"), nullptr);
    // Kept as a value, not as the object, because the next level replaces the object.
    const Vec3 firstCenter = SceneManager::activeScene().find("Center")->position();
    // Another level: its own pieces, framed anew.
    c->selectLevel(7);
    Engine::runFrame(0.01);
    EXPECT_GT(pieces(), 3);
    EXPECT_NE(SceneManager::activeScene().find("Center")->position(), firstCenter);
    EXPECT_GT(c->distanceFromTarget, 0);

    // The board itself survives every rebuild.
    EXPECT_NE(SceneManager::activeScene().find("hsPlayerNickname1"), nullptr);
    EXPECT_NE(SceneManager::activeScene().find("Center"), nullptr);
}

TEST_P(BoardScreens, StartedWithoutTheBootBothScreensLeave) {
    // Cleared after SetUp has prepared everything, so this flag alone makes the difference. The
    // two screens leave for different scenes: the richest list for the title, the leaderboard for
    // the intro.
    TavoLocalize::initialized = false;
    SceneManager::registerScene("Intro", [](Scene& s) { s.createObject("IntroStandIn"); });
    SceneManager::loadScene("Richest");
    Engine::runFrames(3, 0.01);
    EXPECT_EQ(SceneManager::activeScene().name(), "Title");
    SceneManager::loadScene("Scores");
    Engine::runFrames(3, 0.01);
    EXPECT_EQ(SceneManager::activeScene().name(), "Intro");
}

// Each test runs once per database; the PostgreSQL half is skipped where none is configured.
INSTANTIATE_TEST_SUITE_P(Backends, BoardScreens, testing::Values(Backend::sqlite, Backend::postgres),
                         marble::server::test::backendName);

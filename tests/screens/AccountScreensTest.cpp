// The boot, the title and the account screens played by scripts, headless,
// against the game's built-in server and against a real marble-server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <ctime>

#include "GameServer.h"
#include "MarbleRun.h"
#include "platform/services/PreferenceStore.h"

using namespace marbletest;

namespace {

// From the boot scene to a title whose first-run note has been read.
const std::string kFirstRunToTitle =
    "wait-scene Intro\n"
    "tap 20 20\n"
    "wait-scene Title\n"
    "wait 1\n"
    "click StartupOK\n";

// Empties the field and types the text ("" leaves it empty).
std::string fill(const std::string& field, const std::string& text) {
    std::string s = "click " + field + "\nkey End\n";
    for (int i = 0; i < 30; ++i) s += "key Backspace\n";
    if (!text.empty()) s += "type " + text + "\n";
    return s;
}

// Signed in with a temporary account, then logged out: the way to the creation screen.
const std::string kToCreation = kFirstRunToTitle +
                                "click AccountButton\nwait-scene AccountEditing\n"
                                "click LogoutButton\nwait-scene Title\n"
                                "expect-text nickNameText No account yet: create one or log in!\n"
                                "click TracksButton\nwait-scene AccountCreation\n";

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

class AccountScreens : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshDir("screens"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Plays a script headless with the data folder `data`; `server` empty: the built-in one.
    Outcome play(const std::string& script, const std::string& data = "data", const std::string& server = "",
                 const std::string& extra = "") {
        const auto file = writeFile(dir_ / ("play" + std::to_string(++runs_) + ".script"), script);
        std::string args =
            "--headless --data-dir " + (dir_ / data).string() + " --script " + file.string() + " " + extra;
        if (!server.empty()) args += " --server " + server;
        return runMarble(args, "LANG=en_US.UTF-8 LC_ALL=");
    }
    std::string pref(const std::string& data, const std::string& key) {
        PreferenceStore store((dir_ / data / "preferences.dat").string(), PreferenceStore::Options{true});
        return store.hasKey(key) ? store.getString(key) : "<none>";
    }

    std::filesystem::path dir_;
    int runs_ = 0;
};

}  // namespace

TEST_F(AccountScreens, FirstRunMakesOneTemporaryAccountAndLaterRunsUseIt) {
    Outcome first = play(kFirstRunToTitle +
                         "click AccountButton\nwait-scene AccountEditing\nwait 1\n"
                         "expect-text walletField 0\nkey Escape\nwait-scene Title\n");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string nick = pref("data", "DefaultName");
    EXPECT_NE(nick, "<none>");
    EXPECT_EQ(pref("data", "PlayerName"), nick);

    Outcome later =
        play("wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 1\nexpect-text nickNameText Hello " + nick +
             "!\nclick AccountButton\nwait-scene AccountEditing\nwait 1\nexpect-text nickNameField " + nick +
             "\n");
    EXPECT_EQ(later.status, 0) << later.output;
    EXPECT_EQ(pref("data", "DefaultName"), nick);
    EXPECT_EQ(pref("data", "PlayerName"), nick);
    // No note about a new account on a later run.
    Outcome note = play("wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 1\nclick StartupOK\n");
    EXPECT_EQ(note.status, 1);
    EXPECT_NE(note.output.find("\"StartupOK\" hidden"), std::string::npos) << note.output;
}

TEST_F(AccountScreens, WithoutTheServerTheTitleSaysSoAndItsButtonsWait) {
    const std::string dead = "http://127.0.0.1:" + std::to_string(freeLoopbackPort());
    Outcome r = play(
        "wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 2\n"
        "expect-text nickNameText No internet connection!\n"
        "click TracksButton\nwait 0.5\nexpect-scene Title\n"
        "click AccountButton\nwait 0.5\nexpect-scene Title\n"
        "click PlayButton\nwait 1\nexpect-scene Title\n"
        "expect-text nickNameText No internet connection!\n",
        "data", dead);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(pref("data", "DefaultName"), "<none>");
    EXPECT_EQ(pref("data", "PlayerName"), "<none>");
}

TEST_F(AccountScreens, EscapeOnTheTitleAsksBeforeQuitting) {
    Outcome stay = play(kFirstRunToTitle +
                        "key Escape\nwait 0.2\nexpect-text QuitTitle Quit the game?\n"
                        "key Escape\nwait 0.2\nexpect-scene Title\nclick PlayButton\n");
    // Play opens the first track, which a later part of the game builds: the title stays.
    EXPECT_EQ(stay.status, 0) << stay.output;
    Outcome quit = play(kFirstRunToTitle + "key Escape\nwait 0.2\nclick QuitOK\nwait 5\n", "other");
    EXPECT_EQ(quit.status, 1);
    EXPECT_NE(quit.output.find("found it ended"), std::string::npos) << quit.output;
}

TEST_F(AccountScreens, CreationChecksEveryFieldInOrder) {
    struct Case {
        const char *nick, *pass, *email, *message;
    };
    const Case cases[] = {
        {"ab", "password1", "me@example.org", "Nickname must be at least 3 characters long"},
        {"abcdefghijklmnopqrst", "password1", "me@example.org",
         "Nickname must be less than 20 characters long"},
        {"al,ice", "password1", "me@example.org", "A nickname cannot contain a comma, a dash or a bullet"},
        {"al-ice", "password1", "me@example.org", "A nickname cannot contain a comma, a dash or a bullet"},
        {"alice", "passwor", "me@example.org", "Password must be at least 8 characters long"},
        {"alice", "password1", "me.example.org", "This email appears to be invalid, missing @"},
        {"alice", "password1", "me@exampleorg", "This email appears to be invalid, missing ."},
        {"alice", "password1", "a@b.c", "This email appears to be invalid"},
        // The last failing check is the one shown.
        {"ab", "password1", "meexample", "This email appears to be invalid, missing ."},
    };
    std::string script = kToCreation;
    for (const Case& c : cases) {
        script += fill("nickNameField", c.nick) + fill("passwordField", c.pass) + fill("emailField", c.email);
        script += "click OKButton\nwait 0.3\nexpect-scene AccountCreation\nexpect-text infoText " +
                  std::string(c.message) + "\n";
    }
    // The field of the last failing check has the keyboard.
    script += "type Z\nexpect-text emailField meexampleZ\n";
    Outcome r = play(script);
    EXPECT_EQ(r.status, 0) << r.output;
}

// Against a real marble-server: creation, a taken nickname, login accepted and
// refused, the password change replies, migration and logout.
TEST_F(AccountScreens, AccountFlowAgainstARealServer) {
    GameServer server(dir_ / "server");
    ASSERT_GT(server.port(), 0);
    const std::string url = server.url();
    ASSERT_EQ(server.admin("set-message --lang 0 --text 'Welcome to the tracks!'"), 0);

    Outcome created =
        play(kToCreation + fill("nickNameField", "Marbler") + fill("passwordField", "password1") +
                 fill("emailField", "marbler@example.org") +
                 "click OKButton\nwait-scene Title\nwait 1\nexpect-text nickNameText Hello Marbler!\n"
                 "expect-text HQText Welcome to the tracks!\n"
                 "click AccountButton\nwait-scene AccountEditing\nwait 1\nexpect-text emailField "
                 "marbler@example.org\n",
             "one", url);
    ASSERT_EQ(created.status, 0) << created.output;
    EXPECT_EQ(pref("one", "PlayerName"), "Marbler");
    EXPECT_NE(pref("one", "DefaultName"), "Marbler");  // the temporary account keeps its name

    Outcome taken = play(kToCreation + fill("nickNameField", "Marbler") + fill("passwordField", "password1") +
                             fill("emailField", "other@example.org") +
                             "click OKButton\nwait 1\nexpect-scene AccountCreation\n"
                             "expect-text infoText Nickname already taken, choose another\n",
                         "two", url);
    EXPECT_EQ(taken.status, 0) << taken.output;

    Outcome login = play(
        kToCreation + "click LoginButton\nwait-scene AccountLogin\n" + fill("nickNameField", "Marbler") +
            fill("passwordField", "wrongpass1") +
            "click OKButton\nwait 1\nexpect-text infoText Username not found or invalid password!\n" +
            fill("passwordField", "short") +
            "click OKButton\nwait 0.2\nexpect-text infoText Password must be at least 8 characters long\n" +
            fill("passwordField", "password1") +
            "key Enter\nwait-scene Title\nwait 1\nexpect-text nickNameText Hello Marbler!\n",
        "three", url);
    EXPECT_EQ(login.status, 0) << login.output;
    EXPECT_EQ(pref("three", "PlayerName"), "Marbler");

    const std::string toChange =
        "wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 1\nclick AccountButton\n"
        "wait-scene AccountEditing\nclick ChangePasswordButton\nwait-scene AccountChangePW\n";
    Outcome change = play(
        toChange + fill("oldPasswordField", "password1") + fill("newPasswordField1", "newpassword") +
            fill("newPasswordField2", "newpasswore") +
            "click OKButton\nwait 0.3\nexpect-text infoText The new passwords do not match\n" +
            fill("newPasswordField1", "short") +
            "click OKButton\nwait 0.3\nexpect-text infoText Password must be at least 8 characters long\n" +
            fill("oldPasswordField", "notmypass1") + fill("newPasswordField1", "newpassword") +
            fill("newPasswordField2", "newpassword") +
            "click OKButton\nwait 1\nexpect-text infoText The old password is not correct\n" +
            fill("oldPasswordField", "password1") +
            "click OKButton\nwait 1\nexpect-text infoText Password changed!\n"
            "wait-scene AccountEditing 4\n",
        "three", url);
    EXPECT_EQ(change.status, 0) << change.output;

    Outcome migrated =
        play(kFirstRunToTitle +
                 "click AccountButton\nwait-scene AccountEditing\nclick migrateButton\n"
                 "wait-scene AccountMigration\n" +
                 fill("nickNameField", "Marbler") + fill("passwordField", "password2") +
                 fill("emailField", "m2@example.org") +
                 "click OKButton\nwait 1\nexpect-text infoText Nickname already taken, choose another\n" +
                 fill("nickNameField", "Roller") +
                 "click OKButton\nwait-scene Title\nwait 1\nexpect-text nickNameText Hello Roller!\n"
                 "expect-text playerCashText 20.000\n"
                 "click AccountButton\nwait-scene AccountEditing\nwait 1\nexpect-text walletField 20.000\n"
                 "click LogoutButton\nwait-scene Title\n"
                 "expect-text nickNameText No account yet: create one or log in!\n"
                 "click AccountButton\nwait-scene AccountCreation\n",
             "four", url);
    EXPECT_EQ(migrated.status, 0) << migrated.output;
    EXPECT_EQ(pref("four", "PlayerName"), "<none>");
}

// The walk that takes the pictures of every screen still reaches each of them.
TEST_F(AccountScreens, TheScreenshotWalkReachesEveryScreen) {
    std::string walk = readFile(std::string(MARBLE_SOURCE_DIR) + "/tools/screenshots/walk.script");
    ASSERT_FALSE(walk.empty());
    // Headless there is no frame to save: the pictures become comments.
    for (size_t at = 0; (at = walk.find("\nscreenshot ", at)) != std::string::npos;)
        walk.replace(at, 1, "\n# ");
    Outcome r = play(walk);
    EXPECT_EQ(r.status, 0) << r.output;
    // As on a phone: every press a touch.
    Outcome touch = play(walk, "touch", "", "--touch");
    EXPECT_EQ(touch.status, 0) << touch.output;
}

// A screen started before the boot sends the player through it, then to the title.
TEST_F(AccountScreens, EveryScreenStartedFirstGoesThroughTheBoot) {
    for (const char* scene : {"Title", "AccountCreation", "AccountLogin", "AccountEditing", "AccountChangePW",
                              "AccountMigration"}) {
        Outcome r = play("wait-scene Intro 2\ntap 20 20\nwait-scene Title\n", std::string("guard-") + scene,
                         "", std::string("--scene ") + scene);
        EXPECT_EQ(r.status, 0) << scene << "\n" << r.output;
    }
}

// The day's challenge: the button shows once the server says it is open, and
// leads to the challenge scene with the downloaded level.
TEST_F(AccountScreens, AnOpenChallengeShowsItsButtonOnTheTitle) {
    GameServer server(dir_ / "server");
    ASSERT_GT(server.port(), 0);
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&now));
    const std::string level = std::string(MARBLE_SOURCE_DIR) + "/assets/levels/SDF Track 001.txt";
    ASSERT_EQ(server.admin(std::string("add-challenge --day ") + day + " --level '" + level +
                           "' --type 0 --value 5 --prize 500"),
              0);
    Outcome r = play(kFirstRunToTitle + "wait 1\nclick challengeOpenButton\nwait 1\n", "data", server.url());
    EXPECT_EQ(r.status, 0) << r.output;
    // The challenge scene opened with the day's level (what it builds is the level's own test).
    const std::string log = readFile(dir_ / "data" / "marble.log");
    EXPECT_NE(log.find("Scene loaded: Challenge"), std::string::npos) << log;
    EXPECT_NE(log.find("Start (1),0,0,0"), std::string::npos);  // the downloaded level, written to the log
    // Without a challenge the button stays hidden.
    GameServer empty(dir_ / "empty");
    Outcome none = play(kFirstRunToTitle + "wait 1\nclick challengeOpenButton\n", "none", empty.url());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("\"challengeOpenButton\" hidden"), std::string::npos) << none.output;
}

// After a logout the title offers creation for every account screen, and Play
// makes a new temporary account that replaces both keys.
TEST_F(AccountScreens, AfterLogoutPlayMakesANewTemporaryAccount) {
    Outcome out =
        play(kFirstRunToTitle +
             "click AccountButton\nwait-scene AccountEditing\nclick LogoutButton\nwait-scene Title\n"
             "click AccountButton\nwait-scene AccountCreation\nclick CancelButton\nwait-scene Title\n");
    ASSERT_EQ(out.status, 0) << out.output;
    const std::string first = pref("data", "DefaultName");
    EXPECT_EQ(pref("data", "PlayerName"), "<none>");
    Outcome again = play(
        "wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 0.5\n"
        "expect-text nickNameText No account yet: create one or log in!\n"
        "click PlayButton\nwait 1\nexpect-scene Title\nclick StartupOK\n");
    EXPECT_EQ(again.status, 0) << again.output;
    const std::string second = pref("data", "DefaultName");
    EXPECT_NE(second, first);
    EXPECT_EQ(pref("data", "PlayerName"), second);
}

// Keyboard habits on a form: the screen opens with the keyboard in the first
// field, Tab and Shift+Tab step between fields, Enter is the main button and
// Escape goes back.
TEST_F(AccountScreens, TheKeyboardWalksTheForms) {
    Outcome r = play(kToCreation +
                     "type Rol\nkey Tab\ntype password1\nkey Tab\ntype r@example.org\n"
                     "key Shift+Tab\nkey Shift+Tab\ntype ler\n"
                     "expect-text nickNameField Roller\nexpect-text passwordField password1\n"
                     "expect-text emailField r@example.org\n"
                     "key Enter\nwait-scene Title\nwait 1\nexpect-text nickNameText Hello Roller!\n"
                     "click AccountButton\nwait-scene AccountEditing\nkey Escape\nwait-scene Title\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

// On the title the keys walk the menu: Down to the next button, Up to the one
// before (from nothing reached: the last), Enter presses it.
TEST_F(AccountScreens, TheKeysWalkTheTitlesMenu) {
    Outcome account = play(kFirstRunToTitle +
                           "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                           "wait-scene AccountEditing\nkey Escape\nwait-scene Title\n");
    EXPECT_EQ(account.status, 0) << account.output;
    // The hidden challenge button is passed over: Up reaches Quit, which ends the game.
    Outcome quit = play("wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 1\nkey Up\nkey Enter\nwait 1\n");
    EXPECT_EQ(quit.status, 1);
    EXPECT_NE(quit.output.find("found it ended"), std::string::npos) << quit.output;
}

// Tab and Shift+Tab walk every button of the title (round at the ends, the
// hidden challenge passed over) and the arrows still walk its menu; Enter
// presses the button reached. A dialog takes the keys while it is up and
// gives the focus back when it closes.
TEST_F(AccountScreens, TabWalksTheTitlesButtonsAndItsDialog) {
    Outcome r = play(kFirstRunToTitle +
                     "expect-focus nothing\n"
                     "key Tab\nexpect-focus PlayButton\nkey Tab\nexpect-focus TracksButton\n"
                     "key Shift+Tab\nexpect-focus PlayButton\nkey Shift+Tab\nexpect-focus QuitButton\n"
                     "key Down\nexpect-focus PlayButton\nkey Down\nexpect-focus TracksButton\n"
                     "key Escape\nwait 0.2\nexpect-text QuitTitle Quit the game?\nexpect-focus nothing\n"
                     "key Tab\nexpect-focus QuitOK\nkey Tab\nexpect-focus QuitCancel\n"
                     "key Enter\nwait 0.2\nexpect-scene Title\nexpect-focus TracksButton\n"
                     "key Tab\nkey Tab\nkey Tab\nexpect-focus AccountButton\n"
                     "key Enter\nwait-scene AccountEditing\nkey Escape\nwait-scene Title\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

// On the forms the buttons follow the fields in the Tab order: Enter on a
// button the keys reached presses that button, not the screen's main one.
TEST_F(AccountScreens, TabReachesTheFormsButtonsAndEnterPressesTheOneReached) {
    Outcome creation = play(kToCreation +
                            "expect-focus nickNameField\nkey Tab\nkey Tab\nexpect-focus emailField\n"
                            "key Tab\nexpect-focus OKButton\nkey Tab\nexpect-focus LoginButton\n"
                            "key Tab\nexpect-focus CancelButton\nkey Tab\nexpect-focus nickNameField\n"
                            "key Shift+Tab\nkey Shift+Tab\nexpect-focus LoginButton\n"
                            "key Enter\nwait-scene AccountLogin\n");
    EXPECT_EQ(creation.status, 0) << creation.output;
    // The account screen: read-only fields are passed over.
    Outcome account = play(kFirstRunToTitle +
                               "click AccountButton\nwait-scene AccountEditing\nwait 0.5\n"
                               "key Tab\nexpect-focus viewPassword\nkey Tab\nexpect-focus BackButton\n"
                               "key Shift+Tab\nkey Shift+Tab\nexpect-focus migrateButton\n"
                               "key Tab\nkey Tab\nexpect-focus BackButton\nkey Enter\nwait-scene Title\n",
                           "other");
    EXPECT_EQ(account.status, 0) << account.output;
}

TEST_F(AccountScreens, ANicknameTheFilterFlagsSendsNothing) {
    Outcome r = play(kToCreation + fill("nickNameField", "stfu") + fill("passwordField", "password1") +
                     fill("emailField", "me@example.org") +
                     "click OKButton\nwait 1\nexpect-scene AccountCreation\n"
                     "expect-text profanityInfoText That nickname is not allowed, please choose another\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(pref("data", "PlayerName"), "<none>");  // logged out, and no account made
}

// A real server that stops between two runs: the second title says there is no
// network, its buttons wait, and the stored account stays as it was.
TEST_F(AccountScreens, AServerThatStoppedLeavesTheAccountAlone) {
    GameServer server(dir_ / "server");
    ASSERT_GT(server.port(), 0);
    const std::string url = server.url();
    Outcome first = play(kFirstRunToTitle, "data", url);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string nick = pref("data", "DefaultName");
    server.stop();
    Outcome later = play(
        "wait-scene Intro\ntap 20 20\nwait-scene Title\nwait 2\n"
        "expect-text nickNameText No internet connection!\n"
        "click AccountButton\nwait 0.5\nexpect-scene Title\n"
        "click PlayButton\nwait 1\nexpect-scene Title\n",
        "data", url);
    EXPECT_EQ(later.status, 0) << later.output;
    EXPECT_EQ(pref("data", "DefaultName"), nick);
    EXPECT_EQ(pref("data", "PlayerName"), nick);
}

// The marble-server program: help, option errors, admin commands, and the
// server the game embeds.
#include <gtest/gtest.h>

#include <fstream>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/CommandLine.h"
#include "server/EmbeddedServer.h"

namespace marble::server::test {
namespace {

// Runs the server program and its option parser with various arguments and checks exit codes,
// output and the resulting options. It then follows data across process and server lifetimes:
// admin commands write to a database that a separately started server reads, and an embedded
// server is stopped and opened again on the same folder. In both of those tests the order matters,
// because the writer must have finished before the reader starts. Exit code 0 means success, 2 a
// refused command line and 1 a failure to start with well-formed options.
TEST(CommandLineTest, HelpDocumentsEveryOptionAndCommand) {
    std::string out;
    EXPECT_EQ(runProgram({"--help"}, out), 0);
    for (const char* word : {"--listen",
                             "--db",
                             "--tls-cert",
                             "--tls-key",
                             "--secret-file",
                             "--threads",
                             "--hash-passes",
                             "--hash-memory-mib",
                             "--rate-limit",
                             "--event-threads",
                             "--max-connections",
                             "--max-connections-per-address",
                             "--keep-alive-seconds",
                             "--request-seconds",
                             "--password-failures",
                             "--index-snapshot",
                             "--no-index-snapshot",
                             "admin",
                             "add-challenge",
                             "set-message",
                             "list-challenges",
                             "rebuild-boards",
                             "sqlite:",
                             "postgresql://"})
        EXPECT_NE(out.find(word), std::string::npos) << word;
    EXPECT_EQ(runProgram({"admin", "--help"}, out), 0);
    EXPECT_NE(out.find("add-challenge"), std::string::npos);
}

TEST(CommandLineTest, BadOptionsAreRefused) {
    std::string out;
    // The message must name the unknown option, so that the user can see which word was refused.
    EXPECT_EQ(runProgram({"--frobnicate"}, out), 2);
    EXPECT_NE(out.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(runProgram({"--listen", "nowhere"}, out), 2);
    EXPECT_EQ(runProgram({"--threads", "0"}, out), 2);
    EXPECT_EQ(runProgram({"--request-seconds", "0"}, out), 2);
    EXPECT_EQ(runProgram({"--max-connections-per-address", "-1"}, out), 2);
    EXPECT_EQ(runProgram({"--hash-memory-mib", "8"}, out), 2);
    // A certificate without --tls-key is an incomplete pair and is refused while the options are
    // read.
    EXPECT_EQ(runProgram({"--tls-cert", "only.pem"}, out), 2);
    // Here the code is 1, not 2: the command line has a valid form, but the server cannot start on
    // a mysql address.
    EXPECT_EQ(runProgram({"--db", "mysql://x", "--listen", "127.0.0.1:0"}, out), 1);
    EXPECT_EQ(runProgram({"admin", "explode"}, out), 2);
}

TEST(CommandLineTest, IndexSnapshotBesideTheSqliteFileUnlessNamedOrNotWanted) {
    struct Case {
        std::vector<std::string> args;
        std::string snapshot;
    };
    // The rule the cases trace: a path given with --index-snapshot wins; otherwise an SQLite path
    // gets ".index" appended, so sqlite:/var/lib/marble/game.db gives
    // /var/lib/marble/game.db.index; PostgreSQL has no file to sit beside and gives an empty path.
    // An empty path means that no snapshot is kept.
    const Case cases[] = {
        {{}, "marble-server.db.index"},
        {{"--db", "sqlite:/var/lib/marble/game.db"}, "/var/lib/marble/game.db.index"},
        {{"--db", "sqlite:game.db", "--index-snapshot", "/fast/boards.index"}, "/fast/boards.index"},
        {{"--db", "postgresql://marble@db/marble"}, ""},
        {{"--db", "postgresql://marble@db/marble", "--index-snapshot", "boards.index"}, "boards.index"},
        {{"--no-index-snapshot"}, ""},
        // Boards kept elsewhere have no in-memory index to keep.
        {{"--rank-store", "redis://127.0.0.1:6379", "--index-snapshot", "boards.index"}, ""},
        {{"--no-rank-index"}, ""},
    };
    for (const Case& c : cases) {
        // New options for each case, so a path set by one cannot carry over to the next.
        ServerOptions o;
        std::string error;
        ASSERT_TRUE(parseServeOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.store.indexSnapshot, c.snapshot) << testing::PrintToString(c.args);
    }
    ServerOptions o;
    std::string error;
    // A missing value and an empty one are both errors; leaving the snapshot out is asked for with
    // --no-index-snapshot, not with an empty path.
    EXPECT_FALSE(parseServeOptions({"--index-snapshot"}, o, error));
    EXPECT_FALSE(parseServeOptions({"--index-snapshot", ""}, o, error));
}

TEST(CommandLineTest, AdminCommandsFeedTheServer) {
    TestDatabase db(Backend::sqlite);
    auto level = db.folder.path() / "level.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // admin command opens it. The CRLF line ends are deliberate: the server's reply below has
    // plain "\n".
    std::ofstream(level) << "piece 1\r\npiece 2\r\n";
    std::string out;
    std::vector<std::string> common = {"--db", db.address, "--secret-file", db.secretFile};
    // Puts "admin" in front and the database and secret file behind, so that each command works on
    // the same data as the server started later. The output lands in out, replacing nothing in the
    // caller's argument list, which is taken by value.
    auto admin = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "admin");
        args.insert(args.end(), common.begin(), common.end());
        return runProgram(args, out);
    };
    ASSERT_EQ(admin({"add-challenge", "--day", GameStore::today(), "--level", level.string(), "--type", "0",
                     "--value", "7", "--prize", "3000"}),
              0)
        << out;
    // The day already has a challenge, so the same command must now fail.
    EXPECT_NE(admin({"add-challenge", "--day", GameStore::today(), "--level", level.string(), "--type", "0",
                     "--value", "7", "--prize", "3000"}),
              0);
    EXPECT_NE(admin({"add-challenge", "--day", "tomorrow", "--level", level.string(), "--type", "0",
                     "--value", "7", "--prize", "3000"}),
              0);
    ASSERT_EQ(admin({"set-message", "--lang", "2", "--text", "Hola a todos"}), 0) << out;
    ASSERT_EQ(admin({"list-challenges"}), 0);
    EXPECT_NE(out.find(GameStore::today()), std::string::npos);

    // Started after the admin commands have exited, so what it serves can only have come through
    // the database.
    ServerProcess server({"--db", db.address, "--secret-file", db.secretFile, "--no-access-log"});
    ASSERT_GT(server.port(), 0);
    Client c(server.port());
    // The level text, type, value and prize come back separated by U+2022 bullets. The literal is
    // split after each bullet because a hex escape takes in all hex digits that follow: "\xA2"
    // directly before "7" would be read as one oversized escape.
    EXPECT_EQ(c.get("mscores_get_challenge.php").body,
              "piece 1\npiece 2\n\xE2\x80\xA2"
              "0\xE2\x80\xA2"
              "7\xE2\x80\xA2"
              "3000\xE2\x80\xA2"
              "1");
    EXPECT_EQ(c.get("mscores_getHQinfo.php", {{"lang", "2"}}).body, "Hola a todos");
}

TEST(CommandLineTest, EmbeddedServerKeepsItsDataInTheFolder) {
    TempFolder folder;
    std::string nick;
    {
        // The inner scope destroys this server before the next one opens the same folder.
        EmbeddedServer embedded;
        int port = embedded.start(folder.path().string());
        ASSERT_GT(port, 0) << embedded.error();
        Client c(port);
        nick = c.get("mscores_addtempplayer.php").body;
        nick = nick.substr(0, nick.find(','));
        embedded.stop();
        // Status 0 is what the client reports when nothing answers, so stop() must have closed the
        // port by the time it returns.
        EXPECT_EQ(Client(port).get("mscores_getrichiest.php").status, 0);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "marble-server.db"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "marble-server.secret"));
    EmbeddedServer again;
    int port = again.start(folder.path().string());
    ASSERT_GT(port, 0);
    // The temporary player made by the first server is known to the second, so the account was
    // kept in the folder and not just in memory.
    EXPECT_EQ(Client(port).get("mscores_getplayeremblem.php", {{"nick", nick}}).body, nick + ",-1");
    EmbeddedServer missing;
    // A folder that does not exist makes start() return a negative number instead of a port, with
    // the reason in error().
    EXPECT_LT(missing.start((folder.path() / "no" / "such" / "folder").string()), 0);
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace marble::server::test

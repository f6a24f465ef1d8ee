// The server secret when several processes start at once: one of them makes
// the file, every one of them ends up with its secret.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/ServerSecret.h"

namespace marble::server::test {
namespace {

// Twenty rounds, each in a new folder, because the outcome depends on how the six forked children
// happen to interleave.
TEST(SecretFileTest, ProcessesStartingTogetherShareOneSecret) {
    constexpr int kRounds = 20, kProcesses = 6;
    for (int round = 0; round < kRounds; ++round) {
        TempFolder folder;
        const std::string path = (folder.path() / "server.secret").string();
        // The gate carries no data: a read on it returns 0 once the last write end is closed,
        // which releases the waiting children together. The answers pipe brings back one line per
        // child.
        int gate[2], answers[2];
        ASSERT_EQ(pipe(gate), 0);
        ASSERT_EQ(pipe(answers), 0);
        std::vector<pid_t> children;
        for (int k = 0; k < kProcesses; ++k) {
            pid_t pid = fork();
            if (pid == 0) {
                // A child that kept its own copy of the gate's write end would hold the gate open
                // and wait for itself for ever.
                close(gate[1]);
                close(answers[0]);
                char c;
                // All wait here, then start at once when the gate closes.
                [[maybe_unused]] ssize_t r = read(gate[0], &c, 1);
                std::string line;
                try {
                    line = ServerSecret(path).temporaryPassword("Someone") + "\n";
                } catch (const std::exception& e) {
                    // A failure is sent back as a line too, so the child still counts and its
                    // reason shows in the messages of the checks below.
                    line = std::string("failed: ") + e.what() + "\n";
                }
                [[maybe_unused]] ssize_t w = write(answers[1], line.data(), line.size());
                // Leaves without unwinding: going on would run the parent's loop in the child, and
                // ~TempFolder would delete the folder the others still use.
                _exit(0);
            }
            children.push_back(pid);
        }
        close(gate[0]);
        // The parent has to drop its own write end as well, or the read loop below would not see
        // the end of the answers.
        close(answers[1]);
        close(gate[1]);
        std::string all;
        char buf[256];
        for (ssize_t n; (n = read(answers[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
        close(answers[0]);
        for (pid_t pid : children) waitpid(pid, nullptr, 0);
        std::set<std::string> distinct;
        std::istringstream lines(all);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) distinct.insert(line);
        EXPECT_EQ(count, kProcesses) << all;
        ASSERT_EQ(distinct.size(), 1u) << all;
        // Six identical failure texts would also leave one distinct line; comparing with a
        // password made here from the same file tells that case apart.
        EXPECT_EQ(ServerSecret(path).temporaryPassword("Someone"), *distinct.begin());
        // Only the secret is left in the folder, readable by its owner alone.
        int files = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder.path())) ++files;
        EXPECT_EQ(files, 1);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
}

TEST(SecretFileTest, TwoServersStartedTogetherKeepTheSecretTheyStartedWith) {
    // Each server on a database of its own, both on one secret file that
    // neither finds: both start, and each still tells its temporary accounts'
    // passwords after a restart (which reads the file).
    for (int round = 0; round < 5; ++round) {
        TestDatabase dbA(Backend::sqlite), dbB(Backend::sqlite);
        TempFolder shared;
        const std::string secret = (shared.path() / "server.secret").string();
        auto args = [&](const TestDatabase& db) {
            return std::vector<std::string>{"--db", db.address, "--secret-file", secret, "--no-access-log"};
        };
        auto temporaryAccount = [](int port) {
            Client c(port);
            std::string nick = c.get("mscores_addtempplayer.php").body;
            nick = nick.substr(0, nick.find(','));
            return std::make_pair(nick, c.get("mscores_getaccountdata.php", {{"nick", nick}}).body);
        };
        // Kept outside the block, whose end kills and reaps both servers, so the restarted ones
        // can be compared with what the first ones answered.
        std::pair<std::string, std::string> accountA, accountB;
        {
            std::unique_ptr<ServerProcess> a, b;
            // The constructor returns once the server has printed its port or ended, so one of the
            // two runs on a thread to let the start-ups overlap.
            std::thread other([&] { b = std::make_unique<ServerProcess>(args(dbB)); });
            a = std::make_unique<ServerProcess>(args(dbA));
            other.join();
            ASSERT_GT(a->port(), 0) << a->errorOutput();
            ASSERT_GT(b->port(), 0) << b->errorOutput();
            accountA = temporaryAccount(a->port());
            accountB = temporaryAccount(b->port());
        }
        for (auto [db, account] : {std::make_pair(&dbA, accountA), std::make_pair(&dbB, accountB)}) {
            // A failed request gives an empty body; without this check two empty replies would
            // compare as equal.
            ASSERT_FALSE(account.first.empty());
            ServerProcess again(args(*db));
            ASSERT_GT(again.port(), 0) << again.errorOutput();
            Client c(again.port());
            EXPECT_EQ(c.get("mscores_getaccountdata.php", {{"nick", account.first}}).body, account.second);
        }
    }
}

TEST(SecretFileTest, TwoServersOnOneNewSqliteFileStartTogetherAndAnswerAlike) {
    for (int round = 0; round < 5; ++round) {
        TestDatabase db(Backend::sqlite);
        std::vector<std::string> args = {"--db", db.address, "--secret-file", db.secretFile,
                                         "--no-access-log"};
        std::unique_ptr<ServerProcess> a, b;
        std::thread other([&] { b = std::make_unique<ServerProcess>(args); });
        a = std::make_unique<ServerProcess>(args);
        other.join();
        ASSERT_GT(a->port(), 0) << a->errorOutput();
        ASSERT_GT(b->port(), 0) << b->errorOutput();
        // A temporary account's password comes from the secret: both tell its owner the same.
        Client ca(a->port()), cb(b->port());
        // The account is made through the first server alone, so the second has to find it in the
        // shared database and arrive at the same password.
        std::string nick = ca.get("mscores_addtempplayer.php").body;
        nick = nick.substr(0, nick.find(','));
        ASSERT_FALSE(nick.empty());
        std::string fromA = ca.get("mscores_getaccountdata.php", {{"nick", nick}}).body;
        EXPECT_EQ(cb.get("mscores_getaccountdata.php", {{"nick", nick}}).body, fromA);
    }
}

}  // namespace
}  // namespace marble::server::test

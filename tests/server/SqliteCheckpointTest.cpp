// The journal is copied back into the database file while writes go on, by
// the database's own thread rather than inside a commit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ServerFixture.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

TEST(SqliteCheckpointTest, TheJournalReachesTheDatabaseFile) {
    TempFolder folder;
    const auto file = folder.path() / "checkpoint.db";
    auto database = openDatabase("sqlite:" + file.string());
    auto c = database->connect();
    c->runScript("CREATE TABLE blobs (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    const auto before = std::filesystem::file_size(file);
    // Well past the journal length that calls for a copy.
    const std::string body(3000, 'x');
    for (int i = 0; i < 2500; ++i) {
        SqlTransaction tx(*c);
        c->run("INSERT INTO blobs (body) VALUES (?)", {body});
        tx.commit();
    }
    auto copied = [&] { return std::filesystem::file_size(file) > before + 2000 * 4096; };
    for (int i = 0; i < 500 && !copied(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(copied()) << "the database file stayed at " << std::filesystem::file_size(file) << " bytes";
    EXPECT_EQ(c->run("SELECT COUNT(*) FROM blobs").rows[0][0], "2500");
}

}  // namespace
}  // namespace marble::server::test

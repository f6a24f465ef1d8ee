// Writes that share one transaction: each commits or fails alone, waits for
// the shared commit, and the steps after it run only for what was committed.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "ServerFixture.h"
#include "server/GroupCommit.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

class GroupCommitTest : public testing::TestWithParam<Backend> {};

TEST_P(GroupCommitTest, FailedWritesRollBackAloneAndCommittedOnesAreSeenAfterwards) {
    TestDatabase db(GetParam());
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    auto database = openDatabase(db.address);
    SqlPool pool(*database, 4);
    {
        auto c = pool.acquire();
        c->runScript("CREATE TABLE items (id BIGINT PRIMARY KEY, note TEXT NOT NULL)");
    }
    // A long window and a batch the size of the writers: they gather.
    constexpr int kWriters = 16;
    GroupCommit commit(pool, {std::chrono::milliseconds(200), kWriters});
    std::atomic<int> afterSteps{0};
    std::vector<std::string> outcome(kWriters);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            try {
                commit.run([&, w](SqlConnection& c, GroupCommit::AfterCommit& after) {
                    c.run("INSERT INTO items (id, note) VALUES (?, ?)", {int64_t(w), std::string("first")});
                    // Every third write fails after its insert: the insert goes too.
                    if (w % 3 == 0) throw std::runtime_error("refused");
                    // A nested transaction that fails keeps the outer write.
                    try {
                        SqlTransaction inner(c);
                        c.run("INSERT INTO items (id, note) VALUES (?, ?)",
                              {int64_t(w), std::string("twin")});
                        inner.commit();
                    } catch (const SqlError&) {
                    }
                    after.push_back([&] { ++afterSteps; });
                });
                outcome[size_t(w)] = "ok";
            } catch (const std::exception& e) {
                outcome[size_t(w)] = e.what();
            }
        });
    for (auto& t : threads) t.join();

    std::set<int64_t> expected;
    for (int w = 0; w < kWriters; ++w) {
        if (w % 3 == 0) {
            EXPECT_EQ(outcome[size_t(w)], "refused");
        } else {
            EXPECT_EQ(outcome[size_t(w)], "ok");
            expected.insert(w);
        }
    }
    EXPECT_EQ(afterSteps.load(), int(expected.size()));
    // Read on another connection: what was answered is committed.
    auto c = pool.acquire();
    std::set<int64_t> present;
    for (auto& r : c->run("SELECT id, note FROM items").rows) {
        present.insert(std::stoll(r[0]));
        EXPECT_EQ(r[1], "first");
    }
    EXPECT_EQ(present, expected);
    auto stats = commit.stats();
    EXPECT_EQ(stats.writes, uint64_t(kWriters));
    EXPECT_LT(stats.batches, stats.writes) << "no write shared a commit";
}

TEST_P(GroupCommitTest, AFailedCommitFailsEveryWriteOfTheBatch) {
    TestDatabase db(GetParam());
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    auto database = openDatabase(db.address);
    SqlPool pool(*database, 2);
    {
        auto c = pool.acquire();
        // Checked only at commit: the batch's commit fails.
        c->runScript(
            GetParam() == Backend::postgres
                ? "CREATE TABLE parent (id BIGINT PRIMARY KEY); CREATE TABLE child (p BIGINT REFERENCES "
                  "parent (id) DEFERRABLE INITIALLY DEFERRED)"
                : "PRAGMA foreign_keys=ON; CREATE TABLE parent (id INTEGER PRIMARY KEY); CREATE TABLE "
                  "child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    }
    GroupCommit commit(pool, {std::chrono::microseconds(0), 8});
    bool afterRan = false;
    EXPECT_THROW(commit.run([&](SqlConnection& c, GroupCommit::AfterCommit& after) {
        c.run("INSERT INTO child (p) VALUES (?)", {int64_t(42)});
        after.push_back([&] { afterRan = true; });
    }),
                 SqlError);
    EXPECT_FALSE(afterRan);
    auto c = pool.acquire();
    EXPECT_EQ(c->run("SELECT COUNT(*) FROM child").rows[0][0], "0");
    // The next write starts afresh.
    commit.run([](SqlConnection& w, GroupCommit::AfterCommit&) {
        w.run("INSERT INTO parent (id) VALUES (?)", {int64_t(1)});
    });
    EXPECT_EQ(c->run("SELECT COUNT(*) FROM parent").rows[0][0], "1");
}

TEST_P(GroupCommitTest, HandedOverWritesAreToldInOrderOnceDurable) {
    TestDatabase db(GetParam());
    if (!db.available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
    auto database = openDatabase(db.address);
    SqlPool pool(*database, 4);
    {
        auto c = pool.acquire();
        c->runScript("CREATE TABLE items (id BIGINT PRIMARY KEY)");
    }
    // One thread hands over every write without waiting: nothing holds a
    // thread per write, so they pile up into large batches.
    constexpr int kWrites = 300;
    GroupCommit commit(pool, {std::chrono::milliseconds(50), 64});
    std::mutex mutex;
    std::vector<int> told;
    std::vector<bool> failed(kWrites, false), afterRan(kWrites, false);
    for (int w = 0; w < kWrites; ++w)
        commit.submit(
            [w, &afterRan](SqlConnection& c, GroupCommit::AfterCommit& after) {
                c.run("INSERT INTO items (id) VALUES (?)", {int64_t(w)});
                if (w % 7 == 3) throw std::runtime_error("refused");
                after.push_back([w, &afterRan] { afterRan[size_t(w)] = true; });
            },
            [w, &mutex, &told, &failed, &afterRan](std::exception_ptr error) {
                std::lock_guard lock(mutex);
                told.push_back(w);
                failed[size_t(w)] = error != nullptr;
                // The write's own steps ran before it is told.
                EXPECT_EQ(afterRan[size_t(w)], !error) << w;
            });
    commit.drain();

    std::vector<int> inOrder(kWrites);
    for (int w = 0; w < kWrites; ++w) inOrder[size_t(w)] = w;
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, inOrder) << "each write told once, in the order handed over";
    auto c = pool.acquire();
    std::set<int64_t> present;
    for (auto& r : c->run("SELECT id FROM items").rows) present.insert(std::stoll(r[0]));
    for (int w = 0; w < kWrites; ++w) {
        EXPECT_EQ(failed[size_t(w)], w % 7 == 3) << w;
        EXPECT_EQ(present.count(w), w % 7 == 3 ? 0u : 1u) << w;
    }
    auto stats = commit.stats();
    EXPECT_EQ(stats.writes, uint64_t(kWrites));
    EXPECT_LE(stats.batches, uint64_t(kWrites / 16)) << "handed-over writes seldom shared a commit";
    // Waiting from inside a write would wait for itself: refused at once.
    std::string inner;
    commit.run([&](SqlConnection&, GroupCommit::AfterCommit&) {
        try {
            commit.run([](SqlConnection&, GroupCommit::AfterCommit&) {});
        } catch (const std::logic_error& e) {
            inner = e.what();
        }
    });
    EXPECT_FALSE(inner.empty());
}

// A database that counts the syncs of commits made without one.
class CountedSyncs : public SqlDatabase {
public:
    explicit CountedSyncs(std::unique_ptr<SqlDatabase> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<SqlConnection> connect() override { return inner_->connect(); }
    SqlDialect dialect() const override { return inner_->dialect(); }
    std::unique_ptr<SqlConnection> connectUnsynced() override { return inner_->connectUnsynced(); }
    void syncCommits() override {
        inner_->syncCommits();
        ++syncs;
    }
    std::atomic<int> syncs{0};

private:
    std::unique_ptr<SqlDatabase> inner_;
};

// The writer commits without waiting for the disk and goes on; a write is
// told only once a sync that began after its commit has returned.
TEST(GroupCommitSyncTest, WritesAreToldOnlyAfterASyncThatFollowsTheirCommit) {
    TestDatabase db(Backend::sqlite);
    CountedSyncs database(openDatabase(db.address));
    SqlPool pool(database, 2);
    {
        auto c = pool.acquire();
        c->runScript("CREATE TABLE items (id BIGINT PRIMARY KEY)");
    }
    GroupCommit commit(pool, {std::chrono::microseconds(0), 8});
    constexpr int kWrites = 200;
    std::vector<int> syncsBefore(kWrites, -1), syncsTold(kWrites, -1);
    for (int w = 0; w < kWrites; ++w)
        commit.submit(
            [&, w](SqlConnection& c, GroupCommit::AfterCommit&) {
                c.run("INSERT INTO items (id) VALUES (?)", {int64_t(w)});
                syncsBefore[size_t(w)] = database.syncs.load();
            },
            [&, w](std::exception_ptr error) {
                EXPECT_FALSE(error);
                syncsTold[size_t(w)] = database.syncs.load();
            });
    commit.drain();
    for (int w = 0; w < kWrites; ++w) EXPECT_GT(syncsTold[size_t(w)], syncsBefore[size_t(w)]) << w;
    // Several batches shared a sync, or each had one; never more syncs than batches.
    EXPECT_LE(database.syncs.load(), int(commit.stats().batches));
    auto c = pool.acquire();
    EXPECT_EQ(c->run("SELECT COUNT(*) FROM items").rows[0][0], std::to_string(kWrites));
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupCommitTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

}  // namespace
}  // namespace marble::server::test

// Group commit: the store's writes run one after another in the order they
// arrive, as before, but the writes that arrive while one flush is on its way
// share the next transaction and so the next flush. A write is done only once
// its transaction is durable, so an OK still means the write survives a crash.
// Each write runs in a savepoint of the shared transaction: one write's
// failure rolls back that write alone.
//
// One thread of its own runs the batches. A caller either waits for its write
// (run) or hands it over with a step to take once it is durable (submit), so
// a request waiting for the disk holds no thread and any number of them can
// share one flush. Where the database lets a commit return before its sync
// (SQLite), a second thread syncs while the writer goes on with the next
// batch: each write is still told only once a sync after its commit returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/SqlDatabase.h"
#include "server/WriteGeneration.h"

namespace marble::server {

struct GroupCommitOptions {
    // How long the first write of a batch waits for company when the writer
    // thread was idle; writes that queue during a flush never wait.
    std::chrono::microseconds window{500};
    size_t maxBatch = 256;
    // Writes run without a savepoint each until one fails, and the batch
    // then runs again with them. Off for writes with effects outside the
    // database, which must run once.
    bool optimistic = true;
};

class GroupCommit {
public:
    // Steps to take once the write is durable (the in-memory boards).
    using AfterCommit = std::vector<std::function<void()>>;
    using Work = std::function<void(SqlConnection&, AfterCommit&)>;
    // Told once the write is durable (null) or failed (its exception); runs
    // on the writer or the sync thread after the write's after-commit steps,
    // so it must be quick: hand the answer on, do not wait.
    using Done = std::function<void(std::exception_ptr)>;

    GroupCommit(SqlPool& pool, GroupCommitOptions options = {});
    // Finishes every write handed over before it returns.
    ~GroupCommit();

    // Runs work in the next shared transaction and returns once it is
    // committed; an exception of work, or of the commit, comes back here.
    // Not from inside a write.
    void run(const Work& work);
    // Queues work for the next shared transaction and returns at once.
    void submit(Work work, Done done);
    // Waits until every write handed over so far is done.
    void drain();

    // Sizes of the batches committed so far, for reports: batches[k] counts
    // the batches of k + 1 writes (the last counts every larger one).
    struct Stats {
        uint64_t batches = 0, writes = 0;
        std::vector<uint64_t> bySize;
    };
    Stats stats() const;

    // From now on every batch raises the database's write generation, last
    // in its transaction, and the tracker hears how the batch ended.
    void trackGeneration(GenerationTracker& tracker) { generation_ = &tracker; }

private:
    struct Job {
        Work work;
        Done done;
        AfterCommit after;
        std::exception_ptr error;
        int conflicts = 0;
    };
    // A committed batch on its way to the disk.
    struct Flush {
        std::vector<std::unique_ptr<Job>> jobs;
        int64_t generation = 0;
        std::exception_ptr failed;  // the batch's commit failed
    };
    void writer();
    void flusher();
    SqlConnection* unsyncedConnection();
    // Runs one batch on own, or on a pooled connection that syncs each
    // commit; the jobs to run again (deadlock losers) come back.
    std::vector<std::unique_ptr<Job>> commitBatch(Flush& flush, SqlConnection* own);
    // Once durable: the after-commit steps and the answers, in commit order.
    void finish(Flush& flush);

    SqlPool& pool_;
    GroupCommitOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;    // the writer thread waits for work
    std::condition_variable idle_;      // drain() waits for the writer
    std::condition_variable flushDue_;  // the sync thread waits for commits
    std::deque<std::unique_ptr<Job>> queue_;
    size_t running_ = 0;  // writes of the batch under way
    bool stopping_ = false;
    std::deque<Flush> flushes_;  // committed, not yet synced
    bool flushing_ = false, flusherStopping_ = false;
    // The writer thread's own connection, when the database has them.
    std::unique_ptr<SqlConnection> unsynced_;
    bool unsyncedTried_ = false;
    Stats stats_;
    // Set before the first write is handed over.
    GenerationTracker* generation_ = nullptr;
    std::thread thread_, flusher_;
};

}  // namespace marble::server

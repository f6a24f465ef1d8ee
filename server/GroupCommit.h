// Group commit: the store's writes run one after another in the order they
// arrive, as before, but the writes that arrive while one flush is on its way
// share the next transaction and so the next flush. A write returns only once
// its transaction is durable, so an OK still means the write survives a crash.
// Each write runs in a savepoint of the shared transaction: one write's
// failure rolls back that write alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "server/SqlDatabase.h"
#include "server/WriteGeneration.h"

namespace marble::server {

struct GroupCommitOptions {
    // How long the first write of a batch waits for company when no flush is
    // under way; writes that queue during a flush never wait.
    std::chrono::microseconds window{500};
    size_t maxBatch = 64;
};

class GroupCommit {
public:
    // Steps to take once the write is durable (the in-memory boards).
    using AfterCommit = std::vector<std::function<void()>>;
    using Work = std::function<void(SqlConnection&, AfterCommit&)>;

    GroupCommit(SqlPool& pool, GroupCommitOptions options = {});

    // Runs work in the next shared transaction and returns once it is
    // committed; an exception of work, or of the commit, comes back here.
    void run(const Work& work);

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
        const Work* work;
        AfterCommit after;
        std::exception_ptr error;
        bool done = false;
        int conflicts = 0;
    };
    void lead(std::unique_lock<std::mutex>& lock);

    SqlPool& pool_;
    GroupCommitOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> queue_;
    bool leading_ = false;
    Stats stats_;
    GenerationTracker* generation_ = nullptr;
};

}  // namespace marble::server

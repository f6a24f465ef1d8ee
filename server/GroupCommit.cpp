#include "server/GroupCommit.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace marble::server {

namespace {
constexpr int kMaxConflicts = 50;
// The writer thread, so a write that waits for another write fails at once
// instead of waiting for itself.
thread_local const GroupCommit* tWriterOf = nullptr;
}  // namespace

GroupCommit::GroupCommit(SqlPool& pool, GroupCommitOptions options) : pool_(pool), options_(options) {
    options_.maxBatch = std::max<size_t>(options_.maxBatch, 1);
    stats_.bySize.assign(options_.maxBatch, 0);
    thread_ = std::thread([this] { writer(); });
    flusher_ = std::thread([this] { flusher(); });
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    thread_.join();
    {
        std::lock_guard lock(mutex_);
        flusherStopping_ = true;
    }
    flushDue_.notify_all();
    flusher_.join();
    unsynced_.reset();
}

void GroupCommit::submit(Work work, Done done) {
    auto job = std::make_unique<Job>();
    job->work = std::move(work);
    job->done = std::move(done);
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    // The writer waits for a first write, or during its window for a full batch.
    if (queue_.size() == 1 || queue_.size() == options_.maxBatch) queued_.notify_one();
}

void GroupCommit::run(const Work& work) {
    if (tWriterOf == this) throw std::logic_error("a write waited for another write");
    struct Waiter {
        std::mutex mutex;
        std::condition_variable woken;
        bool done = false;
        std::exception_ptr error;
    } waiter;
    submit([&work](SqlConnection& c, AfterCommit& after) { work(c, after); },
           [&waiter](std::exception_ptr error) {
               // Told under the lock: the waiter cannot leave before it is released.
               std::lock_guard lock(waiter.mutex);
               waiter.error = error;
               waiter.done = true;
               waiter.woken.notify_one();
           });
    std::unique_lock lock(waiter.mutex);
    waiter.woken.wait(lock, [&] { return waiter.done; });
    if (waiter.error) std::rethrow_exception(waiter.error);
}

void GroupCommit::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0 && flushes_.empty() && !flushing_; });
}

SqlConnection* GroupCommit::unsyncedConnection() {
    if (!unsyncedTried_) {
        try {
            unsynced_ = pool_.database().connectUnsynced();
            unsyncedTried_ = true;
        } catch (const std::exception& e) {
            // Tried again with the next batch; this one waits for its own sync.
            std::fprintf(stderr, "marble-server: no writer connection of its own: %s\n", e.what());
        }
    }
    return unsynced_.get();
}

void GroupCommit::writer() {
    tWriterOf = this;
    pthread_setname_np(pthread_self(), "marble-writer");
    std::unique_lock lock(mutex_);
    bool busy = false;  // the last batch left writes waiting
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing is left to write
        // Alone after a quiet spell: a short wait for others to join.
        if (!busy && queue_.size() < options_.maxBatch && options_.window.count() > 0)
            queued_.wait_for(lock, options_.window, [&] { return queue_.size() >= options_.maxBatch; });
        Flush flush;
        while (!queue_.empty() && flush.jobs.size() < options_.maxBatch) {
            flush.jobs.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        running_ = flush.jobs.size();
        lock.unlock();

        SqlConnection* own = unsyncedConnection();
        auto retry = commitBatch(flush, own);

        lock.lock();
        for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue_.push_front(std::move(*it));
        ++stats_.batches;
        stats_.writes += flush.jobs.size();
        ++stats_.bySize[std::min(flush.jobs.size() + retry.size(), options_.maxBatch) - 1];
        if (own) {
            // Committed but not yet durable: told once the sync that follows has kept it.
            flushes_.push_back(std::move(flush));
            flushDue_.notify_one();
        } else {
            lock.unlock();
            finish(flush);
            lock.lock();
        }
        running_ = 0;
        busy = !queue_.empty();
        if (!busy) idle_.notify_all();
    }
}

void GroupCommit::flusher() {
    pthread_setname_np(pthread_self(), "marble-sync");
    std::unique_lock lock(mutex_);
    for (;;) {
        flushDue_.wait(lock, [&] { return flusherStopping_ || !flushes_.empty(); });
        if (flushes_.empty()) return;
        // One sync keeps every batch committed so far, however many.
        std::deque<Flush> taken;
        taken.swap(flushes_);
        flushing_ = true;
        lock.unlock();
        try {
            pool_.database().syncCommits();
        } catch (const std::exception& e) {
            // The system may have dropped what it failed to write: nothing
            // answered can be trusted to be on the disk, and the database's
            // own recovery at the next start knows what is.
            std::fprintf(stderr, "marble-server: the disk did not keep the last commits (%s); stopping\n",
                         e.what());
            std::fflush(stderr);
            std::_Exit(1);
        }
        for (auto& flush : taken) finish(flush);
        taken.clear();
        lock.lock();
        flushing_ = false;
        if (flushes_.empty() && queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

std::vector<std::unique_ptr<GroupCommit::Job>> GroupCommit::commitBatch(Flush& flush, SqlConnection* own) {
    auto& batch = flush.jobs;
    std::exception_ptr failed;
    std::vector<Job*> retry;
    int64_t generation = 0;
    // First without a savepoint a write: the common batch, where nothing
    // fails, pays for none. A write that fails then undoes the whole batch,
    // which runs again with a savepoint each, so the failure stays its own.
    bool savepoints = !options_.optimistic;
    for (;;) {
        struct Rerun {};
        try {
            std::optional<SqlPool::Lease> lease;
            if (!own) lease.emplace(pool_.acquire());
            SqlConnection& c = own ? *own : **lease;
            SqlTransaction tx(c);
            for (auto& job : batch) {
                if (job->error || std::find(retry.begin(), retry.end(), job.get()) != retry.end()) continue;
                try {
                    if (savepoints) {
                        SqlTransaction one(c);
                        job->work(c, job->after);
                        one.commit();
                    } else {
                        job->work(c, job->after);
                    }
                } catch (const SqlConflict&) {
                    // Another process's transaction holds what this write needs
                    // and waits for ours: the write runs again in the next batch.
                    job->after.clear();
                    if (++job->conflicts < kMaxConflicts)
                        retry.push_back(job.get());
                    else
                        job->error = std::current_exception();
                    if (!savepoints) throw Rerun{};
                } catch (...) {
                    job->error = std::current_exception();
                    job->after.clear();
                    if (!savepoints) throw Rerun{};
                }
            }
            if (generation_) generation = raiseGeneration(c);
            tx.commit();
            flush.generation = generation;
        } catch (const Rerun&) {
            // Rolled back: nothing of the batch stands.
            for (auto& job : batch) job->after.clear();
            savepoints = true;
            continue;
        } catch (...) {
            failed = std::current_exception();
        }
        break;
    }
    flush.failed = failed;
    std::vector<std::unique_ptr<Job>> again, kept;
    for (auto& job : batch) {
        if (!failed && std::find(retry.begin(), retry.end(), job.get()) != retry.end()) {
            again.push_back(std::move(job));
            continue;
        }
        if (failed && !job->error) job->error = failed;
        kept.push_back(std::move(job));
    }
    batch = std::move(kept);
    return again;
}

void GroupCommit::finish(Flush& flush) {
    if (generation_) {
        if (flush.failed)
            generation_->lost();  // it may have committed all the same
        else
            generation_->committed(flush.generation);
    }
    // The in-memory state follows only what is durable, in commit order.
    for (auto& job : flush.jobs) {
        if (job->error) continue;
        for (auto& step : job->after) {
            try {
                step();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "marble-server: a committed write missed the in-memory boards: %s\n",
                             e.what());
                if (generation_) generation_->lost();
            }
        }
    }
    for (auto& job : flush.jobs) {
        try {
            job->done(job->error);
        } catch (...) {
            std::fprintf(stderr, "marble-server: the answer to a committed write failed\n");
        }
    }
    flush.jobs.clear();
}

GroupCommit::Stats GroupCommit::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

}  // namespace marble::server

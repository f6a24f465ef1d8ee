#include "server/GroupCommit.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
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
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    thread_.join();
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
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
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
        std::vector<std::unique_ptr<Job>> batch;
        while (!queue_.empty() && batch.size() < options_.maxBatch) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        running_ = batch.size();
        lock.unlock();

        auto retry = commitBatch(batch);
        // Told outside the lock, in commit order.
        for (auto& job : batch) {
            try {
                job->done(job->error);
            } catch (...) {
                std::fprintf(stderr, "marble-server: the answer to a committed write failed\n");
            }
        }
        const size_t finished = batch.size();
        batch.clear();

        lock.lock();
        for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue_.push_front(std::move(*it));
        ++stats_.batches;
        stats_.writes += finished;
        ++stats_.bySize[std::min(finished + retry.size(), options_.maxBatch) - 1];
        running_ = 0;
        busy = !queue_.empty();
        if (!busy) idle_.notify_all();
    }
}

std::vector<std::unique_ptr<GroupCommit::Job>> GroupCommit::commitBatch(
    std::vector<std::unique_ptr<Job>>& batch) {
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
            auto c = pool_.acquire();
            SqlTransaction tx(*c);
            for (auto& job : batch) {
                if (job->error || std::find(retry.begin(), retry.end(), job.get()) != retry.end()) continue;
                try {
                    if (savepoints) {
                        SqlTransaction one(*c);
                        job->work(*c, job->after);
                        one.commit();
                    } else {
                        job->work(*c, job->after);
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
            if (generation_) generation = raiseGeneration(*c);
            tx.commit();
            if (generation_) generation_->committed(generation);
        } catch (const Rerun&) {
            // Rolled back: nothing of the batch stands.
            for (auto& job : batch) job->after.clear();
            savepoints = true;
            continue;
        } catch (...) {
            failed = std::current_exception();
            // It may have committed all the same.
            if (generation_) generation_->lost();
        }
        break;
    }
    // The in-memory state follows only what is durable, in commit order.
    std::vector<std::unique_ptr<Job>> again, finished;
    for (auto& job : batch) {
        if (!failed && std::find(retry.begin(), retry.end(), job.get()) != retry.end()) {
            again.push_back(std::move(job));
            continue;
        }
        if (failed && !job->error) job->error = failed;
        if (!job->error) {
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
        finished.push_back(std::move(job));
    }
    batch = std::move(finished);
    return again;
}

GroupCommit::Stats GroupCommit::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

}  // namespace marble::server

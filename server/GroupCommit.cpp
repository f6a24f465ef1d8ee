#include "server/GroupCommit.h"

#include <algorithm>
#include <cstdio>

namespace marble::server {

namespace {
constexpr int kMaxConflicts = 50;
}

GroupCommit::GroupCommit(SqlPool& pool, GroupCommitOptions options) : pool_(pool), options_(options) {
    options_.maxBatch = std::max<size_t>(options_.maxBatch, 1);
    stats_.bySize.assign(options_.maxBatch, 0);
}

void GroupCommit::run(const Work& work) {
    Job job{&work, {}, nullptr};
    std::unique_lock lock(mutex_);
    queue_.push_back(&job);
    changed_.notify_all();
    // One writer leads a batch at a time; the others wait for their job to be
    // done or for the lead to fall to them.
    while (!job.done) {
        if (!leading_) {
            lead(lock);
            continue;
        }
        changed_.wait(lock);
    }
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
}

void GroupCommit::lead(std::unique_lock<std::mutex>& lock) {
    leading_ = true;
    // Alone: a short wait for others to join.
    if (queue_.size() < options_.maxBatch && options_.window.count() > 0)
        changed_.wait_for(lock, options_.window, [&] { return queue_.size() >= options_.maxBatch; });
    std::vector<Job*> batch;
    while (!queue_.empty() && batch.size() < options_.maxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
    }
    lock.unlock();

    std::exception_ptr failed;
    std::vector<Job*> retry;
    int64_t generation = 0;
    try {
        auto c = pool_.acquire();
        SqlTransaction tx(*c);
        for (Job* job : batch) {
            try {
                SqlTransaction one(*c);
                (*job->work)(*c, job->after);
                one.commit();
            } catch (const SqlConflict&) {
                // Another process's transaction holds what this write needs
                // and waits for ours: the write runs again in the next batch.
                job->after.clear();
                if (++job->conflicts < kMaxConflicts) {
                    retry.push_back(job);
                    continue;
                }
                job->error = std::current_exception();
            } catch (...) {
                job->error = std::current_exception();
                job->after.clear();
            }
        }
        if (generation_) generation = raiseGeneration(*c);
        tx.commit();
        if (generation_) generation_->committed(generation);
    } catch (...) {
        failed = std::current_exception();
        // It may have committed all the same.
        if (generation_) generation_->lost();
    }
    // The in-memory state follows only what is durable, in commit order.
    std::vector<Job*> finished;
    for (Job* job : batch) {
        if (std::find(retry.begin(), retry.end(), job) != retry.end()) {
            if (!failed) continue;
            job->error = failed;
        }
        finished.push_back(job);
        if (failed && !job->error) job->error = failed;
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

    lock.lock();
    for (Job* job : finished) job->done = true;
    if (!failed)
        for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue_.push_front(*it);
    ++stats_.batches;
    stats_.writes += finished.size();
    ++stats_.bySize[std::min(batch.size(), options_.maxBatch) - 1];
    leading_ = false;
    changed_.notify_all();
}

GroupCommit::Stats GroupCommit::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

}  // namespace marble::server

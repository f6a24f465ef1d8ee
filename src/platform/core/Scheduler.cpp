/*
 * Runs a scene's delayed calls and coroutine tasks against game time. Each run() first moves the
 * due calls into a separate list and fires them, then polls the tasks that were present when the
 * task loop began. Callbacks may add, cancel or clear work during the run, so entries in use are
 * emptied or marked dead and removed at the end.
 */
#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <exception>

namespace {
// A wait of whole steps ends on its step at any game time: the clock grows,
// and the same span from a later start rounds differently.
constexpr double kDueMargin = 1e-6;
}  // namespace

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Task failed: ") + e.what());
    } catch (...) {
        Log::error("Task failed with an unknown exception");
    }
}

bool Task::poll() {
    if (!h_ || h_.done()) return true;
    auto& p = h_.promise();
    if (!p.ready || p.ready()) {
        // The old condition is cleared before resuming, because the body may reach another
        // co_await and store its own.
        p.ready = {};
        h_.resume();
    }
    return h_.done();
}

void WaitSeconds::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
    // The deadline counts from the current phase's clock, so a wait begun in a fixed step is
    // measured from that step's time.
    const double deadline = Time::time() + seconds;
    h.promise().ready = [deadline] { return Time::time() >= deadline - kDueMargin; };
}

void Scheduler::invoke(const Component* owner, double delaySeconds, std::function<void()> fn) {
    if (!fn) return;
    // A negative delay counts as zero, and seq_ keeps calls with equal due times in the order they
    // were made.
    calls_.push_back({Time::time() + std::max(0.0, delaySeconds), seq_++, owner, std::move(fn)});
}

void Scheduler::start(const Component* owner, Task task) {
    if (task.done()) return;  // finished before its first suspension
    tasks_.push_back({owner, std::move(task)});
}

void Scheduler::cancelCalls(const Component* owner) {
    // Cancelled calls are emptied, not erased, so run() can go on walking running_ by index; it
    // skips empty ones.
    for (Call& c : calls_)
        if (c.owner == owner) c.fn = nullptr;
    for (Call& c : running_)
        if (c.owner == owner) c.fn = nullptr;
}

void Scheduler::dropOwner(const Component* owner) {
    if (!owner) return;
    cancelCalls(owner);
    for (Running& r : tasks_)
        if (r.owner == owner) r.dead = true;
}

void Scheduler::clear() {
    calls_.clear();
    for (Call& c : running_) c.fn = nullptr;
    for (Running& r : tasks_) r.dead = true;
    // During a run the tasks are only marked, since the loop still indexes tasks_; run() erases
    // them afterwards.
    if (!inRun_) tasks_.clear();
}

void Scheduler::run() {
    inRun_ = true;
    // Delayed calls that are due, earliest first; calls made now wait a frame.
    const double now = Time::time();
    std::stable_sort(calls_.begin(), calls_.end(),
                     [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    // With now at 1.0, a call due at 1.0000005 runs in this pass, while one due at 1.02 stays in
    // calls_.
    auto firstLater =
        std::find_if(calls_.begin(), calls_.end(), [now](const Call& c) { return c.due > now + kDueMargin; });
    running_.assign(std::make_move_iterator(calls_.begin()), std::make_move_iterator(firstLater));
    calls_.erase(calls_.begin(), firstLater);
    for (size_t i = 0; i < running_.size(); ++i) {
        if (!running_[i].fn) continue;
        // Moved to a local so that a call which cancels its own owner doesn't destroy the function
        // being executed.
        auto fn = std::move(running_[i].fn);
        running_[i].fn = nullptr;
        fn();
    }
    running_.clear();

    // Tasks started during this loop have already run up to their first wait.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        if (tasks_[i].dead) continue;
        // The body may start tasks and make tasks_ reallocate, so the task is polled from a local
        // and its entry is looked up again by index.
        Task task = std::move(tasks_[i].task);
        const bool finished = task.poll();
        // The body may have dropped its own owner; the task is then not put back and is destroyed
        // with the local.
        if (finished || tasks_[i].dead) {
            tasks_[i].dead = true;
        } else {
            tasks_[i].task = std::move(task);
        }
    }
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const Running& r) { return r.dead; }),
                 tasks_.end());
    inRun_ = false;
}

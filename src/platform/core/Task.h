// Task: a coroutine that the engine resumes once per frame until it is done.
//
//   Task fetch() {
//       co_await WaitSeconds{1.0f};
//       co_await WaitUntil{[&] { return request.done(); }};
//       ... handle the reply on the main thread ...
//   }
//   component.startTask(fetch());
//
// The body runs at once up to its first co_await. A task belongs to a component
// (or to its scene): when the owner goes away the task is destroyed unfinished,
// so code after its pending co_await never runs.
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

class Task {
public:
    struct promise_type {
        std::function<bool()> ready;  // resume on a frame where this holds; empty: next frame
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    // Resumes once if the awaited condition holds. Returns done().
    bool poll();

private:
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

// Awaitables for Task bodies.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const { h.promise().ready = {}; }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) { h.promise().ready = std::move(condition); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {  // game time
    float seconds;
    bool await_ready() const noexcept { return seconds <= 0; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
    void await_resume() const noexcept {}
};

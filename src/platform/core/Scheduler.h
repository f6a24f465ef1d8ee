// Scheduler: a scene's delayed calls and per-frame tasks.
//
// Delayed calls run in the frame's scheduler phase once their game time has
// come, earliest first (ties in the order they were made). Tasks resume once
// per frame in that phase. Both belong to an owner component, or to the scene
// when the owner is null, and are dropped with it.
#pragma once

#include "platform/core/Task.h"

#include <cstdint>
#include <functional>
#include <vector>

class Component;

class Scheduler {
public:
    void invoke(const Component* owner, double delaySeconds, std::function<void()> fn);
    void start(const Component* owner, Task task);
    void dropOwner(const Component* owner);  // its calls and tasks, unfinished
    void cancelCalls(const Component* owner);
    void clear();

    void run();  // once per frame

    size_t pendingCalls() const { return calls_.size(); }
    size_t runningTasks() const { return tasks_.size(); }

private:
    struct Call {
        double due;
        uint64_t seq;
        const Component* owner;
        std::function<void()> fn;
    };
    struct Running {
        const Component* owner;
        Task task;
        bool dead = false;
    };
    std::vector<Call> calls_;
    std::vector<Call> running_;  // the due calls being run now
    std::vector<Running> tasks_;
    uint64_t seq_ = 0;
    bool inRun_ = false;
};

/*
 * Holds the process-wide list of shared services, in joining order, and the quit flag that is
 * raised and cleared beside it. The state is built on first use.
 */
#include "platform/core/Subsystem.h"

#include <algorithm>

namespace {
struct State {
    std::vector<std::shared_ptr<Subsystem>> list;
    bool quit = false;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

namespace Subsystems {

void add(std::shared_ptr<Subsystem> sub) {
    if (sub) state().list.push_back(std::move(sub));
}

void remove(const Subsystem* sub) {
    auto& v = state().list;
    // Matches by address; removing a service that isn't listed changes nothing.
    v.erase(std::remove_if(v.begin(), v.end(), [sub](const auto& p) { return p.get() == sub; }), v.end());
}

void clear() { state().list.clear(); }
const std::vector<std::shared_ptr<Subsystem>>& all() { return state().list; }

void requestQuit() { state().quit = true; }
bool quitRequested() { return state().quit; }
void clearQuit() { state().quit = false; }

}  // namespace Subsystems

#include "online/AccountSync.h"

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/runtime/Engine.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/MarbleCollection.h"

namespace AccountSync {

namespace {

// Keeps upload tasks running across scene changes, resumed once a frame.
class UploadQueue : public Subsystem {
public:
    void afterUpdate() override {
        for (auto& t : tasks_) t.poll();
        std::erase_if(tasks_, [](const Task& t) { return t.done(); });
    }
    void add(Task t) {
        if (!t.done()) tasks_.push_back(std::move(t));
    }
    int running() const {
        int n = 0;
        for (const auto& t : tasks_) n += t.done() ? 0 : 1;
        return n;
    }

private:
    std::vector<Task> tasks_;
};

std::shared_ptr<UploadQueue> queue() {
    auto q = Engine::findSubsystem<UploadQueue>();
    if (!q) {
        q = std::make_shared<UploadQueue>();
        Engine::addSubsystem(q);
    }
    return q;
}

}  // namespace

Protocol::AccountRecord recordFromGlobals() {
    MarbleCollection::writeToGlobal();
    AbilityCollection::writeToGlobal();
    EmblemsCollection::writeToGlobal();
    Protocol::AccountRecord r;
    r.playerCash = GameGlobals::playerCash;
    r.emblemSelected = GameGlobals::emblemSelected;
    r.abilityA = GameGlobals::abilityA;
    r.abilityB = GameGlobals::abilityB;
    r.emblemStatus = GameGlobals::emblemStatus;
    r.levelStatus = GameGlobals::levelStatus;
    r.goldLevelStatus = GameGlobals::goldLevelStatus;
    r.noArtifacts = GameGlobals::noArtifacts;
    r.marbleStatus = GameGlobals::marbleStatus;
    r.abilityStatus = GameGlobals::abilityStatus;
    r.noThrows = GameGlobals::noThrows;
    r.noDeaths = GameGlobals::noDeaths;
    r.noAsteroidHits = GameGlobals::noAsteroidHits;
    r.achievementStatus = GameGlobals::achievementStatus;
    r.marbleSelected = GameGlobals::marbleSelected;
    r.isTemporary = GameGlobals::isTemporary;
    return r;
}

void applyRecord(const Protocol::AccountRecord& r) {
    GameGlobals::playerCash = static_cast<int>(r.playerCash);
    GameGlobals::emblemSelected = r.emblemSelected;
    GameGlobals::abilityA = r.abilityA;
    GameGlobals::abilityB = r.abilityB;
    GameGlobals::emblemStatus = r.emblemStatus;
    GameGlobals::levelStatus = r.levelStatus;
    GameGlobals::goldLevelStatus = r.goldLevelStatus;
    GameGlobals::noArtifacts = r.noArtifacts;
    GameGlobals::marbleStatus = r.marbleStatus;
    GameGlobals::abilityStatus = r.abilityStatus;
    GameGlobals::noThrows = static_cast<int>(r.noThrows);
    GameGlobals::noDeaths = static_cast<int>(r.noDeaths);
    GameGlobals::noAsteroidHits = static_cast<int>(r.noAsteroidHits);
    GameGlobals::achievementStatus = r.achievementStatus;
    GameGlobals::marbleSelected = r.marbleSelected;
    GameGlobals::loggedIn = true;
    GameGlobals::isTemporary = r.isTemporary;
    MarbleCollection::readFromGlobal();
    AbilityCollection::readFromGlobal();
    EmblemsCollection::readFromGlobal();
}

void updateAccountDataExtended(const std::string& nick) {
    queue()->add(
        ServerRequests::updateAccountDataExtended(nick, recordFromGlobals(), [](const Reply<bool>& r) {
            if (r.failed())
                Log::warning("updateAccountDataExtended ERROR *********** " + r.error);
            else if (!r.ok())
                Log::warning("updateAccountDataExtended ERROR *********** the server refused the record");
        }));
}

int uploadsInFlight() {
    auto q = Engine::findSubsystem<UploadQueue>();
    return q ? q->running() : 0;
}

namespace {
Task fetchAfterUploads(std::string nick, ServerRequests::Done<Protocol::AccountRecord> done) {
    const double until = Time::realtimeSinceStartup() + kUploadWait;
    const double untilGame = Time::time() + kUploadWait;
    // Real time bounds the wait in a window; game time bounds it headless.
    co_await WaitUntil{[until, untilGame] {
        return uploadsInFlight() == 0 || Time::realtimeSinceStartup() >= until || Time::time() >= untilGame;
    }};
    if (uploadsInFlight() > 0) Log::warning("Fetching the account record with an upload still on its way");
    std::optional<Reply<Protocol::AccountRecord>> got;
    auto fetch = ServerRequests::getAccountDataExtended(
        nick, [&got](const Reply<Protocol::AccountRecord>& r) { got = r; });
    co_await WaitUntil{[&fetch] { return fetch.poll(); }};
    if (got && done) done(*got);
}
}  // namespace

void fetchRecordWhenSettled(Component& owner, const std::string& nick,
                            ServerRequests::Done<Protocol::AccountRecord> done) {
    owner.startTask(fetchAfterUploads(nick, std::move(done)));
}

void resetForTests() {
    if (auto q = Engine::findSubsystem<UploadQueue>()) Engine::removeSubsystem(q.get());
}

}  // namespace AccountSync

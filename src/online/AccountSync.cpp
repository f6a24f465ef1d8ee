/*
 * Carries the player's progress between the game's globals and the server's account record.
 * recordFromGlobals() and applyRecord() mirror each other, so a new record field belongs in both.
 * Uploads go through the Outbox, and a fetch first gives waiting uploads a chance to go out, then
 * prefers a record still waiting over the one the server sent.
 */
#include "online/AccountSync.h"

#include <optional>

#include "online/Outbox.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/MarbleCollection.h"

namespace AccountSync {

Protocol::AccountRecord recordFromGlobals() {
    // The collections write their state into the globals first; otherwise the record would copy
    // older values.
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
    // Not a field of the record: applying one is what marks the player as logged in.
    GameGlobals::loggedIn = true;
    GameGlobals::isTemporary = r.isTemporary;
    // Must follow the assignments above, as the collections load from those globals.
    MarbleCollection::readFromGlobal();
    AbilityCollection::readFromGlobal();
    EmblemsCollection::readFromGlobal();
}

// The record is built at the moment of the call, so later changes to the globals need another
// upload.
void updateAccountDataExtended(const std::string& nick) { Outbox::uploadRecord(nick, recordFromGlobals()); }

bool uploadsWaiting(const std::string& nick) { return Outbox::pending(nick); }

namespace {
// The nickname and callback are taken by value because the task outlives the call that started it.
Task fetchAfterUploads(std::string nick, ServerRequests::Done<Protocol::AccountRecord> done) {
    bool settled = false;
    // The callback writes to a local of this coroutine, which stays alive across the waits below.
    auto settle = Outbox::settle(nick, kUploadWait, [&settled](bool allSent) {
        // Waiting is limited by kUploadWait; when it runs out the fetch goes ahead, and the
        // waiting record is put in further down.
        if (!allSent) Log::warning("Fetching the account record with an upload still waiting");
        settled = true;
    });
    co_await WaitUntil{[&] { return settle.poll() || settled; }};
    std::optional<Reply<Protocol::AccountRecord>> got;
    auto fetch = ServerRequests::getAccountDataExtended(
        nick, [&got](const Reply<Protocol::AccountRecord>& r) { got = r; });
    co_await WaitUntil{[&fetch] { return fetch.poll(); }};
    // The request ended without calling back, so done is not called either.
    if (!got) co_return;
    // A record still waiting to go up is newer than the server's copy.
    if (got->ok()) {
        if (auto local = Outbox::pendingRecord(nick)) {
            // The server's word on isTemporary is kept. If a record queued before a migration
            // still says true and the server says false, the result is the queued progress with
            // false.
            const bool temporary = got->value.isTemporary;
            got->value = *local;
            got->value.isTemporary = temporary;
        }
    }
    // A reply that is not ok is passed on unchanged, so the caller has to test it.
    if (done) done(*got);
}
}  // namespace

void fetchRecordWhenSettled(Component& owner, const std::string& nick,
                            ServerRequests::Done<Protocol::AccountRecord> done) {
    // The task is started on owner, the component that asked for the record.
    owner.startTask(fetchAfterUploads(nick, std::move(done)));
}

}  // namespace AccountSync

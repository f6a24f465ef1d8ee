// Outbox: record and score uploads that survive a lost network and a closed game.
//
// Every upload is first written to a journal in the data folder (atomically:
// a temporary file, synced, renamed over the old one) and then sent; it leaves
// the journal only when the server answered it. Unsent uploads are sent in
// order, one at a time, retried with a growing pause (1 s doubling to 60 s)
// while the game runs and again at the next start. A record upload replaces
// the older record uploads of the same account that wait; score uploads are
// each kept. An upload the server refuses (an "ERROR" record reply, an HTTP
// 4xx such as a write without the account's key) is logged and dropped, never
// retried for ever.
//
// Use:
//   Outbox::open(dataDir + "/outbox.json");                 // once, at start
//   Outbox::uploadRecord(GameGlobals::playerName, record);  // after each change
//   auto id = Outbox::uploadScore({level, nick, seconds, moves, art, a, b, marble});
//   // the level's end panel: "saved, will upload" while
//   Outbox::waiting(id)
//   // the title, before it fetches the record:
//   startTask(Outbox::settle(nick, 3.0, [](bool sent) { ... fetch, then:
//       if (auto local = Outbox::pendingRecord(nick)) apply *local, not the fetched one ... }));
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "online/Protocol.h"
#include "online/ServerRequests.h"
#include "platform/core/Task.h"

namespace Outbox {

using EntryId = int64_t;

enum class State {
    Waiting,  // in the journal, not answered yet (never failed, or will be retried)
    Sent,     // the server took it
    Refused,  // the server refused it; logged and dropped
    Unknown,  // not an id of this run
};

// Reads the journal (a missing or unreadable one is logged and starts empty)
// and starts sending what waits; the outbox joins the engine's frame.
void open(const std::string& journalPath);
// Forgets everything in memory and leaves the frame (tests; the journal stays).
void close();

EntryId uploadRecord(std::string nick, Protocol::AccountRecord record);
EntryId uploadScore(ServerRequests::ScoreUpload score);

State state(EntryId id);
// True while the upload (or the record upload that replaced it) waits.
bool waiting(EntryId id);
// True once a send of a waiting upload failed for lack of a network or a
// server: the "saved, will upload" case.
bool retrying(EntryId id);
// Anything of the account waits.
bool pending(std::string_view nick);
// The newest record upload of the account that waits.
std::optional<Protocol::AccountRecord> pendingRecord(std::string_view nick);
size_t size();

// Sends what waits now, without the pause.
void sendNow();
// sendNow(), then waits until nothing of `nick` waits or `maxSeconds` (real
// time) passed; done(true) when everything of the account reached the server.
Task settle(std::string nick, double maxSeconds, std::function<void(bool allSent)> done);

// One step: starts the next send when its time has come, takes a reply that
// arrived. The engine calls it every frame; tests may too.
void pump();

}  // namespace Outbox

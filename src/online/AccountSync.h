// AccountSync: the account record between GameGlobals and the server.
//
// Uploads are whole records, the last one wins. They go through the outbox,
// which outlives the scene that started them, so the title can wait for the
// ones still on their way before it fetches the record (a fetch that overtook
// a fresh upload would bring back the older progress).
#pragma once

#include <functional>
#include <string>

#include "online/Protocol.h"
#include "online/ServerRequests.h"

class Component;

namespace AccountSync {

// The record as GameGlobals holds it now (the catalogues written back first).
Protocol::AccountRecord recordFromGlobals();
// A fetched record into GameGlobals and the catalogues: every value, loggedIn
// set, isTemporary from the record.
void applyRecord(const Protocol::AccountRecord& record);

// Sends the whole record (through the outbox, which keeps it until the server
// has it). The shops and the level call this.
void updateAccountDataExtended(const std::string& nick);
// Something of the account still waits to go up.
bool uploadsWaiting(const std::string& nick);

// Seconds the title waits at most for uploads in flight before it fetches.
constexpr float kUploadWait = 3.0f;
// Fetches the record once the account's uploads reached the server (or
// kUploadWait seconds of real time passed); a record still waiting then wins
// over the fetched one. `done` runs with the reply as the owner's task.
void fetchRecordWhenSettled(Component& owner, const std::string& nick,
                            ServerRequests::Done<Protocol::AccountRecord> done);

}  // namespace AccountSync

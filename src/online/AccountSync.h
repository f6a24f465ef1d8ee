// AccountSync: the account record between GameGlobals and the server.
//
// Uploads are whole records, the last one wins. They run in a queue of their
// own that outlives the scene which started them, so the title can wait for
// the ones still on their way before it fetches the record (a fetch that
// overtook a fresh upload would bring back the older progress).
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

// Sends the whole record now; failures and refusals are logged and the values
// stay for the next upload. The shops and the level call this.
void updateAccountDataExtended(const std::string& nick);
// Uploads sent and not yet answered.
int uploadsInFlight();

// Seconds the title waits at most for uploads in flight before it fetches.
constexpr float kUploadWait = 3.0f;
// Fetches the record once no upload is in flight (or kUploadWait seconds of
// real time have passed); `done` runs with the reply as the owner's task.
void fetchRecordWhenSettled(Component& owner, const std::string& nick,
                            ServerRequests::Done<Protocol::AccountRecord> done);

void resetForTests();

}  // namespace AccountSync

// AccountKeys: the keys this device holds for game server accounts.
//
// The server gives a device a key when it creates, logs in to or migrates an
// account and asked for one; the device then sends it with every request for
// that account, and the server refuses that account's writes without it. Keys
// live in the sealed preference store (one entry per nickname), are flushed at
// once, are never logged, and are dropped at logout:
//
//   AccountKeys::forget(GameGlobals::playerName);   // in doLogout, before "PlayerName" goes
#pragma once

#include <string>
#include <string_view>

namespace AccountKeys {

// The key held for the account, or "" when none.
std::string of(std::string_view nick);
void remember(std::string_view nick, std::string_view key);
void forget(std::string_view nick);

}  // namespace AccountKeys

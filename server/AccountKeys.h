// Account keys: a device that asks for one gets a random 256-bit key when it
// creates, logs in to or migrates an account; from then on the account's
// writes need one of its keys. Only a hash bound to the account is stored, a
// few devices per account (the oldest dropped), and a presented key is
// compared with every stored hash in constant time, so neither the answer's
// content nor its timing tells how close a guess was. SQL only, no locking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/SqlDatabase.h"

namespace marble::server::accountkeys {

constexpr size_t kKeyBytes = 32;  // 256 bits, sent as 64 lower-case hex digits
constexpr size_t kDevicesPerAccount = 5;

// Issues a fresh key for the account, marks the account keyed and drops its
// oldest keys beyond the limit. Returns the key (to send once, never to log).
std::string issue(SqlConnection& c, int64_t account);
// True when `key` is one of the account's keys. With `recordUse` (a write,
// under the store's write lock) the device's last use is noted, once an hour.
bool matches(SqlConnection& c, int64_t account, std::string_view key, bool recordUse = true);
// Drops every key of the account but `keep` (a password change).
void dropOthers(SqlConnection& c, int64_t account, std::string_view keep);
void dropAll(SqlConnection& c, int64_t account);

struct Device {
    int64_t id = 0;
    int64_t createdAt = 0;  // seconds since 1970, UTC
    int64_t lastUsedAt = 0;
};
std::vector<Device> devices(SqlConnection& c, int64_t account);
// Revokes one device's key; false when the account has no such device.
bool revoke(SqlConnection& c, int64_t account, int64_t device);

}  // namespace marble::server::accountkeys

/*
 * Makes, checks and removes the keys that devices present for an account, keeping only hashes in
 * account_keys. issue() draws random bytes, returns their hex text to the caller and stores
 * hashOf() of it; matches() hashes a presented key the same way and looks for an equal row. Both
 * sides must go through hashOf() unchanged, because altering its message text would stop existing
 * keys from matching.
 */
#include "server/AccountKeys.h"

#include <sodium.h>

#include "server/StoreDetail.h"

namespace marble::server::accountkeys {
namespace {

using detail::toInt;

constexpr int64_t kLastUseGranularity = 3600;  // seconds; fewer writes for the device list

// sodium_bin2hex also writes a closing NUL, so 32 bytes need a buffer of 65; pop_back() then
// leaves the 64 digits.
std::string hex(const unsigned char* bytes, size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

// Accepts just the spelling that hex() produces. Upper-case digits are refused, since the hash
// covers the text and not the bytes it stands for.
bool wellFormed(std::string_view key) {
    if (key.size() != kKeyBytes * 2) return false;
    for (char ch : key)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
    return true;
}

// The stored form: a hash of the key bound to its account, so a key cannot
// stand for another account even where two rows were equal.
std::string hashOf(int64_t account, std::string_view key) {
    // The account number ends at the colon, so two different pairs of account and key cannot run
    // together into the same message.
    const std::string message = "marble-account-key:" + std::to_string(account) + ":" + std::string(key);
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    return hex(out, sizeof out);
}

}  // namespace

std::string issue(SqlConnection& c, int64_t account) {
    unsigned char bytes[kKeyBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string key = hex(bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    const int64_t now = detail::nowSeconds();
    c.run("INSERT INTO account_keys (account_id, key_hash, created_at, last_used_at) VALUES (?, ?, ?, ?)",
          {account, hashOf(account, key), now, now});
    // The flag outlives the keys: dropAll() and revoke() leave it set, so an account without any
    // key still counts as keyed.
    c.run("UPDATE accounts SET keyed = 1 WHERE id = ?", {account});
    // The newest few devices keep their keys.
    c.run(
        "DELETE FROM account_keys WHERE account_id = ? AND id NOT IN (SELECT id FROM account_keys WHERE "
        "account_id = ? ORDER BY id DESC LIMIT " +
            std::to_string(kDevicesPerAccount) + ")",
        {account, account});
    return key;
}

bool matches(SqlConnection& c, int64_t account, std::string_view key, bool recordUse) {
    auto rows =
        c.run("SELECT id, key_hash, last_used_at FROM account_keys WHERE account_id = ?", {account}).rows;
    // A key of the wrong shape is compared too, against a hash it cannot have.
    const std::string presented =
        wellFormed(key) ? hashOf(account, key) : std::string(crypto_generichash_BYTES * 2, 'x');
    // Zero stands for no match, so the loop needs no early exit to report its result.
    int64_t found = 0, lastUsed = 0;
    // Every stored hash is compared, whole, whatever matched before.
    for (const SqlRow& r : rows) {
        const std::string& stored = r[1];
        const bool same = stored.size() == presented.size() &&
                          sodium_memcmp(stored.data(), presented.data(), presented.size()) == 0;
        if (same) {
            found = toInt(r[0]);
            lastUsed = toInt(r[2]);
        }
    }
    if (!found || !wellFormed(key)) return false;
    const int64_t now = detail::nowSeconds();
    // A key last noted at second 1000 is written again from second 4600 on; uses in between cause
    // no UPDATE.
    if (recordUse && now - lastUsed >= kLastUseGranularity)
        c.run("UPDATE account_keys SET last_used_at = ? WHERE id = ?", {now, found});
    return true;
}

// A `keep` of the wrong shape turns into an empty string, which equals no stored hash, so every
// key of the account goes.
void dropOthers(SqlConnection& c, int64_t account, std::string_view keep) {
    const std::string kept = wellFormed(keep) ? hashOf(account, keep) : std::string();
    c.run("DELETE FROM account_keys WHERE account_id = ? AND key_hash <> ?", {account, kept});
}

void dropAll(SqlConnection& c, int64_t account) {
    c.run("DELETE FROM account_keys WHERE account_id = ?", {account});
}

std::vector<Device> devices(SqlConnection& c, int64_t account) {
    std::vector<Device> out;
    for (auto& r :
         c.run("SELECT id, created_at, last_used_at FROM account_keys WHERE account_id = ? ORDER BY id",
               {account})
             .rows)
        out.push_back(Device{toInt(r[0]), toInt(r[1]), toInt(r[2])});
    return out;
}

// The account is part of the condition, so a device number that belongs to another account deletes
// nothing and gives false.
bool revoke(SqlConnection& c, int64_t account, int64_t device) {
    return c.run("DELETE FROM account_keys WHERE account_id = ? AND id = ?", {account, device}).changes == 1;
}

}  // namespace marble::server::accountkeys

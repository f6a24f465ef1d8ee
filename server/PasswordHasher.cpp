/*
 * Hashes and checks passwords with libsodium's crypto_pwhash, limiting by semaphore how many run
 * at once. The constructor starts libsodium, settles the cost and then makes the reference hash.
 * Hashing and checking both enter, compute, and leave before looking at the outcome, so a failed
 * computation does not keep its place.
 */
#include "server/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace marble::server {

namespace {
constexpr auto kMaxWait = std::chrono::seconds(3);
}

PasswordHasher::PasswordHasher(HashCost cost, unsigned slots)
    : cost_(cost), slots_(static_cast<std::ptrdiff_t>(std::clamp(slots, 1u, 1024u))) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    // Raised before the reference hash is made, so that hash costs the same as later ones.
    cost_.passes = std::max<unsigned long long>(cost_.passes, 2);
    cost_.memoryMiB = std::max<size_t>(cost_.memoryMiB, 19);
    char pw[33];
    randombytes_buf(pw, 32);
    pw[32] = 0;
    auto h = hash(std::string(pw, 32));
    if (!h) throw std::runtime_error("cannot compute the reference password hash (out of memory?)");
    dummy_ = *h;
}

bool PasswordHasher::enter() { return slots_.try_acquire_for(kMaxWait); }

std::optional<std::string> PasswordHasher::hash(const std::string& password) {
    if (!enter()) return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    int rc = crypto_pwhash_str(out, password.data(), password.size(), cost_.passes, cost_.memoryMiB * 1024 * 1024);
    leave();
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

PasswordHasher::Result PasswordHasher::verify(const std::string& stored, const std::string& password) {
    if (!enter()) return Result::busy;
    // Passes and memory are read from the stored hash, not cost_, so hashes made at another cost
    // still verify.
    int rc = crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size());
    leave();
    return rc == 0 ? Result::match : Result::mismatch;
}

void PasswordHasher::verifyDummy(const std::string& password) { verify(dummy_, password); }

}  // namespace marble::server

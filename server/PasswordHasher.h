// argon2id password hashes computed in a bounded pool: hashing costs memory
// and time, so only a few run at once and the other endpoints keep answering.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>
#include <string>

namespace marble::server {

struct HashCost {
    unsigned long long passes = 2;  // argon2 passes, at least 2
    size_t memoryMiB = 19;          // at least 19
};

class PasswordHasher {
public:
    PasswordHasher(HashCost cost, unsigned slots);

    enum class Result { match, mismatch, busy };

    // A new hash of the password, or nothing when the pool is saturated or out of memory.
    std::optional<std::string> hash(const std::string& password);
    Result verify(const std::string& stored, const std::string& password);
    // Runs a verification against a throwaway hash, so a check of an unknown
    // nickname takes as long as one of a known one.
    // Answers busy or mismatch.
    Result verifyDummy(const std::string& password);

    // Requests hashing or waiting to, now.
    unsigned inFlight() const { return inFlight_.load(std::memory_order_relaxed); }

private:
    bool enter();
    void leave();

    HashCost cost_;
    std::counting_semaphore<1024> slots_;
    // Requests hashing or waiting to; beyond the limit they are turned away at
    // once, so password requests never hold more than a few request threads.
    std::atomic<unsigned> inFlight_{0};
    unsigned maxInFlight_;
    std::string dummy_;
};

}  // namespace marble::server

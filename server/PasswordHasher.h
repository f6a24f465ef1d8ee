// argon2id password hashes computed in a bounded pool: hashing costs memory
// and time, so only a few run at once and the other endpoints keep answering.
#pragma once

#include <chrono>
#include <optional>
#include <semaphore>
#include <string>

namespace marble::server {

struct HashCost {
    unsigned long long passes = 2;  // argon2 passes, at least 2
    size_t memoryMiB = 19;           // at least 19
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
    void verifyDummy(const std::string& password);

private:
    bool enter();
    void leave() { slots_.release(); }

    HashCost cost_;
    std::counting_semaphore<1024> slots_;
    std::string dummy_;
};

}  // namespace marble::server

// Limits on the endpoints an attacker would hammer. Per client address, on
// account creation, password checks and password changes: a token bucket per
// address and kind, `burst` requests at once, refilled at `perMinute`. Per
// account, on failed password checks: a few are free, then each further
// failure doubles the wait before the next check, so many addresses together
// cannot guess one account's password quickly.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace marble::server {

struct RateLimit {
    double perMinute = 0;  // 0 = unlimited
    double burst = 0;
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : limit_(limit) {}
    // True when the address may go on; takes one token.
    bool allow(const std::string& address);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    RateLimit limit_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

struct FailureLimit {
    int freeFailures = 5;  // 0 = unlimited
    double firstWaitSeconds = 1;
    double longestWaitSeconds = 900;
};

class FailureBackoff {
public:
    explicit FailureBackoff(FailureLimit limit) : limit_(limit) {}
    // False while the account must wait; a refused attempt is not a failure.
    bool allow(const std::string& account);
    void failed(const std::string& account);
    // A right password: the account starts afresh.
    void succeeded(const std::string& account);

private:
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point last, waitUntil;
    };
    void forgetOld(std::chrono::steady_clock::time_point now);
    FailureLimit limit_;
    std::mutex mutex_;
    std::unordered_map<std::string, Failures> accounts_;
};

}  // namespace marble::server

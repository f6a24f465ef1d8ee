// Per-client-address limits on the endpoints an attacker would hammer:
// account creation, password checks and password changes. A token bucket per
// address and kind: `burst` requests at once, refilled at `perMinute`.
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

}  // namespace marble::server

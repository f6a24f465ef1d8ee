#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace marble::server {

bool RateLimiter::allow(const std::string& address) {
    if (limit_.perMinute <= 0) return true;
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000) {
        // Forget addresses whose buckets are full again.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double minutes = std::chrono::duration<double>(now - it->second.last).count() / 60.0;
            if (it->second.tokens + minutes * limit_.perMinute >= limit_.burst)
                it = buckets_.erase(it);
            else
                ++it;
        }
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{limit_.burst, now});
    Bucket& b = it->second;
    double minutes = std::chrono::duration<double>(now - b.last).count() / 60.0;
    b.tokens = std::min(limit_.burst, b.tokens + minutes * limit_.perMinute);
    b.last = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

namespace {

// Accounts tracked at most; names that were never an account count too, so
// the answers do not tell which exist.
constexpr size_t kMaxTracked = 200000;
constexpr auto kForgetAfter = std::chrono::hours(1);

}  // namespace

void FailureBackoff::forgetOld(std::chrono::steady_clock::time_point now) {
    for (auto it = accounts_.begin(); it != accounts_.end();)
        if (now - it->second.last > kForgetAfter && now >= it->second.waitUntil)
            it = accounts_.erase(it);
        else
            ++it;
}

bool FailureBackoff::allow(const std::string& account) {
    if (limit_.freeFailures <= 0) return true;
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(account);
    if (it == accounts_.end()) return true;
    if (now - it->second.last > kForgetAfter && now >= it->second.waitUntil) {
        accounts_.erase(it);
        return true;
    }
    return now >= it->second.waitUntil;
}

void FailureBackoff::failed(const std::string& account) {
    if (limit_.freeFailures <= 0) return;
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (accounts_.size() >= kMaxTracked && !accounts_.count(account)) {
        forgetOld(now);
        // Still full: the oldest tenth gives way, so this runs once per many failures.
        if (accounts_.size() >= kMaxTracked) {
            std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> byAge;
            byAge.reserve(accounts_.size());
            for (const auto& [name, f] : accounts_) byAge.emplace_back(f.last, name);
            auto cut = byAge.begin() + static_cast<std::ptrdiff_t>(byAge.size() / 10);
            std::nth_element(byAge.begin(), cut, byAge.end());
            for (auto it = byAge.begin(); it != cut; ++it) accounts_.erase(it->second);
        }
    }
    Failures& f = accounts_[account];
    if (now - f.last > kForgetAfter && now >= f.waitUntil) f.count = 0;
    f.last = now;
    if (++f.count <= limit_.freeFailures) return;
    double wait = limit_.firstWaitSeconds * std::pow(2.0, std::min(f.count - limit_.freeFailures - 1, 30));
    wait = std::min(wait, limit_.longestWaitSeconds);
    f.waitUntil = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(wait));
}

void FailureBackoff::succeeded(const std::string& account) {
    if (limit_.freeFailures <= 0) return;
    std::lock_guard lock(mutex_);
    accounts_.erase(account);
}

}  // namespace marble::server

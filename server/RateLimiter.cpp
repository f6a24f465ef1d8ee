#include "server/RateLimiter.h"

#include <algorithm>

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

}  // namespace marble::server

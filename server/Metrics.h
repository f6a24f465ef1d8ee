// What an operator's monitoring scrapes from /metrics, in the Prometheus text
// format: requests and their latency per endpoint, replies by status, and the
// store's password-hashing pool, commit batches and index size. Counting is
// lock-free; the text is made on request.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace marble::server {

class GameStore;

class Metrics {
public:
    // Endpoint names known in advance; any other is counted as "other".
    explicit Metrics(const std::vector<std::string>& endpoints);

    // An endpoint's request answered with the status after the seconds.
    void request(const std::string& endpoint, int status, double seconds);
    // Any reply the server sent (also refusals before an endpoint).
    void reply(int status);

    std::string text(GameStore& store) const;

    static constexpr std::array<double, 14> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                        0.025,  0.05,    0.1,    0.25,  0.5,    1,     2.5};

private:
    struct Endpoint {
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};
        std::atomic<uint64_t> count{0};
        std::atomic<uint64_t> micros{0};
        // By status class: 2xx, 4xx, 5xx, other.
        std::array<std::atomic<uint64_t>, 4> byClass{};
    };
    static size_t classOf(int status);

    std::vector<std::string> names_;
    std::unordered_map<std::string, size_t> index_;
    std::vector<Endpoint> endpoints_;
    // Statuses 100 to 599.
    std::array<std::atomic<uint64_t>, 500> statuses_{};
};

}  // namespace marble::server

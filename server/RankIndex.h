// An in-memory order-statistic index of one board: every entry's position (the
// number of entries ahead of it) is found in logarithmic time, so positions
// stay fast on boards of millions of entries where an SQL COUNT grows with the
// rank. Built from the database at start and updated with every write.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace marble::server {

// Ordering key: smaller is better, compared field by field.
struct RankKey {
    double first = 0;   // time (time boards), moves (moves view), -balance (richest)
    double second = 0;  // moves (time boards), time (moves view)
    int64_t run = 0;    // the earlier run ranks first
    int64_t account = 0;

    friend bool operator<(const RankKey& a, const RankKey& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        if (a.run != b.run) return a.run < b.run;
        return a.account < b.account;
    }
    friend bool operator==(const RankKey&, const RankKey&) = default;
};

// What a board shows of an entry besides its key: artifact flag, abilities A
// and B, marble.
using RankInfo = std::array<int32_t, 4>;

struct RankEntry {
    RankKey key;
    RankInfo info{};
};

class RankIndex {
public:
    RankIndex();
    ~RankIndex();
    RankIndex(RankIndex&&) noexcept;
    RankIndex& operator=(RankIndex&&) noexcept;

    // Puts or replaces the account's entry.
    void set(const RankKey& key, const RankInfo& info = {});
    void erase(int64_t account);
    // Position of the account's entry, or nothing when it has none.
    std::optional<int64_t> position(int64_t account) const;
    std::optional<RankEntry> entry(int64_t account) const;
    // The first n entries, best first.
    std::vector<RankEntry> top(size_t n) const;
    size_t size() const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::unordered_map<int64_t, RankEntry> byAccount_;
};

}  // namespace marble::server

// The board index against a brute-force sort, over random operations with
// many ties, repeated identical runs and changes at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "server/RankIndex.h"

namespace marble::server {
namespace {

TEST(RankIndexTest, MatchesBruteForceOverRandomOperations) {
    std::mt19937_64 rng(1234);
    RankIndex index;
    std::map<int64_t, RankKey> truth;
    auto bruteRank = [&](const RankKey& k) {
        int64_t n = 0;
        for (auto& [a, other] : truth) n += other < k;
        return n;
    };
    int64_t run = 0;
    for (int op = 0; op < 100000; ++op) {
        int64_t account = static_cast<int64_t>(rng() % 400);
        int kind = static_cast<int>(rng() % 10);
        if (kind == 0) {
            index.erase(account);
            truth.erase(account);
        } else if (kind <= 6) {
            // Few distinct times and moves: ties everywhere.
            RankKey k{double(rng() % 20) * 0.5, double(rng() % 4), ++run, account};
            if (kind == 6 && !truth.empty()) {
                // The same time and moves as someone else's, later.
                auto it = truth.begin();
                std::advance(it, static_cast<long>(rng() % truth.size()));
                k.first = it->second.first;
                k.second = it->second.second;
            }
            index.set(k, {int32_t(account % 2), -1, -1, 0});
            truth[account] = k;
        } else if (kind == 7 && !truth.empty()) {
            // Repeating an entry exactly changes nothing.
            auto it = truth.begin();
            std::advance(it, static_cast<long>(rng() % truth.size()));
            index.set(it->second);
        }
        auto it = truth.find(account);
        auto pos = index.position(account);
        if (it == truth.end()) {
            ASSERT_FALSE(pos.has_value());
        } else {
            ASSERT_TRUE(pos.has_value());
            ASSERT_EQ(*pos, bruteRank(it->second)) << "operation " << op;
        }
        if (op % 5000 == 0 || op == 99999) {
            std::vector<RankKey> sorted;
            for (auto& [a, k] : truth) sorted.push_back(k);
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(index.size(), sorted.size());
            auto top = index.top(10);
            ASSERT_EQ(top.size(), std::min<size_t>(10, sorted.size()));
            for (size_t i = 0; i < top.size(); ++i) ASSERT_EQ(top[i].key, sorted[i]);
            for (size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(*index.position(sorted[i].account), int64_t(i));
                auto front = index.positionAmongFirst(sorted[i].account, 5);
                ASSERT_EQ(front.has_value(), i < 5);
                if (front) {
                    ASSERT_EQ(*front, int64_t(i));
                }
            }
        }
    }
}

TEST(RankIndexTest, FirstAndSecondPlaceSwap) {
    RankIndex index;
    index.set({10, 3, 1, 1});
    index.set({11, 3, 2, 2});
    EXPECT_EQ(*index.position(1), 0);
    EXPECT_EQ(*index.position(2), 1);
    index.set({9, 3, 3, 2});
    EXPECT_EQ(*index.position(2), 0);
    EXPECT_EQ(*index.position(1), 1);
    // A tie on time and moves goes to the earlier run.
    index.set({9, 3, 4, 1});
    EXPECT_EQ(*index.position(2), 0);
    EXPECT_EQ(*index.position(1), 1);
    EXPECT_FALSE(index.position(3).has_value());
}

}  // namespace
}  // namespace marble::server

// The board index against a brute-force sort, over random operations with
// many ties, repeated identical runs and changes at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "server/RankIndex.h"

namespace marble::server {
namespace {

// Drives the index and a plain std::map, keyed by account, through the same seeded random writes,
// then demands that places, leading rows and stored values agree. A place is zero-based and equals
// the number of smaller keys; run numbers keep growing in the random tests, so no two accounts tie
// completely there. Further tests cover bulk filling, the limits on values that can be packed, and
// saving and reloading. Whole selects which of the two leading key numbers has to be a whole
// number, and the larger tests go through both layouts.
TEST(RankIndexTest, MatchesBruteForceOverRandomOperations) {
    std::mt19937_64 rng(1234);
    RankIndex index;
    std::map<int64_t, RankKey> truth;
    auto bruteRank = [&](const RankKey& k) {
        int64_t n = 0;
        // The comparison adds 0 or 1. Of two keys equal but for runs 5 and 9, the later counts the
        // earlier and gets 1; a key is not less than itself, so the entry needs no skipping.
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
                // Both numbers are copied but the new run is kept, so the run alone must place the
                // copy behind its source, unless both belong to the same account.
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
                // Limited to the first 5, the lookup must answer for places 0 to 4 and give no
                // value from place 5 on, though the account is on the board.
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
    // Setting an account again replaces its key and adds no second entry: 9 beats 10, so account 2
    // overtakes account 1.
    index.set({9, 3, 3, 2});
    EXPECT_EQ(*index.position(2), 0);
    EXPECT_EQ(*index.position(1), 1);
    // A tie on time and moves goes to the earlier run.
    index.set({9, 3, 4, 1});
    // Both accounts now hold 9 and 3; run 3 of account 2 stays ahead of run 4 of account 1.
    EXPECT_EQ(*index.position(2), 0);
    EXPECT_EQ(*index.position(1), 1);
    EXPECT_FALSE(index.position(3).has_value());
}

// Boards large enough to split and empty blocks, filled in order and then
// changed at random, on both key layouts; every shown value comes back.
TEST(RankIndexTest, FilledInOrderThenChangedMatchesBruteForce) {
    for (auto whole : {RankIndex::Whole::second, RankIndex::Whole::first}) {
        SCOPED_TRACE(whole == RankIndex::Whole::first ? "moves first" : "time first");
        std::mt19937_64 rng(99);
        const bool movesFirst = whole == RankIndex::Whole::first;
        auto randomKey = [&](int64_t run, int64_t account) {
            double time = double(rng() % 50) * 0.25, moves = double(rng() % 6);
            // Moves, the whole number, go where the layout expects them. With 50 times and 6 move
            // counts, 6000 entries share 300 pairs, about 20 runs to each.
            return movesFirst ? RankKey{moves, time, run, account} : RankKey{time, moves, run, account};
        };
        auto randomInfo = [&] {
            return RankInfo{int32_t(rng() % 2), int32_t(rng() % 10) - 1, int32_t(rng() % 10) - 1,
                            int32_t(rng() % 20)};
        };
        std::map<int64_t, RankEntry> truth;
        std::vector<RankEntry> fill;
        int64_t run = 0;
        for (int64_t a = 0; a < 6000; ++a) fill.push_back({randomKey(++run, a), randomInfo()});
        std::sort(fill.begin(), fill.end(), [](auto& x, auto& y) { return x.key < y.key; });
        RankIndex index(whole);
        for (auto& e : fill) {
            index.append(e.key, e.info);
            truth[e.key.account] = e;
        }
        // Out of order and repeated appends fall back to a plain set.
        index.append(fill[10].key, fill[10].info);
        // Account 7000 is not in the fill, and its random key will normally belong inside the
        // board, not at its end. The repeated append above leaves truth as it is, since key and
        // info are the same.
        RankEntry early{randomKey(++run, 7000), randomInfo()};
        index.append(early.key, early.info);
        truth[7000] = early;
        auto check = [&] {
            std::vector<RankEntry> sorted;
            for (auto& [a, e] : truth) sorted.push_back(e);
            std::sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.key < y.key; });
            ASSERT_EQ(index.size(), sorted.size());
            auto top = index.top(25);
            for (size_t i = 0; i < top.size(); ++i) ASSERT_EQ(top[i].key, sorted[i].key);
            for (size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(*index.position(sorted[i].key.account), int64_t(i));
                auto e = index.entry(sorted[i].key.account);
                ASSERT_EQ(e->key, sorted[i].key);
                ASSERT_EQ(e->info, sorted[i].info);
            }
        };
        check();
        for (int op = 0; op < 20000; ++op) {
            // Accounts from 6000 up, apart from 7000, are absent at the start, so the loop also
            // inserts new accounts and erases missing ones.
            const int64_t account = int64_t(rng() % 7200);
            if (rng() % 3 == 0) {
                index.erase(account);
                truth.erase(account);
                ASSERT_FALSE(index.position(account).has_value());
            } else {
                RankEntry e{randomKey(++run, account), randomInfo()};
                index.set(e.key, e.info);
                truth[account] = e;
            }
            if (op % 4000 == 0) check();
        }
        check();
        // Emptied entirely, then used again.
        for (auto& [a, e] : truth) index.erase(a);
        // Erasing account by account must leave no stale row or count behind; the entry set next
        // then has to be first.
        EXPECT_EQ(index.size(), 0u);
        EXPECT_TRUE(index.top(10).empty());
        index.set(early.key, early.info);
        EXPECT_EQ(*index.position(7000), 0);
    }
}

TEST(RankIndexTest, KeysThatDoNotPackAreRefused) {
    struct Case {
        const char* what;
        RankKey key;
        RankInfo info;
    };
    // Each case breaks one limit while the rest is valid. The default layout wants the second
    // number whole, so 2.5 is refused there.
    const Case cases[] = {
        {"fractional moves", {1.0, 2.5, 1, 1}, {}},
        {"negative moves", {1.0, -1, 1, 1}, {}},
        {"account past 32 bits", {1.0, 2, 1, int64_t(1) << 33}, {}},
        {"negative run", {1.0, 2, -4, 1}, {}},
        {"ability below -1", {1.0, 2, 1, 1}, {0, -2, -1, 0}},
        {"marble past 255", {1.0, 2, 1, 1}, {0, -1, -1, 256}},
    };
    for (const Case& c : cases) {
        RankIndex index;
        EXPECT_THROW(index.set(c.key, c.info), std::out_of_range) << c.what;
        EXPECT_EQ(index.size(), 0u) << c.what;
    }
}

TEST(RankIndexTest, PackedEntriesLoadBackIntoTheSameIndex) {
    std::mt19937_64 rng(99);
    for (auto whole : {RankIndex::Whole::second, RankIndex::Whole::first}) {
        RankIndex index(whole);
        int64_t run = 0;
        for (int op = 0; op < 20000; ++op) {
            const int64_t account = int64_t(rng() % 3000);
            if (rng() % 8 == 0) {
                index.erase(account);
                continue;
            }
            const double whole1 = double(rng() % 50), real = double(rng() % 30) * 0.25;
            RankKey k = whole == RankIndex::Whole::second ? RankKey{real, whole1, ++run, account}
                                                          : RankKey{whole1, real, ++run, account};
            // The last value reaches 255, the largest that still packs, so losing its top bit
            // would show after reloading.
            index.set(k, {int32_t(rng() % 2), int32_t(rng() % 128) - 1, -1, int32_t(rng() % 256)});
        }
        const auto saved = index.packed();
        ASSERT_EQ(saved.size(), index.size());
        RankIndex loaded(whole);
        ASSERT_TRUE(loaded.load(saved.data(), saved.size()));
        ASSERT_EQ(loaded.size(), index.size());
        const auto a = index.top(index.size()), b = loaded.top(loaded.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].key, b[i].key);
            ASSERT_EQ(a[i].info, b[i].info);
            ASSERT_EQ(loaded.position(a[i].key.account), int64_t(i));
        }
        // The loaded index takes writes like a filled one.
        loaded.set(whole == RankIndex::Whole::second ? RankKey{-1, 0, ++run, 5000}
                                                     : RankKey{0, -1, ++run, 5000});
        // A real part of -1 sorts ahead of the others, which are zero or more; with moves first,
        // this relies on 0 being the lowest move count. The old leader moves down to place 1.
        ASSERT_EQ(loaded.position(5000), 0);
        ASSERT_EQ(loaded.position(a[0].key.account), 1);

        // Out of order, or an account twice: refused, and nothing is kept.
        struct Case {
            const char* name;
            std::function<void(std::vector<RankIndex::Packed>&)> spoil;
        };
        // Swapping breaks the order. The repeated account leaves the runs distinct, so order alone
        // need not reveal it. NaN compares false with everything and can slip through an order
        // test, above all in front, where nothing precedes it. Infinity at the end is still in
        // rising order and has to be refused for not being finite.
        const Case cases[] = {
            {"swapped", [](auto& v) { std::swap(v[10], v[11]); }},
            {"repeated account", [](auto& v) { v[20].account = v[400].account; }},
            {"not a number", [](auto& v) { v[30].real = std::nan(""); }},
            {"first not a number", [](auto& v) { v[0].real = std::nan(""); }},
            {"infinite last", [](auto& v) { v.back().real = INFINITY; }},
        };
        for (const Case& c : cases) {
            auto bad = saved;
            c.spoil(bad);
            RankIndex refused(whole);
            // An entry is put in beforehand to show that a failed load also drops the old content
            // and leaves the index empty.
            refused.set({0, 0, 1, 1});
            EXPECT_FALSE(refused.load(bad.data(), bad.size())) << c.name;
            EXPECT_EQ(refused.size(), 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace marble::server

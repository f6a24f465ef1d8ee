// An in-memory order-statistic index of one board: every entry's position (the
// number of entries ahead of it) is found in logarithmic time, so positions
// stay fast on boards of millions of entries where an SQL COUNT grows with the
// rank. Built from the database at start and updated with every write.
//
// Entries are packed into 24 bytes and kept sorted in blocks of a few hundred
// (no heap node per entry); a flat hash table finds an account's block and a
// Fenwick tree over the blocks' sizes gives the count ahead of a block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
    // Which key field holds a whole number (moves): the second on time boards
    // and the richest board, the first on the moves view. That field must be a
    // whole number from 0 to 2^32-1; accounts fit 32 bits, runs 41 bits, the
    // artifact flag 0 or 1, abilities -1 to 126 and the marble 0 to 255.
    // A key outside throws std::out_of_range.
    enum class Whole { second, first };

    explicit RankIndex(Whole whole = Whole::second);

    // Puts or replaces the account's entry.
    void set(const RankKey& key, const RankInfo& info = {});
    // Adds an entry after every present one (a fill in key order); any other
    // key, or an account already present, goes through set().
    void append(const RankKey& key, const RankInfo& info = {});
    void erase(int64_t account);
    void clear();
    // Position of the account's entry, or nothing when it has none.
    std::optional<int64_t> position(int64_t account) const;
    std::optional<RankEntry> entry(int64_t account) const;
    // Position of the account when it is among the first n entries.
    std::optional<int64_t> positionAmongFirst(int64_t account, size_t n) const;
    // The first n entries, best first.
    std::vector<RankEntry> top(size_t n) const;
    size_t size() const { return size_; }
    // Bytes held (blocks, hash table, block order), for reports.
    size_t memoryBytes() const;
    // Gives back spare capacity after a fill.
    void shrink();

    // The packed form of an entry.
    struct Packed {
        double real;     // the field that is not a whole number
        uint32_t whole;  // moves
        uint32_t account;
        uint64_t runAndInfo;  // run in the high 41 bits, info in the low 23
    };

    // Every entry packed, best first (what a snapshot keeps).
    std::vector<Packed> packed() const;
    // Replaces the contents with entries from packed(); false, leaving the
    // index empty, when they are not strictly in order or repeat an account.
    bool load(const Packed* entries, size_t n);

private:
    struct Block {
        std::vector<Packed> items;
    };

    bool less(const Packed& a, const Packed& b) const;
    Packed pack(const RankKey& key, const RankInfo& info) const;
    RankEntry unpack(const Packed& p) const;

    // Hash table: account -> block id.
    uint32_t* findSlot(uint32_t account) const;
    void hashPut(uint32_t account, uint32_t block);
    bool hashPutNew(uint32_t account, uint32_t block);  // false when present
    void hashErase(uint32_t account);
    void hashGrow(size_t capacity);
    size_t slotOf(uint32_t account) const;

    size_t offsetIn(const Block& b, uint32_t account) const;
    void insertPacked(const Packed& p);
    void appendLast(const Packed& p);  // p ranks after every entry present
    void removeAt(uint32_t block, size_t offset);
    void split(uint32_t block);
    void dropBlock(uint32_t block);
    void reorder();  // order positions and the Fenwick tree from order_

    void fenwickAdd(size_t orderPos, int64_t delta);
    int64_t fenwickBefore(size_t orderPos) const;

    Whole whole_;
    size_t size_ = 0;
    std::vector<Block> blocks_;
    std::vector<uint32_t> freeBlocks_;
    std::vector<uint32_t> order_;     // block ids, best first
    std::vector<uint32_t> orderPos_;  // by block id
    std::vector<int64_t> fenwick_;    // over order positions
    // Open addressing, linear probing; key 0 marks an empty slot (accounts
    // are stored plus one).
    std::vector<std::array<uint32_t, 2>> slots_;
    size_t used_ = 0;
};

}  // namespace marble::server

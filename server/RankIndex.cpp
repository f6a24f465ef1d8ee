/*
 * Keeps a board in rank order while entries come, go and move. A write packs the key, finds the
 * account's block through the hash table, removes the old entry if its rank changes, and inserts
 * the new one by binary search over blocks and then inside one. A position is the Fenwick sum of
 * the blocks ahead plus the offset within the block. Block ids stay fixed while order_ says how
 * they rank, so hash table, order_, orderPos_ and tree must agree after each public call. No
 * method takes a lock.
 */
#include "server/RankIndex.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace marble::server {
namespace {

// A block splits in two past kMaxBlock; a fill leaves room for inserts.
constexpr size_t kMaxBlock = 512;
// Leaves 64 free places, so scattered inserts after a fill do not split blocks at once.
constexpr size_t kFillBlock = 448;
// Flag 1 bit, two abilities 7 bits each, marble 8 bits; the other 41 bits hold the run.
constexpr int kInfoBits = 23;
constexpr uint64_t kMaxRun = (uint64_t(1) << (64 - kInfoBits)) - 1;

uint32_t wholeOf(double v) {
    // Written as a negated range test so that NaN is refused too; 3.5 fails on the floor
    // comparison.
    if (!(v >= 0 && v <= 4294967295.0) || std::floor(v) != v)
        throw std::out_of_range("rank index: the whole-number field is out of range");
    return static_cast<uint32_t>(v);
}

// The offset makes the lowest allowed value 0: with offset 1 and 7 bits, -1 is stored as 0 and 126
// as 127, while 127 throws.
uint32_t smallField(int32_t v, int32_t offset, int bits) {
    int64_t s = int64_t(v) + offset;
    if (s < 0 || s >= (int64_t(1) << bits)) throw std::out_of_range("rank index: shown value out of range");
    return static_cast<uint32_t>(s);
}

// Spreads neighbouring account ids over the full 32 bits. slotOf() depends on the high bits, which
// small ids would otherwise leave at zero.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

RankIndex::RankIndex(Whole whole) : whole_(whole) {}

// Same order as RankKey's operator<, on packed entries. The info bits are shifted out, so a change
// of info does not move an entry, and the account as last field keeps entries of different
// accounts from tying.
bool RankIndex::less(const Packed& a, const Packed& b) const {
    if (whole_ == Whole::second) {
        if (a.real != b.real) return a.real < b.real;
        if (a.whole != b.whole) return a.whole < b.whole;
    } else {
        if (a.whole != b.whole) return a.whole < b.whole;
        if (a.real != b.real) return a.real < b.real;
    }
    const uint64_t ra = a.runAndInfo >> kInfoBits, rb = b.runAndInfo >> kInfoBits;
    if (ra != rb) return ra < rb;
    return a.account < b.account;
}

RankIndex::Packed RankIndex::pack(const RankKey& key, const RankInfo& info) const {
    Packed p{};
    const bool wholeSecond = whole_ == Whole::second;
    p.real = wholeSecond ? key.first : key.second;
    p.whole = wholeOf(wholeSecond ? key.second : key.first);
    // UINT32_MAX itself is refused: the hash table stores account plus one, which would wrap to 0,
    // the mark of an empty slot.
    if (key.account < 0 || key.account >= int64_t(UINT32_MAX))
        throw std::out_of_range("rank index: account id out of range");
    p.account = static_cast<uint32_t>(key.account);
    if (key.run < 0 || uint64_t(key.run) > kMaxRun)
        throw std::out_of_range("rank index: run id out of range");
    // Info {1, 4, -1, 9} gives 1 + (5 << 1) + 0 + (9 << 15) = 294923. unpack() must mirror these
    // shifts and offsets.
    const uint64_t bits = smallField(info[0], 0, 1) | smallField(info[1], 1, 7) << 1 |
                          smallField(info[2], 1, 7) << 8 | uint64_t(smallField(info[3], 0, 8)) << 15;
    p.runAndInfo = uint64_t(key.run) << kInfoBits | bits;
    return p;
}

RankEntry RankIndex::unpack(const Packed& p) const {
    RankEntry e;
    const double whole = double(p.whole);
    e.key.first = whole_ == Whole::second ? p.real : whole;
    e.key.second = whole_ == Whole::second ? whole : p.real;
    e.key.run = int64_t(p.runAndInfo >> kInfoBits);
    e.key.account = int64_t(p.account);
    const uint64_t bits = p.runAndInfo;
    e.info = {int32_t(bits & 1), int32_t((bits >> 1) & 127) - 1, int32_t((bits >> 8) & 127) - 1,
              int32_t((bits >> 15) & 255)};
    return e;
}

// ---- hash table ---------------------------------------------------------------

size_t RankIndex::slotOf(uint32_t account) const {
    // Any table size, not only powers of two: it is sized to the board.
    return size_t((uint64_t(mix(account)) * slots_.size()) >> 32);
}

// Probes until the account or an empty slot. The loop ends because inserts keep the table at most
// 80% full. The pointer is good until the table next grows or shifts entries.
uint32_t* RankIndex::findSlot(uint32_t account) const {
    if (slots_.empty()) return nullptr;
    const uint32_t tag = account + 1;
    for (size_t i = slotOf(account);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        auto& s = const_cast<std::array<uint32_t, 2>&>(slots_[i]);
        if (s[0] == tag) return &s[1];
        if (s[0] == 0) return nullptr;
    }
}

void RankIndex::hashGrow(size_t capacity) {
    std::vector<std::array<uint32_t, 2>> old;
    old.swap(slots_);
    // Slot numbers depend on the table size, so the entries are put in again rather than copied.
    // The capacity passed must leave them under the 80% limit.
    slots_.assign(std::max<size_t>(capacity, 8), {0, 0});
    used_ = 0;
    for (auto& s : old)
        if (s[0]) hashPut(s[0] - 1, s[1]);
}

void RankIndex::hashPut(uint32_t account, uint32_t block) {
    if (uint32_t* b = findSlot(account)) {
        *b = block;
        return;
    }
    // With 8 slots six accounts fit; the seventh gives 70 > 64 and grows the table to 8 + 4 + 8 =
    // 20.
    if ((used_ + 1) * 10 > slots_.size() * 8) hashGrow(slots_.size() + slots_.size() / 2 + 8);
    const uint32_t tag = account + 1;
    for (size_t i = slotOf(account);; i = i + 1 == slots_.size() ? 0 : i + 1)
        if (slots_[i][0] == 0) {
            slots_[i] = {tag, block};
            ++used_;
            return;
        }
}

void RankIndex::hashErase(uint32_t account) {
    if (slots_.empty()) return;
    const uint32_t tag = account + 1;
    size_t i = slotOf(account);
    while (slots_[i][0] != tag) {
        if (slots_[i][0] == 0) return;
        i = i + 1 == slots_.size() ? 0 : i + 1;
    }
    // Backward shift: later members of the run move into the hole when their
    // home slot does not lie between the hole and them.
    size_t hole = i;
    // A lookup stops at the first empty slot, so a plain hole would hide entries that had probed
    // past it. In a table of 8 with the hole at 6, an entry in slot 0 with home 7 stays, while one
    // with home 6 moves into the hole, and its old slot becomes the next hole.
    for (size_t j = hole + 1 == slots_.size() ? 0 : hole + 1; slots_[j][0];
         j = j + 1 == slots_.size() ? 0 : j + 1) {
        const size_t home = slotOf(slots_[j][0] - 1);
        const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!between) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = {0, 0};
    --used_;
}

// ---- blocks -------------------------------------------------------------------

void RankIndex::fenwickAdd(size_t orderPos, int64_t delta) {
    // Node i, counted from 1, sums as many positions as its lowest set bit, ending at i. A change
    // at position 4 touches nodes 5, 6, 8 and so on.
    for (size_t i = orderPos + 1; i <= fenwick_.size(); i += i & (~i + 1)) fenwick_[i - 1] += delta;
}

int64_t RankIndex::fenwickBefore(size_t orderPos) const {
    int64_t n = 0;
    // For order position 6 it adds node 6 (positions 4 and 5) and node 4 (positions 0 to 3).
    for (size_t i = orderPos; i > 0; i -= i & (~i + 1)) n += fenwick_[i - 1];
    return n;
}

// Needed when a block enters or leaves the middle of order_, since later positions shift. The tree
// is built in one pass: a node's sum is complete when the loop reaches it, and is then added to
// its parent.
void RankIndex::reorder() {
    orderPos_.assign(blocks_.size(), 0);
    fenwick_.assign(order_.size(), 0);
    for (size_t i = 0; i < order_.size(); ++i) {
        orderPos_[order_[i]] = uint32_t(i);
        fenwick_[i] += int64_t(blocks_[order_[i]].items.size());
        const size_t parent = i + ((i + 1) & (~(i + 1) + 1));
        if (parent < fenwick_.size()) fenwick_[parent] += fenwick_[i];
    }
}

// A plain scan over one block, bounded by the block size. Throwing means the hash table and the
// blocks disagree.
size_t RankIndex::offsetIn(const Block& b, uint32_t account) const {
    for (size_t i = 0; i < b.items.size(); ++i)
        if (b.items[i].account == account) return i;
    throw std::logic_error("rank index: account missing from its block");
}

void RankIndex::dropBlock(uint32_t block) {
    // The id is kept for reuse instead of being erased from blocks_, which would renumber later
    // blocks and make their hash entries wrong.
    order_.erase(order_.begin() + orderPos_[block]);
    blocks_[block].items = {};
    freeBlocks_.push_back(block);
    reorder();
}

// Leaves the hash entry alone: set() overwrites it through the insert that follows, and erase()
// has removed it before.
void RankIndex::removeAt(uint32_t block, size_t offset) {
    auto& items = blocks_[block].items;
    items.erase(items.begin() + long(offset));
    --size_;
    if (items.empty())
        dropBlock(block);
    else
        fenwickAdd(orderPos_[block], -1);
}

void RankIndex::split(uint32_t block) {
    uint32_t fresh;
    if (!freeBlocks_.empty()) {
        fresh = freeBlocks_.back();
        freeBlocks_.pop_back();
    } else {
        fresh = uint32_t(blocks_.size());
        blocks_.emplace_back();
    }
    // References are taken after emplace_back, which may move the blocks.
    auto& from = blocks_[block].items;
    auto& to = blocks_[fresh].items;
    // A block of 513 keeps 256 entries and hands the later 257 to the new block, which goes right
    // behind it in the order.
    const size_t half = from.size() / 2;
    to.reserve(kMaxBlock);
    to.assign(from.begin() + long(half), from.end());
    from.resize(half);
    for (const Packed& p : to) hashPut(p.account, fresh);
    order_.insert(order_.begin() + orderPos_[block] + 1, fresh);
    reorder();
}

void RankIndex::insertPacked(const Packed& p) {
    if (order_.empty()) {
        uint32_t b = freeBlocks_.empty() ? uint32_t(blocks_.size()) : freeBlocks_.back();
        if (freeBlocks_.empty())
            blocks_.emplace_back();
        else
            freeBlocks_.pop_back();
        blocks_[b].items.reserve(kMaxBlock);
        order_.push_back(b);
        reorder();
    }
    // The first block whose last entry is not ahead of p, else the last block
    // (an empty one is the only block of an empty index: it has no last entry).
    auto it = std::partition_point(order_.begin(), order_.end(), [&](uint32_t b) {
        // With blocks ending at 10, 20 and 30, a key of 15 goes to the second block; 35 is past
        // them all and goes to the last.
        return !blocks_[b].items.empty() && less(blocks_[b].items.back(), p);
    });
    if (it == order_.end()) --it;
    const uint32_t b = *it;
    auto& items = blocks_[b].items;
    auto at = std::partition_point(items.begin(), items.end(), [&](const Packed& q) { return less(q, p); });
    items.insert(at, p);
    ++size_;
    fenwickAdd(orderPos_[b], 1);
    // Has to come before the split, which points the accounts it moves, perhaps this one, at the
    // new block.
    hashPut(p.account, b);
    if (items.size() > kMaxBlock) split(b);
}

// ---- the interface ------------------------------------------------------------

void RankIndex::set(const RankKey& key, const RankInfo& info) {
    // Packing throws on a bad key before anything is changed, so the old entry survives.
    const Packed p = pack(key, info);
    if (uint32_t* b = findSlot(p.account)) {
        const uint32_t block = *b;
        const size_t at = offsetIn(blocks_[block], p.account);
        Packed& old = blocks_[block].items[at];
        // Neither is ahead of the other, so the run is the same as well and just the info bits
        // change; positions stay as they are.
        if (!less(old, p) && !less(p, old)) {
            old.runAndInfo = p.runAndInfo;
            return;
        }
        removeAt(block, at);
    }
    insertPacked(p);
}

void RankIndex::append(const RankKey& key, const RankInfo& info) {
    const Packed p = pack(key, info);
    // The empty test comes first because back() needs a block. Blocks in order_ hold at least one
    // entry, as removing the last one drops the block.
    if (order_.empty() || findSlot(p.account) || !less(blocks_[order_.back()].items.back(), p)) {
        set(key, info);
        return;
    }
    appendLast(p);
}

std::vector<RankIndex::Packed> RankIndex::packed() const {
    std::vector<Packed> out;
    out.reserve(size_);
    for (uint32_t b : order_) out.insert(out.end(), blocks_[b].items.begin(), blocks_[b].items.end());
    return out;
}

bool RankIndex::load(const Packed* entries, size_t n) {
    clear();
    // The whole input is checked before building. The searches rely on strict order, and a NaN
    // would break the comparisons.
    for (size_t i = 0; i < n; ++i) {
        const Packed& p = entries[i];
        if (!std::isfinite(p.real) || p.account == UINT32_MAX || (i > 0 && !less(entries[i - 1], p)))
            return false;
    }
    // Full blocks with room for inserts, one tree build, one probe an entry.
    hashGrow(n * 10 / 7 + 8);
    // Rounds up: 1,000 entries make 3 blocks of 448, 448 and 104.
    const size_t blocks = (n + kFillBlock - 1) / kFillBlock;
    blocks_.resize(blocks);
    order_.resize(blocks);
    // Accounts come in rank order, scattered over the table: its slots are
    // fetched a few entries ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < std::min(n, kAhead); ++i) __builtin_prefetch(&slots_[slotOf(entries[i].account)]);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t from = b * kFillBlock, to = std::min(n, from + kFillBlock);
        blocks_[b].items.assign(entries + from, entries + to);
        order_[b] = uint32_t(b);
        for (size_t i = from; i < to; ++i) {
            if (i + kAhead < n) __builtin_prefetch(&slots_[slotOf(entries[i + kAhead].account)], 1);
            // Strict order does not rule out one account under two different keys, so the repeat
            // is caught here.
            if (!hashPutNew(entries[i].account, uint32_t(b))) {
                clear();
                return false;
            }
        }
    }
    size_ = n;
    reorder();
    return true;
}

// Checks and inserts in a single probe, where hashPut() searches first and then probes again.
bool RankIndex::hashPutNew(uint32_t account, uint32_t block) {
    if ((used_ + 1) * 10 > slots_.size() * 8) hashGrow(slots_.size() + slots_.size() / 2 + 8);
    const uint32_t tag = account + 1;
    for (size_t i = slotOf(account);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        if (slots_[i][0] == tag) return false;
        if (slots_[i][0] == 0) {
            slots_[i] = {tag, block};
            ++used_;
            return true;
        }
    }
}

// Needs a block to be present and an account not yet in the index. Starting a block at the end
// shifts no other position, so the tree can be extended without reorder().
void RankIndex::appendLast(const Packed& p) {
    uint32_t last = order_.back();
    if (blocks_[last].items.size() >= kFillBlock) {
        const uint32_t fresh = freeBlocks_.empty() ? uint32_t(blocks_.size()) : freeBlocks_.back();
        if (freeBlocks_.empty())
            blocks_.emplace_back();
        else
            freeBlocks_.pop_back();
        blocks_[fresh].items.reserve(kMaxBlock);
        order_.push_back(fresh);
        orderPos_.resize(blocks_.size());
        orderPos_[fresh] = uint32_t(order_.size() - 1);
        // A new last block: the tree gains a node covering it alone and the
        // nodes below that close at it.
        const size_t i = order_.size() - 1;
        int64_t below = 0;
        // For the eighth block, i = 7 and low = 0, so nodes 7, 6 and 4 are added, covering the
        // seven blocks before it. For the seventh, low = i and the node covers itself alone. The
        // new block is still empty; fenwickAdd() below counts its first entry.
        for (size_t low = i & (i + 1), j = i; j > low; j -= j & (~j + 1)) below += fenwick_[j - 1];
        fenwick_.push_back(below);
        last = fresh;
    }
    blocks_[last].items.push_back(p);
    ++size_;
    fenwickAdd(orderPos_[last], 1);
    hashPut(p.account, last);
}

void RankIndex::erase(int64_t account) {
    // Without the range test the cast would wrap, and account 2^32 + 5 would erase account 5.
    if (account < 0 || account >= int64_t(UINT32_MAX)) return;
    const uint32_t a = uint32_t(account);
    uint32_t* b = findSlot(a);
    if (!b) return;
    // The block id is copied first, because hashErase() may move another account into the slot b
    // points to.
    const uint32_t block = *b;
    hashErase(a);
    removeAt(block, offsetIn(blocks_[block], a));
}

// Keeps the choice of whole-number field and drops the rest.
void RankIndex::clear() { *this = RankIndex(whole_); }

std::optional<int64_t> RankIndex::position(int64_t account) const {
    if (account < 0 || account >= int64_t(UINT32_MAX)) return std::nullopt;
    const uint32_t a = uint32_t(account);
    const uint32_t* b = findSlot(a);
    if (!b) return std::nullopt;
    // Counted from 0: with 448 and 300 entries in the blocks ahead and offset 12, the position is
    // 760.
    return fenwickBefore(orderPos_[*b]) + int64_t(offsetIn(blocks_[*b], a));
}

std::optional<RankEntry> RankIndex::entry(int64_t account) const {
    if (account < 0 || account >= int64_t(UINT32_MAX)) return std::nullopt;
    const uint32_t a = uint32_t(account);
    const uint32_t* b = findSlot(a);
    if (!b) return std::nullopt;
    return unpack(blocks_[*b].items[offsetIn(blocks_[*b], a)]);
}

std::optional<int64_t> RankIndex::positionAmongFirst(int64_t account, size_t n) const {
    auto p = position(account);
    // Positions start at 0, so n = 100 accepts 0 to 99.
    if (!p || *p >= int64_t(n)) return std::nullopt;
    return p;
}

std::vector<RankEntry> RankIndex::top(size_t n) const {
    std::vector<RankEntry> out;
    for (uint32_t b : order_)
        for (const Packed& p : blocks_[b].items) {
            // Tested before adding, so n = 0 gives an empty list; an n beyond the size gives the
            // whole board.
            if (out.size() >= n) return out;
            out.push_back(unpack(p));
        }
    return out;
}

size_t RankIndex::memoryBytes() const {
    // Counts capacity rather than size, so spare room is included.
    size_t n = sizeof(*this) + blocks_.capacity() * sizeof(Block) + slots_.capacity() * sizeof(slots_[0]) +
               (order_.capacity() + orderPos_.capacity() + freeBlocks_.capacity()) * sizeof(uint32_t) +
               fenwick_.capacity() * sizeof(int64_t);
    for (const Block& b : blocks_) n += b.items.capacity() * sizeof(Packed);
    return n;
}

void RankIndex::shrink() {
    // 1,000 accounts get 1,258 slots, just under the 80% limit, so a few more inserts make the
    // table grow again. One at least 60% full, as after load() of a large board, is left alone.
    if (used_ * 10 < slots_.size() * 6) hashGrow(used_ * 10 / 8 + 8);
    for (Block& b : blocks_) b.items.shrink_to_fit();
    blocks_.shrink_to_fit();
}

}  // namespace marble::server

// Boards answered from memory: one order-statistic index per board and level
// and one for the balances, built from the database at start and told of every
// committed write. Every account is in the name table, so look-ups of boards
// never reach the database.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "server/Boards.h"
#include "server/IndexSnapshot.h"
#include "server/Validation.h"

namespace marble::server {
namespace {

// Every account's nickname and look-up key, packed: the texts in one arena,
// an offset per account id (ids are dense) and a flat hash table from key to
// account that keeps each key's hash beside it (a probe reads a text only
// when the hashes agree). A rename appends the new texts; the old ones stay
// unused.
class NameTable {
public:
    void put(int64_t account, std::string_view nick, std::string_view key) {
        // Slots store account + 1 with 0 for empty, so UINT32_MAX is refused: adding one would
        // wrap it to 0. An id out of range is dropped without a word to the caller.
        if (account < 0 || account >= int64_t(UINT32_MAX)) return;
        // The old key goes while byId_ still points at the old texts: eraseKey compares keys
        // through byId_ and would not recognise the slot once the offset below has moved on.
        if (auto old = textsOf(account)) eraseKey(old->second);
        const size_t id = size_t(account);
        // Ids skipped by the growth get kNone and so read as accounts without texts.
        if (byId_.size() <= id) byId_.resize(id + 1, kNone);
        byId_[id] = uint32_t(arena_.size());
        appendText(nick);
        appendText(key);
        putKey(uint32_t(account), key);
    }

    // The view points into arena_, and an append may move the arena, so a caller copies the text
    // before it lets go of the lock. An unknown account gives an empty view.
    std::string_view nick(int64_t account) const {
        auto t = textsOf(account);
        return t ? t->first : std::string_view();
    }

    std::optional<int64_t> find(std::string_view key) const {
        if (slots_.empty()) return std::nullopt;
        const uint32_t h = hashOf(key);
        // The probe has no other end than a match or an empty slot. It stops because putKey keeps
        // at least a fifth of the slots empty.
        for (size_t i = home(h);; i = next(i)) {
            if (!slots_[i].account) return std::nullopt;
            if (holds(slots_[i], h, key)) return int64_t(slots_[i].account - 1);
        }
    }

    // Accounts of an empty table, in rising id order, with at most `bytes`
    // of texts: the texts first, then the keys with their slots fetched a
    // few keys ahead (they are scattered over the table).
    void load(const std::vector<snapshot::Name>& names, uint64_t bytes) {
        // The names section holds an id besides the lengths and texts of each account, so its size
        // covers the two length bytes that appendText puts before each text, and the arena is not
        // moved while it fills.
        arena_.reserve(size_t(bytes));
        // The last name has the highest id because the names come in rising order; that sizes the
        // table for all of them at once.
        if (!names.empty()) byId_.assign(size_t(names.back().account) + 1, kNone);
        // Half full at most: an insert in linear probing then looks at a few slots.
        rehash(names.size() * 2 + 16);
        // The hashes are kept from the first pass so that the second knows the home slot of a key
        // before its turn comes.
        std::vector<uint32_t> hashes(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            byId_[names[i].account] = uint32_t(arena_.size());
            appendText(names[i].nick);
            appendText(names[i].key);
            hashes[i] = hashOf(textsOf(names[i].account)->second);
        }
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < names.size(); ++i) {
            // The home slots fetched here stay right because putKey does not grow the table in
            // this loop: 100 names get 216 slots, far below the four fifths at which it would.
            if (i + kAhead < names.size()) __builtin_prefetch(&slots_[home(hashes[i + kAhead])], 1);
            putKey(names[i].account, textsOf(names[i].account)->second, hashes[i]);
        }
    }

    size_t memoryBytes() const {
        return arena_.capacity() + byId_.capacity() * sizeof(uint32_t) + slots_.capacity() * sizeof(Slot);
    }
    void shrink() {
        arena_.shrink_to_fit();
        byId_.shrink_to_fit();
    }

    // Every account's texts, in rising id order.
    void each(const std::function<void(const snapshot::Name&)>& take) const {
        // Walking the ids upwards gives the rising order that snapshot::write asks for. The views
        // handed out hold only as long as the table is unchanged.
        for (size_t id = 0; id < byId_.size(); ++id)
            if (auto t = textsOf(int64_t(id))) take(snapshot::Name{uint32_t(id), t->first, t->second});
    }

private:
    // Marks an id without texts in byId_, where the other values are offsets into arena_.
    static constexpr uint32_t kNone = UINT32_MAX;

    // A text is stored as its length in two bytes, low byte first, then its characters: length 300
    // becomes 44 and 1 (44 + 1 * 256). Longer texts are cut at 65535, the most two bytes can tell.
    void appendText(std::string_view t) {
        const auto n = uint16_t(std::min<size_t>(t.size(), 65535));
        arena_.push_back(char(n & 255));
        arena_.push_back(char(n >> 8));
        arena_.append(t.data(), n);
    }
    // Moves `at` past the text, so a second call reads the key that follows the nickname. The
    // casts to uint8_t matter where char is signed: a length byte of 200 would otherwise turn
    // negative and spoil the sum.
    std::string_view textAt(size_t& at) const {
        const size_t n = size_t(uint8_t(arena_[at])) | size_t(uint8_t(arena_[at + 1])) << 8;
        std::string_view t(arena_.data() + at + 2, n);
        at += 2 + n;
        return t;
    }
    std::optional<std::pair<std::string_view, std::string_view>> textsOf(int64_t account) const {
        if (account < 0 || size_t(account) >= byId_.size() || byId_[size_t(account)] == kNone)
            return std::nullopt;
        size_t at = byId_[size_t(account)];
        // Read in a statement of its own: both reads move `at`, and the order in which function
        // arguments are evaluated is not fixed.
        auto nick = textAt(at);
        return std::make_pair(nick, textAt(at));
    }

    struct Slot {
        uint32_t account = 0;  // account + 1; 0 is empty
        uint32_t hash = 0;
    };

    // Hashes live only as long as the process. The snapshot carries the texts, and load computes
    // the hashes afresh, so std::hash may differ from one build to the next.
    static uint32_t hashOf(std::string_view key) { return uint32_t(std::hash<std::string_view>{}(key)); }
    // Scales the 32-bit hash to the table size without a division, for a table of any size: hash
    // 0x80000000 is half the range and lands in slot 50 of 100. A changed table size changes every
    // home, hence rehash.
    size_t home(uint32_t hash) const { return size_t((uint64_t(hash) * slots_.size()) >> 32); }
    size_t next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    // Only for a slot in use: an empty one has account 0, and 0 - 1 names no account whose text
    // could be read. Callers test for that first.
    bool holds(const Slot& s, uint32_t hash, std::string_view key) const {
        return s.hash == hash && textsOf(s.account - 1)->second == key;
    }

    void rehash(size_t size) {
        // After the swap slots_ is the new empty table and `old` holds the entries to move. The
        // size must exceed the number of entries, or the search for a free slot would not end.
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& o : old) {
            if (!o.account) continue;
            // The kept hash gives the new home without reading a text, and the keys are distinct
            // already, so the first free slot will do. used_ stays as it is.
            size_t i = home(o.hash);
            while (slots_[i].account) i = next(i);
            slots_[i] = o;
        }
    }

    void putKey(uint32_t account, std::string_view key) { putKey(account, key, hashOf(key)); }
    void putKey(uint32_t account, std::string_view key, uint32_t h) {
        // Grows before the table is more than four fifths full, and before home() is asked, since
        // that depends on the size. With 16 slots the 13th key triggers it (130 > 128) and the
        // table goes to 40; a table without slots starts at 16.
        if ((used_ + 1) * 10 > slots_.size() * 8) rehash(slots_.size() + slots_.size() / 2 + 16);
        for (size_t i = home(h);; i = next(i)) {
            if (!slots_[i].account) {
                slots_[i] = {account + 1, h};
                ++used_;
                return;
            }
            if (holds(slots_[i], h, key)) {
                slots_[i].account = account + 1;  // the name passed to another account
                return;
            }
        }
    }

    void eraseKey(std::string_view key) {
        if (slots_.empty()) return;
        const uint32_t h = hashOf(key);
        size_t i = home(h);
        for (;; i = next(i)) {
            if (!slots_[i].account) return;
            if (holds(slots_[i], h, key)) break;
        }
        // Simply emptying the slot would cut the probe chains running through it, and find would
        // stop there and miss later keys. Instead, entries further along move back into the hole
        // until the chain ends at an empty slot.
        size_t hole = i;
        for (size_t j = next(hole); slots_[j].account; j = next(j)) {
            const size_t at = home(slots_[j].hash);
            // An entry stays when its home lies after the hole and up to its own slot, as its
            // probe never crosses the hole. With the hole at 3, the entry in slot 5 stays if its
            // home is 4 and moves if it is 2. The second form covers a chain that wrapped past the
            // end: hole 8, slot 1, home 9 stays.
            const bool between = hole <= j ? (hole < at && at <= j) : (hole < at || at <= j);
            if (!between) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --used_;
    }

    std::string arena_;
    std::vector<uint32_t> byId_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Start-up progress on the log, at most once a second.
class FillProgress {
public:
    // last_ begins at the start time, so a fill shorter than a second logs no progress.
    void step(const char* what, size_t done) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::seconds(1)) return;
        last_ = now;
        std::fprintf(stderr, "marble-server: filling the rank index: %zu %s, %.1f s\n", done, what,
                     seconds());
    }
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_ = start_;
};

// Readers share mutex_, and a write takes it alone. Until fill has run, reads of the boards throw
// and writes queue in pending_, guarded by pendingMutex_; fill then replays them and sets ready_.
// Where both mutexes are held, mutex_ is taken first.
class IndexedBoards final : public Boards {
public:
    IndexedBoards(std::string snapshotFile, const DatabaseStamp& stamp)
        : snapshotFile_(std::move(snapshotFile)), stamp_(stamp) {
        for (RankIndex& index : boards_[size_t(Board::moves)]) index = RankIndex(RankIndex::Whole::first);
    }

    void fill(SqlConnection& c) override {
        // Held for the whole fill, so anything that needs the boards must test ready_ before it
        // asks for this lock or wait until the end.
        std::unique_lock lock(mutex_);
        if (!loadSnapshot()) load(c);
        {
            // Writes committed during the fill, in their order; the fill may have
            // read them already, and applying one again changes nothing.
            std::lock_guard pending(pendingMutex_);
            for (auto& step : pending_) step();
            pending_.clear();
            // Set while pendingMutex_ is still held: a write that came before is in the queue just
            // replayed, and one that comes after sees true and waits for mutex_. Set outside the
            // lock, a write could join the queue after its last replay and be lost.
            ready_ = true;
        }
        // Readers and writes can go on while the old file is being deleted.
        lock.unlock();
        // Not the file itself: a shutdown may be writing the next one already.
        if (!snapshotFile_.empty()) snapshot::removeRetired(snapshotFile_);
    }
    bool ready() const override { return ready_; }

    std::optional<int64_t> accountId(SqlConnection& c, const std::string& nick) override {
        const std::string key = nicknameKey(nick);
        if (!ready_) {
            // Writes look names up while the index fills.
            auto rows = c.run("SELECT id FROM accounts WHERE nick_key = ?", {key}).rows;
            if (rows.empty()) return std::nullopt;
            return std::stoll(rows[0][0]);
        }
        // From here on the connection is not used. The database answers above without this lock,
        // which the fill holds to its end.
        std::shared_lock lock(mutex_);
        return names_.find(key);
    }

    std::optional<std::pair<int64_t, BoardEntry>> entry(SqlConnection&, Board board, int level,
                                                        int64_t account) override {
        checkReady();
        std::shared_lock lock(mutex_);
        const RankIndex& index = boardOf(board, level);
        auto e = index.entry(account);
        if (!e) return std::nullopt;
        // The position is there because the entry was found under the same lock. The nickname is
        // left empty; the caller has only the account to go by.
        return std::make_pair(*index.position(account),
                              BoardEntry{"", timeOf(board, e->key), movesOf(board, e->key), e->info});
    }

    std::vector<BoardEntry> top(SqlConnection&, Board board, int level, size_t n) override {
        checkReady();
        std::shared_lock lock(mutex_);
        std::vector<BoardEntry> out;
        // nickOf copies each nickname while the lock is held, as a rename could move the arena the
        // views point into.
        for (const RankEntry& e : boardOf(board, level).top(n))
            out.push_back(BoardEntry{nickOf(e.key.account), timeOf(board, e.key), movesOf(board, e.key), e.info});
        return out;
    }

    std::string positionFlags(SqlConnection&, int64_t account) override {
        checkReady();
        std::string flags = "00000";
        std::shared_lock lock(mutex_);
        // The levels are merged into one text: an account at position 0 on one level and position
        // 2 on another gets "10100". How often a position is held does not show.
        for (const RankIndex& index : boards_[size_t(Board::time)])
            if (auto p = index.positionAmongFirst(account, 5)) flags[size_t(*p)] = '1';
        return flags;
    }

    std::vector<RichEntry> richest(SqlConnection&, size_t n) override {
        checkReady();
        std::shared_lock lock(mutex_);
        std::vector<RichEntry> out;
        for (const RankEntry& e : richest_.top(n))
            out.push_back(RichEntry{nickOf(e.key.account), static_cast<int64_t>(-e.key.first)});
        return out;
    }

    std::optional<std::pair<int64_t, int64_t>> richestPosition(SqlConnection&, int64_t account) override {
        checkReady();
        std::shared_lock lock(mutex_);
        auto e = richest_.entry(account);
        if (!e) return std::nullopt;
        // Balances are stored negated, so the sign is turned back here.
        return std::make_pair(*richest_.position(account), static_cast<int64_t>(-e->key.first));
    }

    void accountNamed(int64_t account, const std::string& nick, int64_t cash, const std::string&) override {
        // The step may run long after this call has returned, so it captures copies. The key is
        // worked out here, before any lock is taken.
        change([this, account, nick, cash, key = nicknameKey(nick)] {
            names_.put(account, nick, key);
            setCash(account, cash);
        });
    }

    void cashChanged(int64_t account, int64_t cash) override {
        change([this, account, cash] { setCash(account, cash); });
    }

    void bestChanged(const BestRun& best) override {
        change([this, best] { boardOf(best.board, best.level).set(best.key, best.info); });
    }

    void rebuilt(const std::vector<BestRun>& all) override {
        // Clearing and refilling are one step under one lock, so no reader meets half-empty
        // boards. Names and balances stay as they are.
        change([this, all] {
            for (auto& boardSet : boards_)
                for (auto& index : boardSet) index.clear();
            for (const BestRun& b : all) boardOf(b.board, b.level).set(b.key, b.info);
        });
    }

    bool writeSnapshot(const DatabaseStamp& stamp) override {
        if (snapshotFile_.empty()) return false;
        // A shared lock is enough: reads go on, while writes wait, so all sections and the names
        // show the same state. The stamp is the caller's, for the database as it is now, not the
        // stamp_ checked at start. A failed write leaves as an exception.
        std::shared_lock lock(mutex_);
        FillProgress clock;
        auto indices = sections();
        const auto written = snapshot::write(
            snapshotFile_, stamp, indices.size(), [&](size_t s) { return indices[s]->packed(); },
            [&](const std::function<void(const snapshot::Name&)>& take) { names_.each(take); });
        // The entries written include the balances, which are subtracted for the log: 5000 entries
        // with 1000 balances are reported as 4000 board entries.
        std::fprintf(
            stderr,
            "marble-server: index snapshot written to %s: %llu accounts, %llu board entries, %.1f MiB "
            "in %.2f s\n",
            snapshotFile_.c_str(), static_cast<unsigned long long>(written.accounts),
            static_cast<unsigned long long>(written.entries - richest_.size()),
            double(written.bytes) / (1024.0 * 1024.0), clock.seconds());
        return true;
    }

    // Counts the boards without the balances. It waits while a fill is running, because the fill
    // holds mutex_.
    size_t entries() const override {
        std::shared_lock lock(mutex_);
        size_t n = 0;
        for (auto& boardSet : boards_)
            for (auto& index : boardSet) n += index.size();
        return n;
    }

private:
    // The richest board, then every board of every level: the snapshot's sections.
    std::vector<RankIndex*> sections() {
        // This order is part of the file format, since the sections carry no board or level.
        // Changing it needs a new snapshot::kVersion, or an older file would load into the wrong
        // boards.
        std::vector<RankIndex*> out{&richest_};
        for (auto& boardSet : boards_)
            for (auto& index : boardSet) out.push_back(&index);
        return out;
    }

    // Whether the boards came from the snapshot file.
    bool loadSnapshot() {
        if (snapshotFile_.empty()) return false;
        FillProgress clock;
        auto indices = sections();
        snapshot::removeUnfinished(snapshotFile_);
        snapshot::Loaded loaded;
        std::string why;
        try {
            why = snapshot::read(
                snapshotFile_, stamp_, indices,
                [&](const std::vector<snapshot::Name>& all, uint64_t bytes) { names_.load(all, bytes); },
                loaded);
        } catch (const std::exception& e) {
            why = std::string("it cannot be loaded: ") + e.what();
            // The exception may come after some sections were loaded, and load appends, so it must
            // start from empty indices.
            for (RankIndex* index : indices) index->clear();
        }
        // Used or not, the file goes: the boards change with the first write,
        // and a crash must not leave a copy that a later start would take.
        // Moved aside now, removed once the boards answer.
        snapshot::retire(snapshotFile_);
        if (why == snapshot::kNone) {
            std::fprintf(stderr, "marble-server: no index snapshot at %s; filling from the database\n",
                         snapshotFile_.c_str());
            return false;
        }
        if (!why.empty()) {
            // The names may have been loaded before the failure; the database fill starts again
            // with an empty table.
            names_ = NameTable();
            std::fprintf(stderr,
                         "marble-server: index snapshot %s not used (%s); filling from the database\n",
                         snapshotFile_.c_str(), why.c_str());
            return false;
        }
        names_.shrink();
        size_t bytes = names_.memoryBytes();
        for (RankIndex* index : indices) bytes += index->memoryBytes();
        std::fprintf(
            stderr,
            "marble-server: rank index loaded from the snapshot: %llu accounts, %llu board entries in "
            "%.2f s, %.1f MiB\n",
            static_cast<unsigned long long>(loaded.accounts),
            static_cast<unsigned long long>(loaded.entries - richest_.size()), clock.seconds(),
            double(bytes) / (1024.0 * 1024.0));
        return true;
    }

    void load(SqlConnection& c) {
        FillProgress progress;
        size_t accounts = 0;
        std::vector<RankKey> rich;
        c.scan("SELECT id, nick, nick_key, cash FROM accounts", [&](const SqlFields& f) {
            names_.put(f[0].integer, f[1].text, f[2].text);
            // The accounts arrive in no set order, but append needs its keys in board order, so
            // the balances are collected and sorted first.
            rich.push_back(RankKey{-static_cast<double>(f[3].integer), 0, 0, f[0].integer});
            progress.step("accounts", ++accounts);
        });
        std::sort(rich.begin(), rich.end());
        for (const RankKey& k : rich) richest_.append(k);
        rich = {};
        // Each read follows one of the board indices, so entries arrive in
        // board order and are appended.
        size_t entries = 0;
        auto fill = [&](const SqlFields& f) {
            const auto board = static_cast<Board>(f[0].integer);
            const int64_t level = f[1].integer;
            // Such a row would index outside boards_, so it is skipped and not counted. The level
            // is tested as 64 bits, before it is narrowed to int.
            if (level < 1 || level > kLevelCount || f[0].integer < 0 || f[0].integer > 2) return;
            boardOf(board, int(level))
                .append(boardKey(board, f[4].real, f[5].integer, f[3].integer, f[2].integer),
                        RankInfo{int32_t(f[6].integer), int32_t(f[7].integer), int32_t(f[8].integer),
                                 int32_t(f[9].integer)});
            progress.step("board entries", ++entries);
        };
        const std::string columns =
            "SELECT board, level, account_id, run_id, time, moves, artifact, ability_a, ability_b, marble "
            "FROM best ";
        // The sort columns must follow the order of the keys that boardKey makes, down to the ties
        // by run and account, because append relies on it. Board 2 ranks by moves before time and
        // so needs a query of its own.
        c.scan(columns + "WHERE board IN (0, 1) ORDER BY board, level, time, moves, run_id, account_id",
               fill);
        c.scan(columns + "WHERE board = 2 ORDER BY board, level, moves, time, run_id, account_id", fill);
        size_t bytes = names_.memoryBytes() + richest_.memoryBytes();
        names_.shrink();
        richest_.shrink();
        for (auto& boardSet : boards_)
            for (auto& index : boardSet) {
                index.shrink();
                bytes += index.memoryBytes();
            }
        std::fprintf(
            stderr, "marble-server: rank index filled: %zu accounts, %zu board entries in %.2f s, %.1f MiB\n",
            accounts, entries, progress.seconds(), double(bytes) / (1024.0 * 1024.0));
    }

    // A committed write: applied now, or kept for the end of the fill so the
    // writes never wait for it.
    void change(std::function<void()> step) {
        {
            std::lock_guard pending(pendingMutex_);
            // Tested under pendingMutex_, so that fill cannot finish its replay between the test
            // and the push.
            if (!ready_) {
                pending_.push_back(std::move(step));
                return;
            }
        }
        // ready_ becomes true while fill still holds mutex_, so this step waits here and comes
        // after all the queued ones.
        std::unique_lock lock(mutex_);
        step();
    }

    void checkReady() const {
        // Callers ask this before they lock, so a request during the fill fails at once instead of
        // hanging until its end.
        if (!ready_) throw RankStoreUnavailable("the rank index is being filled");
    }

    // Levels count from 1, so level 1 is element 0. Nothing is checked here: the caller must keep
    // the level within 1 to kLevelCount.
    RankIndex& boardOf(Board board, int level) { return boards_[size_t(board)][size_t(level - 1)]; }
    const RankIndex& boardOf(Board board, int level) const { return boards_[size_t(board)][size_t(level - 1)]; }
    // Negated so that the largest balance sorts first: 2500 becomes -2500 and comes before -100.
    // Equal balances differ only in the account. A double holds whole numbers exactly up to 2^53.
    void setCash(int64_t account, int64_t cash) { richest_.set(RankKey{-static_cast<double>(cash), 0, 0, account}); }
    std::string nickOf(int64_t account) const { return std::string(names_.nick(account)); }

    // Guards boards_, richest_ and names_.
    mutable std::shared_mutex mutex_;
    // Atomic because it is read without a lock; it goes from false to true and not back.
    std::atomic<bool> ready_{false};
    std::mutex pendingMutex_;
    std::vector<std::function<void()>> pending_;
    std::array<std::array<RankIndex, kLevelCount>, 3> boards_;
    RankIndex richest_;
    NameTable names_;
    std::string snapshotFile_;
    // What the snapshot file must match at start.
    DatabaseStamp stamp_;
};

}  // namespace

// An empty file name turns the snapshot off, for reading and writing. The boards returned answer
// only after fill has been called.
std::unique_ptr<Boards> makeIndexedBoards(const std::string& snapshotFile, const DatabaseStamp& stamp) {
    return std::make_unique<IndexedBoards>(snapshotFile, stamp);
}

}  // namespace marble::server

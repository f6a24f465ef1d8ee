// Boards answered from memory: one order-statistic index per board and level
// and one for the balances, built from the database at start and told of every
// committed write. Every account is in the name map, so look-ups of boards
// never reach the database.
#include <array>
#include <shared_mutex>
#include <unordered_map>

#include "server/Boards.h"
#include "server/StoreDetail.h"
#include "server/Validation.h"

namespace marble::server {
namespace {

using detail::toDouble;
using detail::toInt;

class IndexedBoards final : public Boards {
public:
    explicit IndexedBoards(SqlConnection& c) { load(c); }

    std::optional<int64_t> accountId(SqlConnection&, const std::string& nick) override {
        std::shared_lock lock(mutex_);
        auto it = idByKey_.find(nicknameKey(nick));
        if (it == idByKey_.end()) return std::nullopt;
        return it->second;
    }

    std::optional<std::pair<int64_t, BoardEntry>> entry(SqlConnection&, Board board, int level,
                                                        int64_t account) override {
        std::shared_lock lock(mutex_);
        const RankIndex& index = boardOf(board, level);
        auto e = index.entry(account);
        if (!e) return std::nullopt;
        return std::make_pair(*index.position(account),
                              BoardEntry{"", timeOf(board, e->key), movesOf(board, e->key), e->info});
    }

    std::vector<BoardEntry> top(SqlConnection&, Board board, int level, size_t n) override {
        std::shared_lock lock(mutex_);
        std::vector<BoardEntry> out;
        for (const RankEntry& e : boardOf(board, level).top(n))
            out.push_back(BoardEntry{nickOf(e.key.account), timeOf(board, e.key), movesOf(board, e.key), e.info});
        return out;
    }

    std::string positionFlags(SqlConnection&, int64_t account) override {
        std::string flags = "00000";
        std::shared_lock lock(mutex_);
        for (const RankIndex& index : boards_[size_t(Board::time)])
            if (auto p = index.positionAmongFirst(account, 5)) flags[size_t(*p)] = '1';
        return flags;
    }

    std::vector<RichEntry> richest(SqlConnection&, size_t n) override {
        std::shared_lock lock(mutex_);
        std::vector<RichEntry> out;
        for (const RankEntry& e : richest_.top(n))
            out.push_back(RichEntry{nickOf(e.key.account), static_cast<int64_t>(-e.key.first)});
        return out;
    }

    std::optional<std::pair<int64_t, int64_t>> richestPosition(SqlConnection&, int64_t account) override {
        std::shared_lock lock(mutex_);
        auto e = richest_.entry(account);
        if (!e) return std::nullopt;
        return std::make_pair(*richest_.position(account), static_cast<int64_t>(-e->key.first));
    }

    void accountNamed(int64_t account, const std::string& nick, int64_t cash,
                      const std::string& previousNick) override {
        std::unique_lock lock(mutex_);
        if (!previousNick.empty()) idByKey_.erase(nicknameKey(previousNick));
        nickById_[account] = nick;
        idByKey_[nicknameKey(nick)] = account;
        setCash(account, cash);
    }

    void cashChanged(int64_t account, int64_t cash) override {
        std::unique_lock lock(mutex_);
        setCash(account, cash);
    }

    void bestChanged(const BestRun& best) override {
        std::unique_lock lock(mutex_);
        boardOf(best.board, best.level).set(best.key, best.info);
    }

    void rebuilt(const std::vector<BestRun>& all) override {
        std::unique_lock lock(mutex_);
        for (auto& boardSet : boards_)
            for (auto& index : boardSet) index = RankIndex();
        for (const BestRun& b : all) boardOf(b.board, b.level).set(b.key, b.info);
    }

private:
    void load(SqlConnection& c) {
        std::unique_lock lock(mutex_);
        int64_t last = 0;
        for (;;) {
            auto rows =
                c.run("SELECT id, nick, cash, nick_key FROM accounts WHERE id > ? ORDER BY id LIMIT 50000", {last})
                    .rows;
            if (rows.empty()) break;
            for (auto& r : rows) {
                int64_t id = toInt(r[0]);
                nickById_[id] = r[1];
                idByKey_[r[3]] = id;
                setCash(id, toInt(r[2]));
                last = id;
            }
        }
        for (int b = 0; b < 3; ++b)
            for (int level = 1; level <= kLevelCount; ++level) {
                auto rows = c.run(
                                 "SELECT account_id, run_id, time, moves, artifact, ability_a, ability_b, marble "
                                 "FROM best WHERE board = ? AND level = ?",
                                 {int64_t(b), int64_t(level)})
                                .rows;
                const auto board = static_cast<Board>(b);
                RankIndex& index = boardOf(board, level);
                for (auto& r : rows)
                    index.set(boardKey(board, toDouble(r[2]), toInt(r[3]), toInt(r[1]), toInt(r[0])),
                              RankInfo{int32_t(toInt(r[4])), int32_t(toInt(r[5])), int32_t(toInt(r[6])),
                                       int32_t(toInt(r[7]))});
            }
    }

    RankIndex& boardOf(Board board, int level) { return boards_[size_t(board)][size_t(level - 1)]; }
    const RankIndex& boardOf(Board board, int level) const { return boards_[size_t(board)][size_t(level - 1)]; }
    void setCash(int64_t account, int64_t cash) { richest_.set(RankKey{-static_cast<double>(cash), 0, 0, account}); }
    std::string nickOf(int64_t account) const {
        auto it = nickById_.find(account);
        return it == nickById_.end() ? std::string() : it->second;
    }

    mutable std::shared_mutex mutex_;
    std::array<std::array<RankIndex, kLevelCount>, 3> boards_;
    RankIndex richest_;
    std::unordered_map<int64_t, std::string> nickById_;
    std::unordered_map<std::string, int64_t> idByKey_;  // by nicknameKey
};

}  // namespace

std::unique_ptr<Boards> makeIndexedBoards(SqlConnection& c) { return std::make_unique<IndexedBoards>(c); }

}  // namespace marble::server

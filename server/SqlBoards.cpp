// Boards counted by the database: every position is an indexed COUNT.
#include "server/Boards.h"
#include "server/StoreDetail.h"
#include "server/Validation.h"

namespace marble::server {

using detail::toDouble;
using detail::toInt;

// Puts the ranked figure first and the other one as tie-breaker, so that smaller keys rank higher,
// in the same order as the SQL below. On the moves board, 12 moves in a time of 8.5 give {12.0,
// 8.5, run, account}; elsewhere the first two are {8.5, 12.0}. Moves stay exact as a double up to
// 2^53.
RankKey boardKey(Board board, double time, int64_t moves, int64_t run, int64_t account) {
    if (board == Board::moves) return RankKey{static_cast<double>(moves), time, run, account};
    return RankKey{time, static_cast<double>(moves), run, account};
}

// Undoes the swap made by boardKey(), so a key must be read with the board it was built for.
double timeOf(Board board, const RankKey& key) { return board == Board::moves ? key.second : key.first; }

int64_t movesOf(Board board, const RankKey& key) {
    return static_cast<int64_t>(board == Board::moves ? key.first : key.second);
}

namespace {

// Two counts, each served by the balance index (an OR would scan the table).
const std::string kRicherCount =
    "SELECT (SELECT COUNT(*) FROM accounts WHERE cash > ?) + "
    "(SELECT COUNT(*) FROM accounts WHERE cash = ? AND id < ?)";

// Takes artifact, ability_a, ability_b and marble from four columns in a row, so a SELECT must
// list them in this order.
RankInfo infoOf(const SqlRow& r, size_t from) {
    return {int32_t(toInt(r[from])), int32_t(toInt(r[from + 1])), int32_t(toInt(r[from + 2])),
            int32_t(toInt(r[from + 3]))};
}

// Keeps no state: each call works through the connection it is given, and so inside whatever
// transaction is open there.
class SqlBoards final : public Boards {
public:
    std::optional<int64_t> accountId(SqlConnection& c, const std::string& nick) override {
        auto rows = c.run("SELECT id FROM accounts WHERE nick_key = ?", {nicknameKey(nick)}).rows;
        if (rows.empty()) return std::nullopt;
        return toInt(rows[0][0]);
    }

    // The number is the count of entries ahead, so the leader gets 0. Without a run on this board
    // and level the result is empty. The nick in the entry stays blank.
    std::optional<std::pair<int64_t, BoardEntry>> entry(SqlConnection& c, Board board, int level,
                                                        int64_t account) override {
        auto rows = c.run(
                         "SELECT time, moves, run_id, artifact, ability_a, ability_b, marble FROM best "
                         "WHERE board = ? AND level = ? AND account_id = ?",
                         {int64_t(board), int64_t(level), account})
                        .rows;
        if (rows.empty()) return std::nullopt;
        BoardEntry e{"", toDouble(rows[0][0]), toInt(rows[0][1]), infoOf(rows[0], 3)};
        const int64_t run = toInt(rows[0][2]);
        // The row comparison goes column by column, with run_id and account_id settling ties. It
        // is strict, so the player's own row is not counted, provided the time read as text binds
        // back to the same double.
        const char* sql = board == Board::moves ? "SELECT COUNT(*) FROM best WHERE board = ? AND level = ? AND "
                                                  "(moves, time, run_id, account_id) < (?, ?, ?, ?)"
                                                : "SELECT COUNT(*) FROM best WHERE board = ? AND level = ? AND "
                                                  "(time, moves, run_id, account_id) < (?, ?, ?, ?)";
        std::vector<SqlValue> params{int64_t(board), int64_t(level)};
        if (board == Board::moves)
            params.insert(params.end(), {e.moves, e.time, run, account});
        else
            params.insert(params.end(), {e.time, e.moves, run, account});
        return std::make_pair(toInt(c.run(sql, params).rows[0][0]), e);
    }

    // The sort order must match the comparison in entry(): the row at index i is the one that gets
    // position i there.
    std::vector<BoardEntry> top(SqlConnection& c, Board board, int level, size_t n) override {
        const std::string sql =
            std::string(
                "SELECT a.nick, b.time, b.moves, b.artifact, b.ability_a, b.ability_b, b.marble FROM best b "
                "JOIN accounts a ON a.id = b.account_id WHERE b.board = ? AND b.level = ? ") +
            (board == Board::moves ? "ORDER BY b.moves, b.time, b.run_id, b.account_id LIMIT "
                                   : "ORDER BY b.time, b.moves, b.run_id, b.account_id LIMIT ") +
            std::to_string(n);
        std::vector<BoardEntry> out;
        for (auto& r : c.run(sql, {int64_t(board), int64_t(level)}).rows)
            out.push_back(BoardEntry{r[0], toDouble(r[1]), toInt(r[2]), infoOf(r, 3)});
        return out;
    }

    // Character i is '1' when the account holds place i + 1 on the time board of at least one
    // level: first on one level and third on another gives 10100. The LIMIT of 5 keeps i within
    // the string.
    std::string positionFlags(SqlConnection& c, int64_t account) override {
        std::string flags = "00000";
        // Only the first five of each board the player is on matter.
        auto levels = c.run("SELECT level FROM best WHERE board = 0 AND account_id = ?", {account}).rows;
        for (auto& l : levels) {
            auto front = c.run(
                              "SELECT account_id FROM best WHERE board = 0 AND level = ? "
                              "ORDER BY time, moves, run_id, account_id LIMIT 5",
                              {toInt(l[0])})
                             .rows;
            for (size_t i = 0; i < front.size(); ++i)
                if (toInt(front[i][0]) == account) flags[i] = '1';
        }
        return flags;
    }

    std::vector<RichEntry> richest(SqlConnection& c, size_t n) override {
        std::vector<RichEntry> out;
        for (auto& r : c.run("SELECT nick, cash FROM accounts ORDER BY cash DESC, id LIMIT " + std::to_string(n)).rows)
            out.push_back(RichEntry{r[0], toInt(r[1])});
        return out;
    }

    // Counts those ahead in the order of richest(): more cash, or equal cash and a lower id. For
    // cash 500 and id 9, against 700, 500 with id 3 and 500 with id 12, that is 1 + 1 = 2.
    std::optional<std::pair<int64_t, int64_t>> richestPosition(SqlConnection& c, int64_t account) override {
        auto rows = c.run("SELECT cash FROM accounts WHERE id = ?", {account}).rows;
        if (rows.empty()) return std::nullopt;
        const int64_t cash = toInt(rows[0][0]);
        return std::make_pair(toInt(c.run(kRicherCount, {cash, cash, account}).rows[0][0]), cash);
    }
};

}  // namespace

std::unique_ptr<Boards> makeSqlBoards() { return std::make_unique<SqlBoards>(); }

}  // namespace marble::server

#include "server/Replies.h"

#include "platform/common/NumberFormat.h"
#include "platform/common/WireRecord.h"

namespace marble::server::replies {

using std::to_string;
using wire::kBullet;

std::string bestRun(int64_t position, const BoardEntry& e) {
    return to_string(position) + "," + wire::formatDecimal(e.time) + "," + to_string(e.moves) + "," +
           to_string(e.info[1]) + "," + to_string(e.info[2]) + "," + to_string(e.info[3]);
}

std::string board(const std::vector<BoardEntry>& rows) {
    std::string body;
    for (const BoardEntry& e : rows) {
        body += e.nick + "," + wire::formatDecimal(e.time) + "," + to_string(e.moves) + "," + to_string(e.info[0]) +
                "," + to_string(e.info[1]) + "," + to_string(e.info[2]) + "," + to_string(e.info[3]);
        body += kBullet;
    }
    return body;
}

std::string richest(const std::vector<RichEntry>& rows) {
    std::string body;
    for (const RichEntry& e : rows) {
        if (!body.empty()) body += wire::kRichRecord;
        body += e.nick + "," + to_string(e.cash);
    }
    return body;
}

std::string richestPosition(int64_t position, int64_t cash) { return to_string(position) + "," + to_string(cash); }

std::string accountData(const std::string& nick, const std::string& password, const std::string& email,
                        int64_t cash) {
    return nick + "," + password + "," + email + "," + to_string(cash);
}

std::string emblem(const std::string& nick, int64_t emblem) { return nick + "," + to_string(emblem); }

std::string challenge(const challenges::Stored& c) {
    std::string body = c.entry.levelText;
    for (const std::string& part : {to_string(c.entry.kind), wire::formatDecimal(c.entry.goal),
                                    to_string(c.entry.prize), to_string(c.id)}) {
        body += kBullet;
        body += part;
    }
    return body;
}

std::string challengeList(const std::vector<std::pair<challenges::Stored, int64_t>>& list) {
    std::string out;
    for (const auto& [c, length] : list)
        out += to_string(c.id) + "\t" + c.entry.day + "\ttype " + to_string(c.entry.kind) + "\tvalue " +
               wire::formatDecimal(c.entry.goal) + "\tprize " + to_string(c.entry.prize) + "\t" + to_string(length) +
               " characters of level text\n";
    return out;
}

}  // namespace marble::server::replies

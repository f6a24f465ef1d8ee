// ServerRequests: one request operation per endpoint of the game server.
//
// Each operation is a Task that builds the URL (the configured base address,
// the path, the values in the server's key order, every value escaped), sends
// it at once, waits for the transfer and calls `done` on the main thread with
// the parsed reply. The screen that sends a request owns the task:
//
//   startTask(ServerRequests::getScores(level, 0, [this](auto reply) { fillRows(reply); }));
//
// so leaving the screen drops the handling (an upload already sent still
// reaches the server). Record and score uploads that must not be lost go
// through the Outbox (online/Outbox.h), which journals and retries them; the
// two operations here send once.
//
// Requests for an account carry the key this device holds for it
// (AccountKeys); a keyed account's write without one reads as Refused. Failures are logged with the
// transfer's error text; passwords and the URLs and replies that carry them never reach the log.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/Protocol.h"
#include "platform/core/Task.h"
#include "platform/net/HttpRequest.h"

enum class ReplyStatus {
    Ok,
    NotFound,   // "not found", "Err1": nothing there
    Refused,    // the server said no ("nickname already taken", "ERR1", a failed check)
    Failed,     // no answer: a network error or an HTTP error status
    Malformed,  // an answer of the wrong shape; nothing is changed
};

template <class T> struct Reply {
    ReplyStatus status = ReplyStatus::Failed;
    T value{};
    std::string error;  // the transfer's error text when Failed
    bool ok() const { return status == ReplyStatus::Ok; }
    bool failed() const { return status == ReplyStatus::Failed; }
};

namespace ServerRequests {

enum class Base { Primary, Secondary };

template <class T> using Done = std::function<void(const Reply<T>&)>;
using Rows = std::vector<std::optional<Protocol::ScoreRow>>;
using RichRows = std::vector<std::optional<Protocol::RichRow>>;

// Accounts.
Task createDefaultUser(Done<std::string> done);  // the new temporary nickname
Task addPlayer(std::string nick, std::string pass, std::string email, Done<bool> done);  // Refused: taken
Task checkPlayer(std::string nick, std::string pass, Done<bool> done);  // Ok: valid; Refused: not
Task getAccountData(std::string player, Done<Protocol::AccountData> done);
Task updatePassword(std::string nick, std::string oldPassword, std::string newPassword, Done<bool> done);
Task migrateAccount(std::string fromNick, std::string toNick, std::string password, std::string email,
                    long long cash, Done<bool> done);  // Refused: taken

// The account record.
Task getAccountDataExtended(std::string nick, Done<Protocol::AccountRecord> done);
Task updateAccountDataExtended(std::string nick, Protocol::AccountRecord record, Done<bool> done = {});

// Scores and boards. Levels are numbers 1 to 100.
Task uploadScore(int level, std::string nick, double seconds, int moves, bool artifact, int abilityA,
                 int abilityB, int marble, Done<bool> done = {});
// mode 0: the time board; 1: the best run by moves; 2: the artifact board.
Task getBestPlayerScore(int level, std::string player, int mode, Base base, Done<Protocol::BestRun> done);
Task getScores(int level, int mode, Done<Rows> done);  // mode 0 time board, 2 artifact board
Task getPlayerEmblem(std::string nick, Base base, Done<int> done);
Task getACH3539(std::string nick, Done<std::string> done);  // five "0"/"1" flags
Task getRichiest(Done<RichRows> done);
Task getPlayerRichestPosition(std::string player, Done<Protocol::RichPosition> done);

// Message and daily challenge.
Task getHQMessage(int language, Done<std::string> done);
// The whole reply, to keep as it is: the record (Ok), or "Err1" itself (NotFound).
Task getChallenge(Done<std::string> done);
Task checkChallengeOpen(std::string nick, Done<bool> done);  // Ok + true: open
Task challengeCompleted(int challengeId, std::string nick, Done<bool> done = {});

// The URL an operation sends, for tests and tools. Never log it.
std::string url(Base base, std::string_view path);

// The key headers: the device's key for an account ("X-Marble-Key"), and the
// wish for a key ("X-Marble-Key-Request: 1") sent where accounts are made,
// logged in to or migrated.
inline constexpr std::string_view kKeyHeader = "X-Marble-Key";
inline constexpr std::string_view kKeyRequestHeader = "X-Marble-Key-Request";
HttpHeaders headersFor(std::string_view nick);

// The two uploads as the outbox sends them.
struct ScoreUpload {
    int level = 1;  // 1 to 100
    std::string nick;
    double seconds = 0;
    int moves = 0;
    bool artifact = false;
    int abilityA = -1, abilityB = -1, marble = 0;
    friend bool operator==(const ScoreUpload&, const ScoreUpload&) = default;
};
std::string recordUploadUrl(const std::string& nick, const Protocol::AccountRecord& record);
std::string scoreUploadUrl(const ScoreUpload& upload);

}  // namespace ServerRequests

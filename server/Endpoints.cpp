/*
 * Turns a request path and its query parameters into a reply. One table holds the endpoints
 * answered on the calling thread, the other holds writes whose reply the store delivers through a
 * callback. Either way a request passes admit, which applies the rate limits and reads the key
 * headers, then its handler, which checks parameters through Query and calls the store, then
 * finish, which updates the wrong-password count and moves an issued key into a header. A refusal
 * by admit skips the other two steps.
 */
#include "server/Endpoints.h"

#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/common/Nickname.h"
#include "platform/common/WireRecord.h"
#include "server/Validation.h"

namespace marble::server {
namespace {

constexpr int64_t kMaxCounter = wire::kMaxCounter;
constexpr size_t kMaxValue = 512;  // bytes of any one query value

// Thrown by the checks below; becomes an HTTP 400.
struct BadRequest {
    std::string text;
};

// A name that could never have been created: answered as an unknown account.
struct UnknownName {};

constexpr size_t kMaxKeyHeader = 128;  // bytes; a longer key is no key of ours

// Reads a handler's parameters and throws on the first bad one. Since arguments are evaluated
// before a call, a throw while reading them means the store is not reached.
class Query {
public:
    Query(const std::multimap<std::string, std::string>& p, KeyRequest keys)
        : params_(p), keys_(std::move(keys)) {}

    const KeyRequest& keys() const { return keys_; }

    const std::string& text(const std::string& key) const {
        // The map allows repeats, so "nick=a&nick=b" is refused instead of picking one. A count of
        // exactly one also means the find below cannot miss.
        auto n = params_.count(key);
        if (n == 0) throw BadRequest{"missing " + key};
        if (n > 1) throw BadRequest{"repeated " + key};
        const std::string& v = params_.find(key)->second;
        if (v.size() > kMaxValue) throw BadRequest{key + " too long"};
        return v;
    }
    // A name for an account to be created or written.
    std::string nick(const std::string& key) const {
        const std::string& v = text(key);
        if (!validNickname(v)) throw BadRequest{"invalid " + key};
        return v;
    }
    // A name for a new account: the full rule for new names.
    std::string newNick(const std::string& key) const {
        const std::string& v = text(key);
        // Both checks must pass here; nick() asks for validNickname alone, so names that fail the
        // second check can still be used for writes.
        if (!validNickname(v) || nickname::check(v) != nickname::Verdict::ok)
            throw BadRequest{"invalid " + key};
        return v;
    }
    // A name to look up: one outside the rules is nobody's.
    std::string knownNick(const std::string& key) const {
        const std::string& v = text(key);
        // Ends as a 200 with the endpoint's text from unknownReplies, not as a 400.
        if (!validNickname(v)) throw UnknownName{};
        return v;
    }
    std::string password(const std::string& key) const {
        const std::string& v = text(key);
        if (!validPassword(v)) throw BadRequest{"invalid " + key};
        return v;
    }
    std::string email(const std::string& key) const {
        const std::string& v = text(key);
        if (!validEmail(v)) throw BadRequest{"invalid " + key};
        return v;
    }
    int64_t integer(const std::string& key, int64_t min, int64_t max) const {
        auto v = parseInteger(text(key), min, max);
        if (!v) throw BadRequest{"invalid " + key};
        return *v;
    }
    std::string status(const std::string& key, size_t length) const {
        const std::string& v = text(key);
        if (!validStatus(v, length)) throw BadRequest{"invalid " + key};
        return v;
    }
    int level() const { return static_cast<int>(integer("level", 1, kLevelCount)); }

private:
    // A reference into the request, so handlers may use the Query only until they return, not
    // inside a callback kept for later.
    const std::multimap<std::string, std::string>& params_;
    KeyRequest keys_;
};

using Handler = std::function<Reply(GameStore&, const Query&)>;

// What the reading and checking endpoints answer for an unknown account.
const std::unordered_map<std::string, std::string_view>& unknownReplies() {
    // A handler that calls knownNick needs an entry here: the lookup uses at(), which throws for a
    // missing path.
    static const std::unordered_map<std::string, std::string_view> table = {
        {"mscores_checkplayer.php", wire::kError},
        {"mscores_getaccountdata.php", wire::kNotFound},
        {"mscores_getaccountdataextended.php", wire::kError},
        {"mscores_getbestplayerscore.php", wire::kNotFound},
        {"mscores_getplayeremblem.php", wire::kNotFound},
        {"mscores_getach3539.php", "00000"},
        {"mscores_getplayerrichiestpos.php", wire::kNotFound},
        {"mscores_challenge_open.php", wire::kClosed},
    };
    return table;
}

// The table is built on the first call and the same one is returned afterwards, so an iterator
// from one call can be compared with end() from another.
const std::unordered_map<std::string, Handler>& handlers() {
    static const std::unordered_map<std::string, Handler> table = {
        {"mscores_addplayer.php",
         [](GameStore& s, const Query& q) {
             // C++ leaves the order of these argument reads open, so with several bad parameters
             // the one named in the 400 can differ between compilers.
             return s.addPlayer(q.newNick("nick"), q.password("pass"), q.email("email"), q.keys());
         }},
        {"mscores_checkplayer.php",
         [](GameStore& s, const Query& q) {
             // A malformed password can never match: same answer as a wrong one.
             const std::string& pass = q.text("pass");
             // pass has been read by now, so a missing one is a 400 even when the name is
             // malformed. A malformed name gets kError from unknownReplies.
             return s.checkPlayer(q.knownNick("nick"), pass.size() <= kMaxPassword ? pass : std::string(),
                                  q.keys());
         }},
        {"mscores_getaccountdata.php",
         [](GameStore& s, const Query& q) { return s.accountData(q.knownNick("nick"), q.keys()); }},
        {"mscores_updatepwd.php",
         [](GameStore& s, const Query& q) {
             std::string nick = q.nick("nick");
             const std::string& old = q.text("oldpwd");
             std::string fresh = q.password("newpwd");
             // The old password is held to the length limit but not to validPassword, which the
             // new one must pass.
             if (old.size() > kMaxPassword) throw BadRequest{"invalid oldpwd"};
             return s.updatePassword(nick, old, fresh, q.keys());
         }},
        {"mscores_migrateaccount.php",
         [](GameStore& s, const Query& q) {
             // An old name that nickname::check turns down can still be given as "from"; "to" has
             // to pass the rule for new names.
             return s.migrateAccount(q.nick("from"), q.newNick("to"), q.password("pwd"), q.email("email"),
                                     q.integer("cash", 0, kMaxCounter), q.keys());
         }},
        {"mscores_getaccountdataextended.php",
         [](GameStore& s, const Query& q) { return s.accountRecord(q.knownNick("nick")); }},
        {"mscores_getbestplayerscore.php",
         [](GameStore& s, const Query& q) {
             // Level and mode are read into locals before the name, so a bad number gives a 400
             // even when the player name would be answered as unknown.
             int level = q.level();
             int mode = static_cast<int>(q.integer("mode", 0, 2));
             return s.bestPlayerScore(level, q.knownNick("player"), mode);
         }},
        {"mscores_getscores.php",
         [](GameStore& s, const Query& q) {
             int level = q.level();
             return s.scores(level, static_cast<int>(q.integer("mode", 0, 2)));
         }},
        {"mscores_getplayeremblem.php",
         [](GameStore& s, const Query& q) { return s.playerEmblem(q.knownNick("nick")); }},
        {"mscores_getach3539.php",
         [](GameStore& s, const Query& q) { return s.positionFlags(q.knownNick("nick")); }},
        {"mscores_getrichiest.php", [](GameStore& s, const Query&) { return s.richest(); }},
        {"mscores_getplayerrichiestpos.php",
         [](GameStore& s, const Query& q) { return s.richestPosition(q.knownNick("player")); }},
        {"mscores_getHQinfo.php",
         [](GameStore& s, const Query& q) { return s.message(static_cast<int>(q.integer("lang", 0, 4))); }},
        {"mscores_get_challenge.php", [](GameStore& s, const Query&) { return s.challenge(); }},
        {"mscores_challenge_open.php",
         [](GameStore& s, const Query& q) { return s.challengeOpen(q.knownNick("nick")); }},
    };
    return table;
}

// Writes that need no password hash: checked at once, then handed to the
// writer, and answered once durable without a thread waiting for the disk.
using LaterHandler = std::function<void(GameStore&, const Query&, GameStore::Answered)>;

// Handlers here finish their checks before the store call that takes the callback. Keep that
// order: a BadRequest thrown after the hand-over would make handleLater answer a request that the
// store also answers.
const std::unordered_map<std::string, LaterHandler>& laterHandlers() {
    static const std::unordered_map<std::string, LaterHandler> table = {
        {"mscores_addtempplayer.php",
         [](GameStore& s, const Query& q, GameStore::Answered done) {
             s.addTemporaryPlayer(q.keys(), std::move(done));
         }},
        {"mscores_updateaccountdataextended.php",
         [](GameStore& s, const Query& q, GameStore::Answered done) {
             std::string nick = q.nick("nick");
             std::string bad;
             // The reader fetches its values through Query::text, so a missing, repeated or
             // overlong one throws straight out of it. Other failures come back as an empty
             // result, with the text for the message in bad.
             auto r =
                 wire::readRecordQuery([&](std::string_view key) { return q.text(std::string(key)); }, &bad);
             if (!r) throw BadRequest{"invalid " + bad};
             s.updateAccountRecord(nick, *r, q.keys(), std::move(done));
         }},
        {"mscores_addscore.php",
         [](GameStore& s, const Query& q, GameStore::Answered done) {
             RunUpload run;
             run.level = q.level();
             std::string nick = q.nick("nick");
             // The range starts at 0.001, so a time of 0 falls outside it.
             auto time = parseDecimal(q.text("timec"), 0.001, 999999.0);
             if (!time) throw BadRequest{"invalid timec"};
             run.time = *time;
             run.moves = q.integer("moves", 0, 1000000);
             run.artifact = q.integer("art", 0, 1) == 1;
             // The range begins at -1, one below the first index: with 5 abilities it would be -1
             // to 4. The marble's range below begins at 0. The counts are cast to a signed type
             // before 1 is subtracted.
             run.abilityA = static_cast<int>(q.integer("aba", -1, int64_t(kAbilities) - 1));
             run.abilityB = static_cast<int>(q.integer("abb", -1, int64_t(kAbilities) - 1));
             run.marble = static_cast<int>(q.integer("mar", 0, int64_t(kMarbles) - 1));
             s.addScore(nick, run, q.keys(), std::move(done));
         }},
        {"mscores_add_challenge_complete.php",
         [](GameStore& s, const Query& q, GameStore::Answered done) {
             int64_t id = q.integer("chid", 1, std::numeric_limits<int64_t>::max());
             s.challengeComplete(id, q.nick("nick"), q.keys(), std::move(done));
         }},
    };
    return table;
}

}  // namespace

// The first three limiters are asked by client address, failures_ by account.
Endpoints::Endpoints(GameStore& store, const EndpointLimits& limits)
    : store_(store),
      creation_(limits.accountCreation),
      check_(limits.passwordCheck),
      change_(limits.passwordChange),
      failures_(limits.passwordFailures) {}

// Names must match exactly, with no leading slash.
bool Endpoints::known(const std::string& path) {
    return handlers().count(path) > 0 || laterHandlers().count(path) > 0;
}

bool Endpoints::answersLater(const std::string& path) { return laterHandlers().count(path) > 0; }

// Immediate endpoints come first; within each group the order is that of an unordered map, so
// callers cannot rely on it.
std::vector<std::string> Endpoints::names() {
    std::vector<std::string> out;
    for (const auto& [name, handler] : handlers()) out.push_back(name);
    for (const auto& [name, handler] : laterHandlers()) out.push_back(name);
    return out;
}

// Passes no header lookup, so admit reads no key, and returns the reply without the answer's
// headers, so an issued key does not reach this caller.
Reply Endpoints::handle(const std::string& path, const std::multimap<std::string, std::string>& params,
                        const std::string& clientAddress) {
    return handle(Request{path, params, clientAddress, {}}).reply;
}

// Returns an answer to refuse the request, or nullopt to let it go on with admitted filled in. The
// address limit comes first, so a request refused there does not reach the account check.
std::optional<Endpoints::Answer> Endpoints::admit(const Request& request, Admitted& admitted) {
    const std::string& path = request.path;
    // Stays null for endpoints without a limit per address.
    RateLimiter* limiter = nullptr;
    if (path == "mscores_addtempplayer.php" || path == "mscores_addplayer.php" ||
        path == "mscores_migrateaccount.php")
        limiter = &creation_;
    else if (path == "mscores_checkplayer.php")
        limiter = &check_;
    else if (path == "mscores_updatepwd.php")
        limiter = &change_;
    if (limiter && !limiter->allow(request.clientAddress))
        return Answer{Reply{429, "too many requests, try again later"}, {}};
    // Wrong passwords count against the account, whichever address sends them.
    admitted.login = path == "mscores_checkplayer.php";
    const bool change = path == "mscores_updatepwd.php";
    if (admitted.login || change) {
        auto nick = request.params.find("nick");
        // A missing or repeated name leaves account empty, so no failure is counted; the handler
        // then refuses the request with a 400.
        if (nick != request.params.end() && request.params.count("nick") == 1)
            admitted.account = nicknameKey(nick->second);
        if (!admitted.account.empty() && !failures_.allow(admitted.account))
            return Answer{Reply{429, "too many wrong passwords, try again later"}, {}};
    }
    // The lookup may be empty, as in the short handle overload, and calling an empty std::function
    // throws.
    if (request.header) {
        admitted.keys.key = request.header(kKeyHeader);
        // A key of 128 bytes is passed on, one of 129 becomes "-". It is not cleared, because an
        // empty string would look like no key at all.
        if (admitted.keys.key.size() > kMaxKeyHeader)
            admitted.keys.key = "-";  // no key of ours; compared all the same
        admitted.keys.wantsKey = request.header(kKeyRequestHeader) == "1";
    }
    return std::nullopt;
}

Endpoints::Answer Endpoints::finish(Reply reply, const Admitted& admitted) {
    Answer answer;
    answer.reply = std::move(reply);
    // The account is set for password checks and password changes alone, so other endpoints leave
    // failures_ untouched. So do replies such as a 400, which say nothing about the password.
    if (!admitted.account.empty() && answer.reply.status == 200) {
        const std::string& body = answer.reply.body;
        // A wrong password reads kError from the check and kErr1Upper from the change; other
        // bodies count neither way. The check's reply to a malformed name is kError too, so it
        // counts as a failure.
        if (body == wire::kOK)
            failures_.succeeded(admitted.account);
        else if (body == (admitted.login ? wire::kError : wire::kErr1Upper))
            failures_.failed(admitted.account);
    }
    // The key leaves in the header. A moved-from string has unspecified contents, hence the
    // clear() after the move.
    if (!answer.reply.issuedKey.empty()) {
        answer.headers.emplace_back(std::string(kKeyHeader), std::move(answer.reply.issuedKey));
        answer.reply.issuedKey.clear();
    }
    return answer;
}

Endpoints::Answer Endpoints::handle(const Request& request) {
    if (answersLater(request.path)) {
        // Waits here for what the writer answers.
        std::mutex mutex;
        std::condition_variable woken;
        std::optional<Answer> answer;
        std::exception_ptr error;
        // The callback may run on another thread, or on this one before handleLater returns, as
        // with a refusal. The mutex must therefore not be held here, or that second case would
        // lock it twice.
        handleLater(request, [&](Answer a, std::exception_ptr e) {
            std::lock_guard lock(mutex);
            answer = std::move(a);
            error = e;
            // Notifying under the lock keeps the waiter from returning, and so destroying these
            // locals, while the callback still uses the condition variable.
            woken.notify_one();
        });
        std::unique_lock lock(mutex);
        // The predicate covers an answer that came before the wait began, whose notification
        // nobody heard.
        woken.wait(lock, [&] { return answer.has_value(); });
        // A failure also fills answer, with an empty one, to end the wait; so the error has to be
        // looked at first.
        if (error) std::rethrow_exception(error);
        return std::move(*answer);
    }
    const std::string& path = request.path;
    auto it = handlers().find(path);
    if (it == handlers().end()) return {Reply{404, "unknown endpoint"}, {}};
    Admitted admitted;
    if (auto refused = admit(request, admitted)) return std::move(*refused);
    Reply reply;
    // Just the two parameter exceptions become replies; anything else thrown by the handler or the
    // store goes on to the caller.
    try {
        reply = it->second(store_, Query(request.params, admitted.keys));
    } catch (const BadRequest& e) {
        reply = Reply{400, e.text};
    } catch (const UnknownName&) {
        reply = Reply{200, std::string(unknownReplies().at(path))};
    }
    return finish(std::move(reply), admitted);
}

void Endpoints::handleLater(const Request& request, Later done) {
    const std::string& path = request.path;
    auto it = laterHandlers().find(path);
    // Plain endpoints are answered before this returns, with done run on the caller's thread. The
    // two functions cannot call each other endlessly, since handle passes on only paths found in
    // the later table.
    if (it == laterHandlers().end()) return done(handle(request), nullptr);
    // Shared with the callback, which can run after this function has returned.
    auto admitted = std::make_shared<Admitted>();
    if (auto refused = admit(request, *admitted)) return done(std::move(*refused), nullptr);
    Reply refusal;
    try {
        // The callback holds this, so the Endpoints object must outlive the writes still pending.
        // It does not hold the request, which may be gone by then.
        it->second(store_, Query(request.params, admitted->keys),
                   [this, admitted, done](Reply reply, std::exception_ptr error) {
                       // A store error goes on as it is, with an empty answer and without finish.
                       if (error) return done(Answer{}, error);
                       done(finish(std::move(reply), *admitted), nullptr);
                   });
        return;
    } catch (const BadRequest& e) {
        refusal = Reply{400, e.text};
    } catch (const UnknownName&) {
        refusal = Reply{200, std::string(unknownReplies().at(path))};
    }
    // Reached when the handler threw before the hand-over; after a successful one the return above
    // leaves the answer to the store's callback.
    done(finish(std::move(refusal), *admitted), nullptr);
}

}  // namespace marble::server

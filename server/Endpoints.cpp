#include "server/Endpoints.h"

#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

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

class Query {
public:
    explicit Query(const std::multimap<std::string, std::string>& p) : params_(p) {}

    const std::string& text(const std::string& key) const {
        auto n = params_.count(key);
        if (n == 0) throw BadRequest{"missing " + key};
        if (n > 1) throw BadRequest{"repeated " + key};
        const std::string& v = params_.find(key)->second;
        if (v.size() > kMaxValue) throw BadRequest{key + " too long"};
        return v;
    }
    std::string nick(const std::string& key) const {
        const std::string& v = text(key);
        // Lookups of names that could never have been created are answered as unknown.
        if (!validNickname(v)) throw BadRequest{"invalid " + key};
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
    const std::multimap<std::string, std::string>& params_;
};

using Handler = std::function<Reply(GameStore&, const Query&)>;

const std::unordered_map<std::string, Handler>& handlers() {
    static const std::unordered_map<std::string, Handler> table = {
        {"mscores_addtempplayer.php", [](GameStore& s, const Query&) { return s.addTemporaryPlayer(); }},
        {"mscores_addplayer.php",
         [](GameStore& s, const Query& q) {
             return s.addPlayer(q.nick("nick"), q.password("pass"), q.email("email"));
         }},
        {"mscores_checkplayer.php",
         [](GameStore& s, const Query& q) {
             // A malformed password can never match: same answer as a wrong one.
             const std::string& pass = q.text("pass");
             return s.checkPlayer(q.nick("nick"), pass.size() <= kMaxPassword ? pass : std::string());
         }},
        {"mscores_getaccountdata.php",
         [](GameStore& s, const Query& q) { return s.accountData(q.nick("nick")); }},
        {"mscores_updatepwd.php",
         [](GameStore& s, const Query& q) {
             std::string nick = q.nick("nick");
             const std::string& old = q.text("oldpwd");
             std::string fresh = q.password("newpwd");
             if (old.size() > kMaxPassword) throw BadRequest{"invalid oldpwd"};
             return s.updatePassword(nick, old, fresh);
         }},
        {"mscores_migrateaccount.php",
         [](GameStore& s, const Query& q) {
             return s.migrateAccount(q.nick("from"), q.nick("to"), q.password("pwd"), q.email("email"),
                                     q.integer("cash", 0, kMaxCounter));
         }},
        {"mscores_getaccountdataextended.php",
         [](GameStore& s, const Query& q) { return s.accountRecord(q.nick("nick")); }},
        {"mscores_updateaccountdataextended.php",
         [](GameStore& s, const Query& q) {
             std::string nick = q.nick("nick");
             std::string bad;
             auto r = wire::readRecordQuery([&](std::string_view key) { return q.text(std::string(key)); }, &bad);
             if (!r) throw BadRequest{"invalid " + bad};
             return s.updateAccountRecord(nick, *r);
         }},
        {"mscores_addscore.php",
         [](GameStore& s, const Query& q) {
             RunUpload run;
             run.level = q.level();
             std::string nick = q.nick("nick");
             auto time = parseDecimal(q.text("timec"), 0.001, 999999.0);
             if (!time) throw BadRequest{"invalid timec"};
             run.time = *time;
             run.moves = q.integer("moves", 0, 1000000);
             run.artifact = q.integer("art", 0, 1) == 1;
             run.abilityA = static_cast<int>(q.integer("aba", -1, int64_t(kAbilities) - 1));
             run.abilityB = static_cast<int>(q.integer("abb", -1, int64_t(kAbilities) - 1));
             run.marble = static_cast<int>(q.integer("mar", 0, int64_t(kMarbles) - 1));
             return s.addScore(nick, run);
         }},
        {"mscores_getbestplayerscore.php",
         [](GameStore& s, const Query& q) {
             int level = q.level();
             return s.bestPlayerScore(level, q.nick("player"), static_cast<int>(q.integer("mode", 0, 2)));
         }},
        {"mscores_getscores.php",
         [](GameStore& s, const Query& q) {
             int level = q.level();
             return s.scores(level, static_cast<int>(q.integer("mode", 0, 2)));
         }},
        {"mscores_getplayeremblem.php",
         [](GameStore& s, const Query& q) { return s.playerEmblem(q.nick("nick")); }},
        {"mscores_getach3539.php",
         [](GameStore& s, const Query& q) { return s.positionFlags(q.nick("nick")); }},
        {"mscores_getrichiest.php", [](GameStore& s, const Query&) { return s.richest(); }},
        {"mscores_getplayerrichiestpos.php",
         [](GameStore& s, const Query& q) { return s.richestPosition(q.nick("player")); }},
        {"mscores_getHQinfo.php",
         [](GameStore& s, const Query& q) { return s.message(static_cast<int>(q.integer("lang", 0, 4))); }},
        {"mscores_get_challenge.php", [](GameStore& s, const Query&) { return s.challenge(); }},
        {"mscores_challenge_open.php",
         [](GameStore& s, const Query& q) { return s.challengeOpen(q.nick("nick")); }},
        {"mscores_add_challenge_complete.php",
         [](GameStore& s, const Query& q) {
             int64_t id = q.integer("chid", 1, std::numeric_limits<int64_t>::max());
             return s.challengeComplete(id, q.nick("nick"));
         }},
    };
    return table;
}

}  // namespace

Endpoints::Endpoints(GameStore& store, const EndpointLimits& limits)
    : store_(store),
      creation_(limits.accountCreation),
      check_(limits.passwordCheck),
      change_(limits.passwordChange) {}

bool Endpoints::known(const std::string& path) { return handlers().count(path) > 0; }

Reply Endpoints::handle(const std::string& path, const std::multimap<std::string, std::string>& params,
                        const std::string& clientAddress) {
    auto it = handlers().find(path);
    if (it == handlers().end()) return Reply{404, "unknown endpoint"};
    RateLimiter* limiter = nullptr;
    if (path == "mscores_addtempplayer.php" || path == "mscores_addplayer.php" ||
        path == "mscores_migrateaccount.php")
        limiter = &creation_;
    else if (path == "mscores_checkplayer.php")
        limiter = &check_;
    else if (path == "mscores_updatepwd.php")
        limiter = &change_;
    if (limiter && !limiter->allow(clientAddress)) return Reply{429, "too many requests, try again later"};
    try {
        return it->second(store_, Query(params));
    } catch (const BadRequest& e) {
        return Reply{400, e.text};
    }
}

}  // namespace marble::server

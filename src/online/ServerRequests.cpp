/*
 * Turns each question to the game server into one HTTP GET and one typed Reply. A public function
 * builds the address and gives send a reader that judges the body, with key headers where the
 * request needs them. send waits for the transfer, sorts out refusals and failures, lets the
 * reader set status and value, lets an optional hook store an account key from the reply headers,
 * and calls done last. The state shared between requests lies in ServerConfig (addresses) and
 * AccountKeys (keys); both are read while a request is being built, so later changes affect only
 * later requests.
 */
#include "online/ServerRequests.h"

#include "online/AccountKeys.h"
#include "online/ServerConfig.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/net/UrlBuilder.h"

namespace ServerRequests {

namespace {

using namespace Protocol;

// The base is looked up on each call rather than cached, so a pair stored by ServerConfig::set
// applies from the next request on.
UrlBuilder address(Base base, std::string_view endpoint) {
    const ServerAddresses& a = ServerConfig::current();
    const std::string& root = base == Base::Primary ? a.primary : a.secondary;
    return UrlBuilder(root, std::string("/mscores/") + std::string(endpoint));
}

// What a request carries of keys: the key held for `nick`, and the wish for
// a key where the server hands them out.
HttpHeaders keyHeaders(std::string_view nick, bool wantsKey = false) {
    HttpHeaders h;
    // Without a held key the header is left out altogether, not sent empty.
    if (std::string key = AccountKeys::of(nick); !key.empty()) h.emplace_back(std::string(kKeyHeader), key);
    if (wantsKey) h.emplace_back(std::string(kKeyRequestHeader), "1");
    return h;
}

// Sends, waits, and hands the body to `read` unless the transfer failed;
// `keep` sees the transfer of a successful reply (its headers).
template <class T, class Read>
Task send(std::string url, std::string_view what, Done<T> done, Read read, HttpHeaders headers = {},
          std::function<void(const HttpRequest&, const Reply<T>&)> keep = {}) {
    // From here on the coroutine may be suspended while its caller has long returned. That is why
    // url, done, read, headers and keep are taken by value. what is only a view and must outlast
    // the transfer; the callers pass string literals.
    HttpRequest r = Http::get(url, headers);
    co_await r;
    Reply<T> reply;
    // Tested ahead of the general failure branch so that a 403 reaches the caller as Refused,
    // which asks for a different reaction than a broken connection.
    if (r.isHttpError() && r.responseCode() == 403) {
        // A keyed account, and this device holds no valid key of it.
        reply.status = ReplyStatus::Refused;
        reply.error = "refused: no valid key of the account on this device";
        Log::warning(std::string(what) + ": " + reply.error);
    } else if (r.failed()) {
        reply.status = ReplyStatus::Failed;
        // The transfer may have no error text of its own; a bare status 500 then reads "HTTP 500".
        reply.error = r.error().empty() ? "HTTP " + std::to_string(r.responseCode()) : r.error();
        Log::warning(std::string(what) + ": " + reply.error);
    } else {
        // The reader gets a view of the body that is good for this call only, so whatever it keeps
        // it must copy into the reply.
        read(std::string_view(r.text()), reply);
        if (reply.status == ReplyStatus::Malformed) Log::warning(std::string(what) + ": unexpected reply");
        // Runs before done, so a key from the headers is already stored when done starts a
        // follow-up request. It also runs when the reader chose Refused or Malformed, hence the
        // r.ok() test in each hook.
        if (keep) keep(r, reply);
    }
    // All three branches lead here, so a caller waiting on done hears of failures too. An empty
    // done is allowed for requests nobody waits on.
    if (done) done(reply);
}

// Maps a parser's result to a status: a value means Ok, nullopt means Malformed, and then
// reply.value keeps its default. Readers test for special bodies such as kNotFound first, since
// those are answers and not broken data.
template <class T, class Parsed> void take(Reply<T>& reply, const std::optional<Parsed>& parsed) {
    if (parsed) {
        reply.status = ReplyStatus::Ok;
        reply.value = *parsed;
    } else {
        reply.status = ReplyStatus::Malformed;
    }
}

}  // namespace

std::string url(Base base, std::string_view path) { return address(base, path).str(); }

HttpHeaders headersFor(std::string_view nick) { return keyHeaders(nick); }

std::string recordUploadUrl(const std::string& nick, const AccountRecord& a) {
    auto u = address(Base::Primary, "mscores_updateaccountdataextended.php").add("nick", nick);
    // The field names and their order come from wire::recordQuery alone; a new record field needs
    // no change here.
    for (const auto& [key, value] : wire::recordQuery(a)) u.add(key, value);
    return u.str();
}

std::string scoreUploadUrl(const ScoreUpload& s) {
    return address(Base::Primary, "mscores_addscore.php")
        .add("level", levelCode(s.level))
        .add("nick", s.nick)
        .add("timec", formatTime(s.seconds))
        .add("moves", s.moves)
        .add("art", s.artifact ? 1 : 0)
        .add("aba", s.abilityA)
        .add("abb", s.abilityB)
        .add("mar", s.marble)
        .str();
}

// The nickname is not known beforehand: the server picks it and sends it as the body. The hook can
// therefore file the key only under the parsed r.value, and only once the reply is Ok.
Task createDefaultUser(Done<std::string> done) {
    return send<std::string>(
        address(Base::Secondary, "mscores_addtempplayer.php"), "createDefaultUser", std::move(done),
        [](std::string_view body, Reply<std::string>& r) { take(r, parseTemporaryNickname(body)); },
        keyHeaders("", true),
        [](const HttpRequest& http, const Reply<std::string>& r) {
            if (r.ok()) AccountKeys::remember(r.value, http.header(kKeyHeader));
        });
}

// Refused has two sources here: the body kNicknameTaken, which leaves reply.error untouched, and a
// 403 from send, which fills it in. Any other body counts as Ok.
Task addPlayer(std::string nick, std::string pass, std::string email, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_addplayer.php").add("nick", nick).add("pass", pass).add("email", email);
    return send<bool>(
        u, "addPlayer", std::move(done),
        [](std::string_view body, Reply<bool>& r) {
            r.status = body == kNicknameTaken ? ReplyStatus::Refused : ReplyStatus::Ok;
            r.value = r.status == ReplyStatus::Ok;
        },
        keyHeaders(nick, true),
        [nick](const HttpRequest& http, const Reply<bool>& r) {
            if (r.ok()) AccountKeys::remember(nick, http.header(kKeyHeader));
        });
}

// The request asks for a key along with the password check, so a device that holds none for this
// nickname can get one by signing in. Any body but kOK is Refused, and then the stored keys stay
// as they are.
Task checkPlayer(std::string nick, std::string pass, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_checkplayer.php").add("nick", nick).add("pass", pass);
    return send<bool>(
        u, "checkPlayer", std::move(done),
        [](std::string_view body, Reply<bool>& r) {
            r.value = body == kOK;
            r.status = r.value ? ReplyStatus::Ok : ReplyStatus::Refused;
        },
        keyHeaders(nick, true),
        [nick](const HttpRequest& http, const Reply<bool>& r) {
            if (r.ok()) AccountKeys::remember(nick, http.header(kKeyHeader));
        });
}

Task getAccountData(std::string player, Done<AccountData> done) {
    auto u = address(Base::Primary, "mscores_getaccountdata.php").add("nick", player);
    return send<AccountData>(
        u, "getAccountData", std::move(done),
        [](std::string_view body, Reply<AccountData>& r) {
            if (body == kNotFound)
                r.status = ReplyStatus::NotFound;
            else
                take(r, parseAccountData(body));
        },
        keyHeaders(player));
}

Task updatePassword(std::string nick, std::string oldPassword, std::string newPassword, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_updatepwd.php")
                 .add("nick", nick)
                 .add("oldpwd", oldPassword)
                 .add("newpwd", newPassword);
    // Three outcomes: kOK is Ok, kErr1Upper is Refused, and anything else is Malformed, which send
    // also logs. No key is asked for or stored, so the one held for nick stays in place.
    return send<bool>(
        u, "updatePassword", std::move(done),
        [](std::string_view body, Reply<bool>& r) {
            r.value = body == kOK;
            r.status = r.value              ? ReplyStatus::Ok
                       : body == kErr1Upper ? ReplyStatus::Refused
                                            : ReplyStatus::Malformed;
        },
        keyHeaders(nick));
}

// Sent with the key of fromNick, the account that exists so far, while the key that comes back
// belongs to toNick. The hook captures both names by value because it runs after this function has
// returned.
Task migrateAccount(std::string fromNick, std::string toNick, std::string password, std::string email,
                    long long cash, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_migrateaccount.php")
                 .add("from", fromNick)
                 .add("to", toNick)
                 .add("pwd", password)
                 .add("email", email)
                 .add("cash", cash);
    return send<bool>(
        u, "migrateAccount", std::move(done),
        [](std::string_view body, Reply<bool>& r) {
            r.value = body == kOK;
            r.status = r.value                  ? ReplyStatus::Ok
                       : body == kNicknameTaken ? ReplyStatus::Refused
                                                : ReplyStatus::Malformed;
        },
        keyHeaders(fromNick, true),
        [fromNick, toNick](const HttpRequest& http, const Reply<bool>& r) {
            // On any other outcome the temporary account is still the current one, so its key must
            // not be forgotten.
            if (!r.ok()) return;
            // The temporary account's key does not carry over.
            AccountKeys::forget(fromNick);
            AccountKeys::remember(toNick, http.header(kKeyHeader));
        });
}

Task getAccountDataExtended(std::string nick, Done<AccountRecord> done) {
    auto u = address(Base::Primary, "mscores_getaccountdataextended.php").add("nick", nick);
    return send<AccountRecord>(u, "getAccountDataExtended", std::move(done),
                               [](std::string_view body, Reply<AccountRecord>& r) {
                                   // This endpoint reports a missing account as kError, not
                                   // kNotFound as getAccountData does; both end up as NotFound for
                                   // the caller.
                                   if (body == kError) r.status = ReplyStatus::NotFound;
                                   else take(r, parseAccountRecord(body));
                               });
}

Task updateAccountDataExtended(std::string nick, AccountRecord a, Done<bool> done) {
    return send<bool>(
        recordUploadUrl(nick, a), "updateAccountDataExtended", std::move(done),
        [](std::string_view body, Reply<bool>& r) {
            r.value = body == kOK;
            // Refused covers every body other than kOK; the log line keeps the body's text, which
            // the reply does not carry.
            r.status = r.value ? ReplyStatus::Ok : ReplyStatus::Refused;
            if (r.value)
                Log::info("updateAccountDataExtended OK");
            else
                Log::error("updateAccountDataExtended ERROR *********** " + std::string(body));
        },
        keyHeaders(nick));
}

Task uploadScore(int level, std::string nick, double seconds, int moves, bool artifact, int abilityA,
                 int abilityB, int marble, Done<bool> done) {
    // Filled by position, so the order must match the members of ScoreUpload. Several neighbours
    // are plain ints, and the compiler would not notice two of them swapped.
    ScoreUpload up{level, nick, seconds, moves, artifact, abilityA, abilityB, marble};
    return send<bool>(
        scoreUploadUrl(up), "uploadScore", std::move(done),
        [](std::string_view, Reply<bool>& r) {
            // The body is not looked at: Ok means the transfer succeeded, while failures and a 403
            // never reach this reader.
            r.status = ReplyStatus::Ok;
            r.value = true;
            Log::info("mScores uploadScore OK");
        },
        keyHeaders(nick));
}

// The caller chooses the base, unlike getScores, which always asks the primary. The suffix starts
// with '&' and so relies on the two values before it having opened the query; for the artifact
// board ScoresCamera uses mode 2, giving "&mode=2".
Task getBestPlayerScore(int level, std::string player, int mode, Base base, Done<BestRun> done) {
    // The mode is a fixed suffix of the query, after the two values.
    const std::string u = address(base, "mscores_getbestplayerscore.php")
                              .add("level", levelCode(level))
                              .add("player", player)
                              .str() +
                          "&mode=" + std::to_string(mode);
    return send<BestRun>(u, "getBestPlayerScore", std::move(done), [](std::string_view body, Reply<BestRun>& r) {
        if (body == kNotFound) r.status = ReplyStatus::NotFound;
        else take(r, parseBestRun(body));
    });
}

Task getScores(int level, int mode, Done<Rows> done) {
    const std::string u =
        address(Base::Primary, "mscores_getscores.php").add("level", levelCode(level)).str() + "&mode=" + std::to_string(mode);
    return send<Rows>(u, "getScores", std::move(done), [](std::string_view body, Reply<Rows>& r) {
        // parseLeaderboard returns rows and no optional, so this request never ends as Malformed.
        // A caller has to look at the rows themselves to see whether the board holds anything.
        r.status = ReplyStatus::Ok;
        r.value = parseLeaderboard(body);
    });
}

Task getPlayerEmblem(std::string nick, Base base, Done<int> done) {
    auto u = address(base, "mscores_getplayeremblem.php").add("nick", nick);
    return send<int>(u, "getPlayerEmblem", std::move(done), [](std::string_view body, Reply<int>& r) {
        // NotFound (no such entry) and Malformed (unreadable number) stay apart, so a caller can
        // remember the first as an answer.
        if (body == kNotFound) r.status = ReplyStatus::NotFound;
        else take(r, parseEmblem(body));
    });
}

Task getACH3539(std::string nick, Done<std::string> done) {
    auto u = address(Base::Primary, "mscores_getach3539.php").add("nick", nick);
    return send<std::string>(u, "getACH3539", std::move(done), [](std::string_view body, Reply<std::string>& r) {
        Log::info("highScoresPosition " + std::string(body));
        // The body is only checked here and handed on as raw text; taking the flags apart is left
        // to the caller.
        if (isBoardPositionFlags(body)) {
            r.status = ReplyStatus::Ok;
            r.value = std::string(body);
        } else {
            r.status = ReplyStatus::Malformed;
        }
    });
}

Task getRichiest(Done<RichRows> done) {
    return send<RichRows>(address(Base::Primary, "mscores_getrichiest.php"), "getRichiest", std::move(done),
                          [](std::string_view body, Reply<RichRows>& r) {
                              // As with getScores, the status is Ok for any body that arrives, and
                              // the content shows only in the parsed rows.
                              r.status = ReplyStatus::Ok;
                              r.value = parseRichest(body);
                          });
}

Task getPlayerRichestPosition(std::string player, Done<RichPosition> done) {
    auto u = address(Base::Primary, "mscores_getplayerrichiestpos.php").add("player", player);
    return send<RichPosition>(u, "getPlayerPosition", std::move(done),
                              [](std::string_view body, Reply<RichPosition>& r) {
                                  if (body == kNotFound) r.status = ReplyStatus::NotFound;
                                  else take(r, parseRichPosition(body));
                              });
}

Task getHQMessage(int language, Done<std::string> done) {
    auto u = address(Base::Secondary, "mscores_getHQinfo.php").add("lang", language);
    return send<std::string>(u, "getHQMessage", std::move(done), [](std::string_view body, Reply<std::string>& r) {
        // The text is passed on word for word, an empty body included, so Ok does not promise that
        // there is something to display.
        r.status = ReplyStatus::Ok;
        r.value = std::string(body);
    });
}

// parseChallenge serves only as a check and its result is dropped; the value is the raw body,
// which the caller can store and parse again. The kNoChallenge test comes first so that this
// answer becomes NotFound and not Malformed.
Task getChallenge(Done<std::string> done) {
    return send<std::string>(address(Base::Secondary, "mscores_get_challenge.php"), "getChallenge", std::move(done),
                             [](std::string_view body, Reply<std::string>& r) {
                                 if (body == kNoChallenge) {
                                     // Kept whole: a challenge fetched earlier is closed now.
                                     r.status = ReplyStatus::NotFound;
                                     r.value = std::string(body);
                                 } else if (parseChallenge(body)) {
                                     r.status = ReplyStatus::Ok;
                                     r.value = std::string(body);
                                 } else {
                                     r.status = ReplyStatus::Malformed;
                                 }
                             });
}

Task checkChallengeOpen(std::string nick, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_challenge_open.php").add("nick", nick);
    return send<bool>(u, "checkChallengeOpen", std::move(done), [](std::string_view body, Reply<bool>& r) {
        // Ok only says that the server answered; whether the challenge is open is in the value. A
        // caller must test both, or a failed request looks like a closed challenge.
        r.status = ReplyStatus::Ok;
        r.value = body == kOpen;
    });
}

Task challengeCompleted(int challengeId, std::string nick, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_add_challenge_complete.php").add("chid", challengeId).add("nick", nick);
    return send<bool>(
        u, "challengeCompleted", std::move(done),
        [challengeId, nick](std::string_view, Reply<bool>& r) {
            // Completion is reported one way: any body counts as success, and only a failed
            // transfer or a 403 tells the caller that it did not get through.
            r.status = ReplyStatus::Ok;
            r.value = true;
            Log::info("challengeCompleted " + std::to_string(challengeId) + " " + nick);
        },
        keyHeaders(nick));
}

}  // namespace ServerRequests

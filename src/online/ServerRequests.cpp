#include "online/ServerRequests.h"

#include "online/ServerConfig.h"
#include "platform/net/Http.h"
#include "platform/core/Log.h"
#include "platform/net/UrlBuilder.h"

namespace ServerRequests {

namespace {

using namespace Protocol;

UrlBuilder address(Base base, std::string_view endpoint) {
    const ServerAddresses& a = ServerConfig::current();
    const std::string& root = base == Base::Primary ? a.primary : a.secondary;
    return UrlBuilder(root, std::string("/mscores/") + std::string(endpoint));
}

// Sends, waits, and hands the body to `read` unless the transfer failed.
template <class T, class Read>
Task send(std::string url, std::string_view what, Done<T> done, Read read) {
    HttpRequest r = Http::get(url);
    co_await r;
    Reply<T> reply;
    if (r.failed()) {
        reply.status = ReplyStatus::Failed;
        reply.error = r.error().empty() ? "HTTP " + std::to_string(r.responseCode()) : r.error();
        Log::warning(std::string(what) + ": " + reply.error);
    } else {
        read(std::string_view(r.text()), reply);
        if (reply.status == ReplyStatus::Malformed) Log::warning(std::string(what) + ": unexpected reply");
    }
    if (done) done(reply);
}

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

Task createDefaultUser(Done<std::string> done) {
    return send<std::string>(address(Base::Secondary, "mscores_addtempplayer.php"), "createDefaultUser",
                             std::move(done), [](std::string_view body, Reply<std::string>& r) {
                                 take(r, parseTemporaryNickname(body));
                             });
}

Task addPlayer(std::string nick, std::string pass, std::string email, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_addplayer.php").add("nick", nick).add("pass", pass).add("email", email);
    return send<bool>(u, "addPlayer", std::move(done), [](std::string_view body, Reply<bool>& r) {
        r.status = body == kNicknameTaken ? ReplyStatus::Refused : ReplyStatus::Ok;
        r.value = r.status == ReplyStatus::Ok;
    });
}

Task checkPlayer(std::string nick, std::string pass, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_checkplayer.php").add("nick", nick).add("pass", pass);
    return send<bool>(u, "checkPlayer", std::move(done), [](std::string_view body, Reply<bool>& r) {
        r.value = body == kOK;
        r.status = r.value ? ReplyStatus::Ok : ReplyStatus::Refused;
    });
}

Task getAccountData(std::string player, Done<AccountData> done) {
    auto u = address(Base::Primary, "mscores_getaccountdata.php").add("nick", player);
    return send<AccountData>(u, "getAccountData", std::move(done), [](std::string_view body, Reply<AccountData>& r) {
        if (body == kNotFound) r.status = ReplyStatus::NotFound;
        else take(r, parseAccountData(body));
    });
}

Task updatePassword(std::string nick, std::string oldPassword, std::string newPassword, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_updatepwd.php")
                 .add("nick", nick)
                 .add("oldpwd", oldPassword)
                 .add("newpwd", newPassword);
    return send<bool>(u, "updatePassword", std::move(done), [](std::string_view body, Reply<bool>& r) {
        r.value = body == kOK;
        r.status = r.value ? ReplyStatus::Ok : body == kErr1Upper ? ReplyStatus::Refused : ReplyStatus::Malformed;
    });
}

Task migrateAccount(std::string fromNick, std::string toNick, std::string password, std::string email,
                    long long cash, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_migrateaccount.php")
                 .add("from", fromNick)
                 .add("to", toNick)
                 .add("pwd", password)
                 .add("email", email)
                 .add("cash", cash);
    return send<bool>(u, "migrateAccount", std::move(done), [](std::string_view body, Reply<bool>& r) {
        r.value = body == kOK;
        r.status = r.value ? ReplyStatus::Ok : body == kNicknameTaken ? ReplyStatus::Refused : ReplyStatus::Malformed;
    });
}

Task getAccountDataExtended(std::string nick, Done<AccountRecord> done) {
    auto u = address(Base::Primary, "mscores_getaccountdataextended.php").add("nick", nick);
    return send<AccountRecord>(u, "getAccountDataExtended", std::move(done),
                               [](std::string_view body, Reply<AccountRecord>& r) {
                                   if (body == kError) r.status = ReplyStatus::NotFound;
                                   else take(r, parseAccountRecord(body));
                               });
}

Task updateAccountDataExtended(std::string nick, AccountRecord a, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_updateaccountdataextended.php").add("nick", nick);
    for (const auto& [key, value] : wire::recordQuery(a)) u.add(key, value);
    return send<bool>(u, "updateAccountDataExtended", std::move(done), [](std::string_view body, Reply<bool>& r) {
        r.value = body == kOK;
        r.status = r.value ? ReplyStatus::Ok : ReplyStatus::Refused;
        if (r.value) Log::info("updateAccountDataExtended OK");
        else Log::error("updateAccountDataExtended ERROR *********** " + std::string(body));
    });
}

Task uploadScore(int level, std::string nick, double seconds, int moves, bool artifact, int abilityA,
                 int abilityB, int marble, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_addscore.php")
                 .add("level", levelCode(level))
                 .add("nick", nick)
                 .add("timec", formatTime(seconds))
                 .add("moves", moves)
                 .add("art", artifact ? 1 : 0)
                 .add("aba", abilityA)
                 .add("abb", abilityB)
                 .add("mar", marble);
    return send<bool>(u, "uploadScore", std::move(done), [](std::string_view, Reply<bool>& r) {
        r.status = ReplyStatus::Ok;
        r.value = true;
        Log::info("mScores uploadScore OK");
    });
}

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
        r.status = ReplyStatus::Ok;
        r.value = parseLeaderboard(body);
    });
}

Task getPlayerEmblem(std::string nick, Base base, Done<int> done) {
    auto u = address(base, "mscores_getplayeremblem.php").add("nick", nick);
    return send<int>(u, "getPlayerEmblem", std::move(done), [](std::string_view body, Reply<int>& r) {
        if (body == kNotFound) r.status = ReplyStatus::NotFound;
        else take(r, parseEmblem(body));
    });
}

Task getACH3539(std::string nick, Done<std::string> done) {
    auto u = address(Base::Primary, "mscores_getach3539.php").add("nick", nick);
    return send<std::string>(u, "getACH3539", std::move(done), [](std::string_view body, Reply<std::string>& r) {
        Log::info("highScoresPosition " + std::string(body));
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
        r.status = ReplyStatus::Ok;
        r.value = std::string(body);
    });
}

Task getChallenge(Done<std::string> done) {
    return send<std::string>(address(Base::Secondary, "mscores_get_challenge.php"), "getChallenge", std::move(done),
                             [](std::string_view body, Reply<std::string>& r) {
                                 if (body == kNoChallenge) {
                                     r.status = ReplyStatus::NotFound;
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
        r.status = ReplyStatus::Ok;
        r.value = body == kOpen;
    });
}

Task challengeCompleted(int challengeId, std::string nick, Done<bool> done) {
    auto u = address(Base::Primary, "mscores_add_challenge_complete.php").add("chid", challengeId).add("nick", nick);
    return send<bool>(u, "challengeCompleted", std::move(done),
                      [challengeId, nick](std::string_view, Reply<bool>& r) {
                          r.status = ReplyStatus::Ok;
                          r.value = true;
                          Log::info("challengeCompleted " + std::to_string(challengeId) + " " + nick);
                      });
}

}  // namespace ServerRequests

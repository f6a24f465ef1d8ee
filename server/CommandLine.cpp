/*
 * Turns the program's arguments into either one administrative change to the store or a running
 * server. runCommandLine() is the entry: it answers --help, hands everything after "admin" to
 * admin(), and otherwise lets parseServeOptions() fill a ServerOptions from which it builds the
 * HttpServer. admin() reports trouble by throwing, while parseServeOptions() returns false with an
 * error text; both end as a line on stderr and exit code 2. While serving, a signal handler
 * reaches the server through gServing, and a helper thread announces the port once the store is
 * ready.
 */
#include "server/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "server/Validation.h"

namespace marble::server {
namespace {

// A signal handler receives nothing but the signal number, so the server it must wake has to be
// reachable from a global.
HttpServer* gServing = nullptr;

extern "C" void onSignal(int) {
    // Only wakes the server: serve() returns on the main thread.
    if (gServing) gServing->requestStop();
}

// Splits at the last colon, because an IPv6 host has colons of its own: "[HOST]:8080" gives HOST
// without its brackets and 8080. An empty host is refused; port 0 is accepted and lets the system
// choose. `host` and `port` are written only after the port has parsed.
bool splitHostPort(const std::string& s, std::string& host, int& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    auto p = parseInteger(s.substr(colon + 1), 0, 65535);
    if (!p) return false;
    host = s.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<int>(*p);
    return true;
}

// The length and the two dashes are checked first, so the substr() calls below find their digits
// at fixed places and a month or day written with one digit is refused.
bool validDay(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    auto y = parseInteger(d.substr(0, 4), 2000, 9999), m = parseInteger(d.substr(5, 2), 1, 12),
         day = parseInteger(d.substr(8, 2), 1, 31);
    return y && m && day;
}

// Runs one admin command. It first reads all arguments, so options may stand before or after the
// command's name, then builds the store and carries the command out. Every failure is thrown as an
// exception, which runCommandLine() prints; a return means success with code 0.
int admin(const std::vector<std::string>& args) {
    StoreOptions store;
    std::string command;
    std::string day, levelFile, text, textFile, nick;
    // -1 means that the option was not given. It cannot clash with a real value, since the
    // accepted ranges start at 0 or above; for `revoke`, 0 means every device.
    int64_t kind = -1, prize = -1, lang = -1, revoke = -1;
    double goal = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option of its own. It takes whatever comes next, even a word that begins with a dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
            return args[++i];
        };
        if (a == "--db")
            store.database = value();
        else if (a == "--rank-store")
            store.rankStore = value();
        else if (a == "--secret-file")
            store.secretFile = value();
        else if (a == "--day")
            day = value();
        else if (a == "--level")
            levelFile = value();
        else if (a == "--type") {
            auto v = parseInteger(value(), 0, 1);
            if (!v) throw std::runtime_error("--type is 0 (moves) or 1 (seconds)");
            kind = *v;
        } else if (a == "--value") {
            auto v = parseDecimal(value(), 0.001, 999999);
            if (!v) throw std::runtime_error("--value must be a positive number");
            goal = *v;
        } else if (a == "--prize") {
            // The upper bound is the largest signed 32-bit integer.
            auto v = parseInteger(value(), 0, 2147483647);
            if (!v) throw std::runtime_error("--prize must be a whole number of shards");
            prize = *v;
        } else if (a == "--lang") {
            auto v = parseInteger(value(), 0, 4);
            if (!v) throw std::runtime_error("--lang is 0 to 4");
            lang = *v;
        } else if (a == "--text")
            text = value();
        else if (a == "--text-file")
            textFile = value();
        else if (a == "--nick")
            nick = value();
        else if (a == "--revoke") {
            std::string v = value();
            // Device numbers start at 1 here, which keeps 0 free to stand for "all" in `revoke`.
            auto id = parseInteger(v, 1, std::numeric_limits<int64_t>::max());
            if (v != "all" && !id) throw std::runtime_error("--revoke takes a device number or all");
            // The check before this has thrown unless `id` holds a number or the word was "all",
            // so *id is read only when it has a value.
            revoke = v == "all" ? 0 : *id;
        } else if (command.empty() && a[0] != '-')
            command = a;
        else
            throw std::runtime_error("unknown admin option " + a);
    }
    // Binary mode hands over the bytes as they are in the file; line ends are dealt with where a
    // command needs it.
    auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // No password is hashed here: the cheapest cost is enough; no boards are read.
    store.rankIndex = false;
    // Malformed options have thrown by now, so the store is built only for arguments that parsed.
    // What each command needs beyond that is checked in its own branch below.
    GameStore gs(store);
    if (command == "add-challenge") {
        // Negative numbers here are the markers from the declarations, so this catches options
        // that were left out; wrong values were already refused during parsing.
        if (!validDay(day) || levelFile.empty() || kind < 0 || goal < 0 || prize < 0)
            throw std::runtime_error(
                "add-challenge needs --day YYYY-MM-DD --level FILE --type --value --prize");
        ChallengeEntry entry{day, readFile(levelFile), int(kind), goal, prize};
        std::string lt = entry.levelText;
        // Windows line ends become line feeds; the bullet separates the reply's parts.
        std::string clean;
        // A carriage return is dropped only when a line feed follows it: "a\r\nb" becomes "a\nb",
        // while a carriage return on its own stays in the text.
        for (size_t i = 0; i < lt.size(); ++i)
            if (!(lt[i] == '\r' && i + 1 < lt.size() && lt[i + 1] == '\n')) clean += lt[i];
        entry.levelText = clean;
        // The three bytes are the bullet, U+2022, in UTF-8. The test looks at the cleaned text
        // because that is what gets stored.
        if (clean.find("\xE2\x80\xA2") != std::string::npos || !utf8Length(clean) || clean.empty())
            throw std::runtime_error(
                "the level text must be UTF-8, not empty, and free of the bullet character");
        int64_t id = 0;
        // The store reports failure as a text and success as an empty string; the same holds for
        // revokeDevice() and rebuildRanks() below.
        std::string err = gs.addChallenge(entry, &id);
        if (!err.empty()) throw std::runtime_error(err);
        std::printf("challenge %lld added for %s\n", static_cast<long long>(id), day.c_str());
        return 0;
    }
    if (command == "set-message") {
        if (lang < 0)
            throw std::runtime_error("set-message needs --lang N and --text TEXT or --text-file FILE");
        // When both options are given, the file's content replaces the text from --text.
        if (!textFile.empty()) text = readFile(textFile);
        // The limit counts bytes, not characters, so text with accents or non-Latin letters
        // reaches it with fewer characters.
        if (!utf8Length(text) || text.size() > 4000)
            throw std::runtime_error("the message must be UTF-8, at most 4000 bytes");
        gs.setMessage(int(lang), text);
        std::printf("message for language %lld set\n", static_cast<long long>(lang));
        return 0;
    }
    if (command == "list-challenges") {
        std::fputs(gs.listChallenges().c_str(), stdout);
        return 0;
    }
    if (command == "keys") {
        if (nick.empty()) throw std::runtime_error("keys needs --nick NAME");
        // With --revoke the command changes keys and stops here; without it, `revoke` is still -1
        // and the devices are listed instead.
        if (revoke >= 0) {
            std::string err = gs.revokeDevice(nick, revoke);
            if (!err.empty()) throw std::runtime_error(err);
            std::printf(revoke == 0 ? "every device of %s revoked\n" : "device revoked from %s\n",
                        nick.c_str());
            return 0;
        }
        auto devices = gs.devices(nick);
        // No value means that the account does not exist, whereas an empty list means that it
        // exists and no device has a key. The two get different answers, and only the first is an
        // error.
        if (!devices) throw std::runtime_error("no account named " + nick);
        if (devices->empty()) std::printf("%s: no device holds a key\n", nick.c_str());
        for (const auto& d : *devices) {
            // Formats seconds since 1970 as UTC to the minute, matching the "UTC" printed after
            // each time.
            auto when = [](int64_t t) {
                std::time_t tt = static_cast<std::time_t>(t);
                std::tm tm{};
                gmtime_r(&tt, &tm);
                char buf[32];
                std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
                return std::string(buf);
            };
            std::printf("device %lld\tkey issued %s UTC\tlast used %s UTC\n", static_cast<long long>(d.id),
                        when(d.createdAt).c_str(), when(d.lastUsedAt).c_str());
        }
        return 0;
    }
    if (command == "rebuild-ranks") {
        // Without a rank store address there is nothing to refill, as the in-memory index was
        // switched off above.
        if (store.rankStore.empty())
            throw std::runtime_error("rebuild-ranks needs --rank-store redis://HOST:PORT");
        std::string err = gs.rebuildRanks();
        if (!err.empty()) throw std::runtime_error(err);
        std::printf("rank store filled from the database\n");
        return 0;
    }
    if (command == "rebuild-boards") {
        gs.rebuildBoardsFromLog();
        std::printf("boards rebuilt from the submission log\n");
        return 0;
    }
    // Also reached when no command was given at all; the quotes in the message then enclose
    // nothing.
    throw std::runtime_error("unknown admin command '" + command + "' (see --help)");
}

}  // namespace

// The defaults and limits in this text are written by hand, so a change to a range in
// parseServeOptions() or to a default needs the same change here. The raw string ends at the first
// closing parenthesis followed by a double quote, so the text itself must not contain that pair.
std::string helpText() {
    return R"(marble-server: the game server of marble (accounts, boards, daily challenge).

Usage:
  marble-server [options]            serve the game's endpoints under /mscores/
  marble-server admin COMMAND [...]  change the server's content (see below)
  marble-server --help

Serve options:
  --listen HOST:PORT     address to listen on (default 127.0.0.1:8080); port 0
                         picks a free port and prints it
  --db ADDRESS           sqlite:PATH (default sqlite:marble-server.db) or
                         postgresql://user@host:port/database
  --tls-cert FILE        certificate (PEM); with --tls-key, serve HTTPS
  --tls-key FILE         private key (PEM)
  --secret-file FILE     the server secret, created on first start
                         (default marble-server.secret); keep it private
  --threads N            request threads (default 32): requests that hash a
                         password, answered at once; uploads waiting for the
                         disk and open connections hold none
  --event-threads N      threads that hold the connections and answer the
                         reads (default one per core, at most 16)
  --max-connections N    open connections at most (default: what the
                         descriptor limit allows, raised to its ceiling)
  --max-connections-per-address N
                         open connections of one client address (an IPv6
                         one by its /64) at most (default 64; 0 = no limit);
                         more are refused at once
  --keep-alive-seconds N an idle connection is closed after N seconds
                         (default 2)
  --request-seconds N    a request (and the TLS handshake) must arrive whole
                         within N seconds, or the connection is closed
                         (default 10)
  --hash-passes N        argon2id passes per password hash (default 2, least 2)
  --hash-memory-mib N    argon2id memory per hash in MiB (default 19, least 19)
  --hash-slots N         password hashes computed at once (default 2)
  --rate-limit N         account creations, password checks and password
                         changes allowed per client address and minute
                         (default 10, 30, 10 as a burst; 0 = no limit)
  --password-failures N  wrong passwords an account may take before each
                         further check must wait, from 1 s doubling to 15 min,
                         from whatever address (default 5; 0 = no limit); a
                         right password starts the account afresh
  --no-rank-index        count positions in the database instead of the
                         in-memory index (for several server processes on
                         one PostgreSQL database)
  --rank-store redis://HOST:PORT[/PREFIX]
                         keep the boards in a Redis server shared by every
                         server process on the database (keys under PREFIX,
                         default marble); filled from the database at start
                         when empty
  --index-snapshot FILE  where the in-memory index is written at a clean
                         shutdown (SIGTERM, SIGINT) and read back at start
                         instead of filling it from the database, when the
                         database has not changed since (default: the SQLite
                         file's path with .index added; with PostgreSQL, none)
  --no-index-snapshot    neither write nor read one
  --no-access-log        do not log requests (paths only are ever logged)
  --help                 this text

Admin commands (take --db, --secret-file and --rank-store as above):
  add-challenge --day YYYY-MM-DD --level FILE --type 0|1 --value N --prize N
                         add the daily challenge of that day (UTC): the level
                         text file, type 0 = at most N throws, 1 = within N
                         seconds, and the prize in shards
  set-message --lang 0-4 (--text TEXT | --text-file FILE)
                         set the title message of a language
  list-challenges        list the challenges
  rebuild-boards         rebuild every board from the submission log
  rebuild-ranks          refill the rank store from the database (after a
                         Redis restart, or when it missed writes)
  keys --nick NAME [--revoke N|all]
                         list the devices that hold keys of the account, or
                         revoke one (or all: the account then takes writes
                         only after a new login from a device)
)";
}

// Reads the serve options into `o`, which keeps its defaults for options not given; a repeated
// option takes its last value. On false, `error` says why and `o` may already be partly filled, so
// it should not be used. Settings that depend on several options are worked out after the loop,
// which makes the order of arguments irrelevant: for "sqlite:game.db" the snapshot becomes
// "game.db.index", unless a file was named or snapshots do not apply.
bool parseServeOptions(const std::vector<std::string>& args, ServerOptions& o, std::string& error) {
    // Remembered until the loop is over, so --no-index-snapshot wins over --index-snapshot
    // whichever comes first.
    bool snapshot = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns false with `error` set when the arguments run out; otherwise it steps `i` onto
        // the value so that the loop skips it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Both bounds are allowed values. `out` is written only after the text has parsed and lies
        // within them, which is also what lets the callers cast `n` to narrower types without
        // losing digits.
        auto number = [&](int64_t min, int64_t max, int64_t& out) {
            std::string v;
            if (!value(v)) return false;
            auto n = parseInteger(v, min, max);
            if (!n) {
                error = a + " must be a number from " + std::to_string(min) + " to " + std::to_string(max);
                return false;
            }
            out = *n;
            return true;
        };
        std::string v;
        int64_t n = 0;
        if (a == "--listen") {
            if (!value(v)) return false;
            if (!splitHostPort(v, o.host, o.port)) {
                error = "--listen takes HOST:PORT";
                return false;
            }
        } else if (a == "--db") {
            if (!value(o.store.database)) return false;
        } else if (a == "--rank-store") {
            if (!value(o.store.rankStore)) return false;
            // Only the scheme is checked at this point; host, port and prefix are passed on as
            // typed.
            if (o.store.rankStore.rfind("redis://", 0) != 0) {
                error = "--rank-store takes redis://HOST:PORT";
                return false;
            }
        } else if (a == "--tls-cert") {
            if (!value(o.tlsCert)) return false;
        } else if (a == "--tls-key") {
            if (!value(o.tlsKey)) return false;
        } else if (a == "--secret-file") {
            if (!value(o.store.secretFile)) return false;
        } else if (a == "--threads") {
            if (!number(1, 1024, n)) return false;
            // The thread count also decides the number of database connections after the loop: 4
            // threads give 5 connections, and the 32 named in the help text are held to 17.
            o.threads = int(n);
        } else if (a == "--event-threads") {
            if (!number(1, 256, n)) return false;
            o.eventThreads = int(n);
        } else if (a == "--max-connections") {
            if (!number(16, 10000000, n)) return false;
            o.maxConnections = int(n);
        } else if (a == "--max-connections-per-address") {
            if (!number(0, 10000000, n)) return false;
            o.maxConnectionsPerAddress = int(n);
        } else if (a == "--keep-alive-seconds") {
            if (!number(1, 3600, n)) return false;
            o.keepAliveSeconds = int(n);
        } else if (a == "--request-seconds") {
            if (!number(1, 3600, n)) return false;
            o.requestSeconds = int(n);
        } else if (a == "--password-failures") {
            if (!number(0, 1000000, n)) return false;
            o.limits.passwordFailures.freeFailures = int(n);
        } else if (a == "--hash-passes") {
            if (!number(2, 100, n)) return false;
            o.store.hashCost.passes = static_cast<unsigned long long>(n);
        } else if (a == "--hash-memory-mib") {
            if (!number(19, 4096, n)) return false;
            o.store.hashCost.memoryMiB = static_cast<size_t>(n);
        } else if (a == "--hash-slots") {
            if (!number(1, 64, n)) return false;
            o.store.hashSlots = unsigned(n);
        } else if (a == "--rate-limit") {
            if (!number(0, 1000000, n)) return false;
            // One number scales all three limits, with 10 as the normal setting. A value of 10
            // gives a factor of 1 and leaves the figures below as written; 5 halves them, so
            // password checks get 15 and 15; 0 makes them all zero, which the help text describes
            // as no limit.
            double f = double(n) / 10.0;
            o.limits.accountCreation = {10 * f, 20 * f};
            o.limits.passwordCheck = {30 * f, 30 * f};
            o.limits.passwordChange = {10 * f, 10 * f};
        } else if (a == "--no-rank-index") {
            // Besides switching the index off, this clears the snapshot path after the loop, even
            // one given with --index-snapshot.
            o.store.rankIndex = false;
        } else if (a == "--index-snapshot") {
            if (!value(o.store.indexSnapshot)) return false;
            if (o.store.indexSnapshot.empty()) {
                error = "--index-snapshot needs a file";
                return false;
            }
        } else if (a == "--no-index-snapshot") {
            snapshot = false;
        } else if (a == "--no-access-log") {
            o.accessLog = false;
        } else {
            error = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    // The two tests differ exactly when one of the files is named and the other is not. Both empty
    // means plain HTTP.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // The snapshot belongs to the in-memory index only.
    if (!snapshot || !o.store.rankIndex || !o.store.rankStore.empty())
        o.store.indexSnapshot.clear();
    else if (o.store.indexSnapshot.empty() && o.store.database.rfind("sqlite:", 0) == 0)
        o.store.indexSnapshot = o.store.database.substr(7) + ".index";
    // Database connections: enough for the request threads, few enough for
    // several server processes on one PostgreSQL.
    o.store.connections = std::min<size_t>(static_cast<size_t>(o.threads) + 1, 17);
    return true;
}

// Returns the process's exit code: 0 after help or a finished admin command, 2 for bad arguments
// or a failed admin command, 1 when the address cannot be bound, and otherwise whatever serve()
// returns.
int runCommandLine(const std::vector<std::string>& args) {
    // Help is looked for in every position before anything else, so "admin --help" prints the text
    // too and neither opens a store nor starts a server.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(helpText().c_str(), stdout);
            return 0;
        }
    // The word counts only as the first argument; anywhere else the option parser refuses it as
    // unknown or takes it as a value.
    if (!args.empty() && args[0] == "admin") {
        try {
            return admin(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marble-server admin: %s\n", e.what());
            return 2;
        }
    }
    ServerOptions options;
    std::string error;
    if (!parseServeOptions(args, options, error)) {
        std::fprintf(stderr, "marble-server: %s\n", error.c_str());
        return 2;
    }
    // Writing to a connection that the client has closed raises SIGPIPE, which by default ends the
    // process. Ignored, it turns into an ordinary write error on that one connection.
    std::signal(SIGPIPE, SIG_IGN);
    // Health checks and metrics answer while the index fills.
    options.store.fillInBackground = true;
    HttpServer server(options);
    // Set before the handlers are installed, so a signal that arrives right after finds the server
    // to stop.
    gServing = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Gives the port in actual use, which differs from options.port when port 0 was asked for; the
    // messages below therefore print this one.
    int port = server.bind();
    if (port < 0) {
        std::fprintf(stderr, "marble-server: %s\n", server.error().c_str());
        return 1;
    }
    if (!server.store().ready())
        std::fprintf(stderr, "marble-server: filling the boards; /healthz answers on %s:%d meanwhile\n",
                     options.host.c_str(), port);
    // The line that names the port comes once every endpoint answers.
    std::atomic<bool> served{false};
    // Polls every 10 ms, because the main thread is about to be held by serve(). It uses local
    // variables by reference and so must be joined before this function returns. `served` lets it
    // give up without a word when the server stops before the boards are filled.
    std::thread announce([&] {
        while (!server.store().ready())
            if (served)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::printf("marble-server listening on %s:%d (%s)\n", options.host.c_str(), port,
                    options.tlsCert.empty() ? "http" : "https");
        // Output to a pipe or file is held in a buffer, so a program that waits for this line to
        // learn the port would not see it without the flush.
        std::fflush(stdout);
    });
    // Holds the main thread until the server stops, for example after a signal. Only a result of 0
    // leads to the snapshot being written further down.
    int rc = server.serve();
    // Must come before join(): when the boards are still being filled, the helper thread leaves
    // its loop early only because of this flag.
    served = true;
    announce.join();
    // The handlers stay installed, so a second signal can still arrive while the snapshot is being
    // written; with the pointer cleared it does nothing, and the write goes on.
    gServing = nullptr;
    // Every request has ended: the index is what the database holds.
    if (rc == 0) server.store().saveIndexSnapshot();
    return rc;
}

}  // namespace marble::server

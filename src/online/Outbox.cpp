/*
 * Keeps one process-wide queue behind free functions. uploadRecord() and uploadScore() build an
 * Entry; add() numbers it, writes the journal and calls pump(), which sends the front entry and in
 * a later step hands the reply to take(). That either leaves the entry in front with a later
 * nextTry or calls finishFront(), which moves its id to the outcomes. Ids handed out earlier stay
 * usable because state() and retrying() follow replacedBy. All of this shares box() and takes no
 * lock, so the calls must come from one thread.
 */
#include "online/Outbox.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Subsystem.h"
#include "platform/net/Http.h"
#include "platform/services/AtomicFile.h"

namespace Outbox {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr double kFirstPause = 1, kLongestPause = 60;  // seconds between tries of one upload
// Once this many newer outcomes exist, state() answers Unknown for an older id.
constexpr size_t kRememberedOutcomes = 512;

struct Entry {
    EntryId id = 0;
    bool isRecord = false;
    std::string nick;
    Protocol::AccountRecord record;
    ServerRequests::ScoreUpload score;
    // Not written to the journal, so after a restart the pauses begin again at the shortest.
    int failures = 0;  // sends that found no network or no server, this run
};

struct Outbox {
    std::string path;
    std::deque<Entry> entries;  // in sending order
    EntryId nextId = 1;
    std::map<EntryId, State> outcomes;      // of uploads that left the journal this run
    std::map<EntryId, EntryId> replacedBy;  // record uploads replaced by a newer one
    HttpRequest inFlight;
    EntryId inFlightId = 0;
    Clock::time_point nextTry{};
    bool opened = false;
};

Outbox& box() {
    static Outbox b;
    return b;
}

// The engine's frame drives the sends.
class OutboxSubsystem : public Subsystem {
public:
    void beginFrame() override { pump(); }
};

json toJson(const Entry& e) {
    json j{{"id", e.id}, {"nick", e.nick}};
    if (e.isRecord) {
        j["kind"] = "record";
        json values = json::object();
        for (const auto& [key, value] : wire::recordQuery(e.record)) values[std::string(key)] = value;
        j["values"] = values;
    } else {
        const auto& s = e.score;
        j["kind"] = "score";
        j["level"] = s.level;
        j["seconds"] = s.seconds;
        j["moves"] = s.moves;
        j["artifact"] = s.artifact;
        j["abilityA"] = s.abilityA;
        j["abilityB"] = s.abilityB;
        j["marble"] = s.marble;
    }
    return j;
}

// The three keys are tested first because operator[] on a const json must not be given a missing
// key. An empty result drops this one upload, while a missing or wrongly typed value further down
// throws and ends the whole load().
std::optional<Entry> fromJson(const json& j) {
    if (!j.is_object() || !j.contains("id") || !j.contains("nick") || !j.contains("kind"))
        return std::nullopt;
    Entry e;
    e.id = j["id"].get<EntryId>();
    e.nick = j["nick"].get<std::string>();
    if (j["kind"] == "record") {
        const json& values = j.at("values");
        auto record = wire::readRecordQuery([&](std::string_view key) -> std::optional<std::string> {
            auto it = values.find(std::string(key));
            if (it == values.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        });
        if (!record) return std::nullopt;
        e.isRecord = true;
        e.record = *record;
    } else if (j["kind"] == "score") {
        auto& s = e.score;
        s.nick = e.nick;
        s.level = j.at("level").get<int>();
        s.seconds = j.at("seconds").get<double>();
        s.moves = j.at("moves").get<int>();
        s.artifact = j.at("artifact").get<bool>();
        s.abilityA = j.at("abilityA").get<int>();
        s.abilityB = j.at("abilityB").get<int>();
        s.marble = j.at("marble").get<int>();
        if (s.level < 1 || s.level > 100) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (e.nick.empty() || e.id <= 0) return std::nullopt;
    return e;
}

void save() {
    Outbox& b = box();
    // An empty path means open() has not been called: the queue then works from memory alone.
    if (b.path.empty()) return;
    json all = json::array();
    for (const Entry& e : b.entries) all.push_back(toJson(e));
    const std::string text = json{{"version", 1}, {"next", b.nextId}, {"entries", all}}.dump();
    std::string error;
    if (!writeAtomically(b.path, text, error))
        Log::error("outbox: cannot write " + b.path + ": " + error + " (uploads are kept in memory)");
}

void load() {
    Outbox& b = box();
    std::ifstream in(b.path, std::ios::binary);
    if (!in) return;  // nothing waits
    std::stringstream text;
    text << in.rdbuf();
    try {
        json j = json::parse(text.str());
        b.nextId = std::max<EntryId>(1, j.value("next", EntryId(1)));
        for (const json& item : j.at("entries")) {
            if (auto e = fromJson(item)) {
                // New ids must lie above every loaded one, even if the stored counter is behind: a
                // counter of 3 with an entry 7 gives 8 as the next id.
                b.nextId = std::max(b.nextId, e->id + 1);
                b.entries.push_back(std::move(*e));
            } else {
                Log::warning("outbox: an unreadable upload in " + b.path + " was dropped");
            }
        }
    } catch (const std::exception& e) {
        Log::error("outbox: " + b.path + " is damaged (" + e.what() + "); its uploads are lost");
        b.entries.clear();
    }
    if (!b.entries.empty())
        Log::info("outbox: " + std::to_string(b.entries.size()) + " upload(s) from an earlier run to send");
}

// The map is ordered by id, so its first element is the oldest upload and goes first when the
// limit is passed.
void remember(EntryId id, State s) {
    Outbox& b = box();
    b.outcomes[id] = s;
    while (b.outcomes.size() > kRememberedOutcomes) b.outcomes.erase(b.outcomes.begin());
}

const char* what(const Entry& e) { return e.isRecord ? "updateAccountDataExtended" : "uploadScore"; }

// The upload at the front has been answered or given up: out of the journal.
void finishFront(State outcome) {
    Outbox& b = box();
    remember(b.entries.front().id, outcome);
    b.entries.pop_front();
    save();
    // An answer shows that the server can be reached, so the next entry need not wait out an
    // earlier pause.
    b.nextTry = Clock::now();
}

void take(const HttpRequest& r) {
    Outbox& b = box();
    // A finished reply can belong to an entry that add() has just replaced. If record 4 was
    // answered but not yet taken and record 5 replaced it, the front id is 5 and the reply for 4
    // is ignored.
    if (b.entries.empty() || b.entries.front().id != b.inFlightId) return;  // replaced meanwhile
    Entry& e = b.entries.front();
    const long code = r.responseCode();
    if (r.isNetworkError() || code >= 500 || code == 429) {
        // No network or no server: the upload waits for a later try.
        ++e.failures;
        // The pause doubles with each failure: 1, 2, 4, 8, 16, 32 seconds, then 64 cut to 60. The
        // exponent stops at 10 to keep the shift within range however long the network is away.
        double pause = std::min(kLongestPause, kFirstPause * double(1 << std::min(e.failures - 1, 10)));
        b.nextTry =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pause));
        Log::warning(std::string(what(e)) + ": " +
                     (r.error().empty() ? "HTTP " + std::to_string(code) : r.error()) +
                     "; kept, next try in " + std::to_string(int(pause)) + " s");
        return;
    }
    if (r.isHttpError()) {
        // The server will never take this one (a bad value, or no valid key).
        Log::error(std::string(what(e)) + " ERROR *********** refused by the server: HTTP " +
                   std::to_string(code) + " " + r.text().substr(0, 64));
        finishFront(State::Refused);
        return;
    }
    if (e.isRecord) {
        // A record counts as sent when the body is exactly kOK, since a refusal can also arrive
        // with a successful HTTP status. In each branch the log comes before finishFront(), which
        // destroys the entry that e refers to.
        if (r.text() == Protocol::kOK) {
            Log::info("updateAccountDataExtended OK");
            finishFront(State::Sent);
        } else {
            Log::error("updateAccountDataExtended ERROR *********** " + r.text().substr(0, 200));
            finishFront(State::Refused);
        }
    } else {
        Log::info("mScores uploadScore OK");
        finishFront(State::Sent);
    }
}

void joinFrame() {
    if (!Subsystems::find<OutboxSubsystem>()) Subsystems::add(std::make_shared<OutboxSubsystem>());
}

EntryId add(Entry e) {
    Outbox& b = box();
    if (!b.opened) Log::warning("outbox: used before open(); uploads are kept in memory only");
    joinFrame();
    e.id = b.nextId++;
    if (e.isRecord) {
        // Only the newest record of an account matters: the whole record goes up.
        for (auto it = b.entries.begin(); it != b.entries.end();) {
            // A record whose request is still running stays in the queue, as the server may
            // already be handling it. The newer one then waits behind it and is sent afterwards,
            // so the latest values arrive last.
            const bool sending = it == b.entries.begin() && b.inFlight.valid() && !b.inFlight.done();
            if (it->isRecord && it->nick == e.nick && !sending) {
                b.replacedBy[it->id] = e.id;
                it = b.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    b.entries.push_back(std::move(e));
    // The journal is written before pump() can send, so an upload cut off by a closing game is
    // found again at the next start. The id is read before pump() too, because that can remove
    // entries.
    save();
    const EntryId id = b.entries.back().id;
    pump();
    return id;
}

const Entry* find(EntryId id) {
    for (const Entry& e : box().entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Follows the chain of replacements to its end: with 3 replaced by 5 and 5 by 8, asking for 3
// gives 8. The hop limit ensures that the loop ends.
EntryId resolve(EntryId id) {
    const auto& replaced = box().replacedBy;
    for (int hops = 0; hops < 1000; ++hops) {
        auto it = replaced.find(id);
        if (it == replaced.end()) return id;
        id = it->second;
    }
    return id;
}

}  // namespace

void open(const std::string& journalPath) {
    // Starting from an empty state keeps a second open() from adding the journal's entries to
    // those already in memory.
    close();
    Outbox& b = box();
    b.path = journalPath;
    b.opened = true;
    load();
    joinFrame();
    b.nextTry = Clock::now();
}

void close() {
    Outbox& b = box();
    if (auto s = Subsystems::find<OutboxSubsystem>()) Subsystems::remove(s.get());
    b = Outbox{};
}

EntryId uploadRecord(std::string nick, Protocol::AccountRecord record) {
    Entry e;
    e.isRecord = true;
    e.nick = std::move(nick);
    e.record = std::move(record);
    e.record.isTemporary = false;  // never uploaded
    return add(std::move(e));
}

EntryId uploadScore(ServerRequests::ScoreUpload score) {
    Entry e;
    // The nickname is copied before the score is moved from; the other order could leave it empty.
    e.nick = score.nick;
    e.score = std::move(score);
    return add(std::move(e));
}

State state(EntryId id) {
    id = resolve(id);
    if (find(id)) return State::Waiting;
    auto it = box().outcomes.find(id);
    return it == box().outcomes.end() ? State::Unknown : it->second;
}

bool waiting(EntryId id) { return state(id) == State::Waiting; }

bool retrying(EntryId id) {
    const Entry* e = find(resolve(id));
    // A found entry also proves that the queue is not empty, which front() below needs.
    if (!e) return false;
    // Entries behind a failing one wait for the same reason.
    const auto& front = box().entries.front();
    return e->failures > 0 || front.failures > 0;
}

bool pending(std::string_view nick) {
    for (const Entry& e : box().entries)
        if (e.nick == nick) return true;
    return false;
}

std::optional<Protocol::AccountRecord> pendingRecord(std::string_view nick) {
    const auto& entries = box().entries;
    // Searched from the back because two records of one account can be queued: one being sent and
    // a newer one behind it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->isRecord && it->nick == nick) return it->record;
    return std::nullopt;
}

size_t size() { return box().entries.size(); }

// Lifts the pause but does not interrupt a running request: pump() returns early until that one is
// done.
void sendNow() {
    box().nextTry = Clock::now();
    pump();
}

// The nickname is taken by value so that the coroutine holds its own copy while it is suspended.
// When time runs out, done still gets called, with false if something is left, and the uploads
// stay queued.
Task settle(std::string nick, double maxSeconds, std::function<void(bool allSent)> done) {
    sendNow();
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    // A named awaitable: GCC 12 destroys a lambda inside a temporary one twice.
    WaitUntil settled{[nick, until] { return !pending(nick) || Clock::now() >= until; }};
    co_await settled;
    if (done) done(!pending(nick));
}

void pump() {
    Outbox& b = box();
    if (b.inFlight.valid()) {
        if (!b.inFlight.done()) return;
        HttpRequest r = b.inFlight;
        // The slot is emptied before the reply is handled, so each reply is taken once and the
        // slot is free for the next send.
        b.inFlight = HttpRequest();
        take(r);
    }
    // After an answered upload nextTry is already due, so the next entry goes out in this same
    // step; after a failed one this line holds the queue back until the pause is over.
    if (b.entries.empty() || Clock::now() < b.nextTry) return;
    const Entry& e = b.entries.front();
    const std::string url = e.isRecord ? ServerRequests::recordUploadUrl(e.nick, e.record)
                                       : ServerRequests::scoreUploadUrl(e.score);
    // The id is kept beside the request because the front of the queue may be a different entry by
    // the time the reply arrives.
    b.inFlightId = e.id;
    b.inFlight = Http::get(url, ServerRequests::headersFor(e.nick));
}

}  // namespace Outbox

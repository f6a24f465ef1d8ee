/*
 * Counts requests and replies while the server runs and prints them, with figures fetched from the
 * store, in the Prometheus text format. The set of endpoints is fixed at construction, so
 * request() looks one up without a lock and adds to relaxed atomic counters. text() reads them
 * while requests go on, so figures in one output may be a few requests apart. One position links a
 * name in names_ to its counters in endpoints_.
 */
#include "server/Metrics.h"

#include <cstdio>

#include "server/GameStore.h"

namespace marble::server {
namespace {

// 17 significant digits let a double be read back exactly, and whole counts still print plainly,
// 1234 as "1234". Labels are written as they come, without escaping, so the caller supplies the
// quotes.
void line(std::string& out, const std::string& name, const std::string& labels, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += " ";
    out += buf;
    out += "\n";
}

void header(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// The short form keeps the label readable: 0.005 stays "0.005", where 17 digits would give
// 0.0050000000000000001.
std::string le(double bound) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", bound);
    return buf;
}

}  // namespace

// One more set of counters than endpoints: the last belongs to "other", which takes the requests
// for unknown names.
Metrics::Metrics(const std::vector<std::string>& endpoints)
    : names_(endpoints), endpoints_(endpoints.size() + 1) {
    names_.push_back("other");
    for (size_t i = 0; i < names_.size(); ++i) index_.emplace(names_[i], i);
}

// The result indexes both byClass and the labels in text(), so the two must keep the same order.
// 1xx and 3xx fall under "other".
size_t Metrics::classOf(int status) {
    if (status >= 200 && status < 300) return 0;
    if (status >= 400 && status < 500) return 1;
    if (status >= 500 && status < 600) return 2;
    return 3;
}

void Metrics::request(const std::string& endpoint, int status, double seconds) {
    auto it = index_.find(endpoint);
    // Unknown names share the last entry, so requests for odd paths cannot add new label values.
    Endpoint& e = endpoints_[it == index_.end() ? names_.size() - 1 : it->second];
    // A time equal to a bound stays in that bucket, as "le" means less or equal. A time above all
    // bounds ends at kBuckets.size(), the extra last bucket.
    size_t b = 0;
    while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
    e.buckets[b].fetch_add(1, std::memory_order_relaxed);
    e.count.fetch_add(1, std::memory_order_relaxed);
    // Kept as whole microseconds so that an integer add will do: 0.25 s adds 250000. text() turns
    // the sum back into seconds.
    e.micros.fetch_add(uint64_t(seconds * 1e6), std::memory_order_relaxed);
    e.byClass[classOf(status)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::reply(int status) {
    // Status 404 is counted at index 304; a status outside 100 to 599 has no place and is not
    // counted.
    if (status >= 100 && status < 600)
        statuses_[size_t(status - 100)].fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::text(GameStore& store) const {
    std::string out;
    static const char* kClass[] = {"2xx", "4xx", "5xx", "other"};
    header(out, "marble_requests_total", "counter", "Endpoint requests answered, by status class.");
    for (size_t i = 0; i < names_.size(); ++i)
        for (size_t c = 0; c < 4; ++c)
            if (uint64_t n = endpoints_[i].byClass[c].load(std::memory_order_relaxed))
                line(out, "marble_requests_total",
                     "endpoint=\"" + names_[i] + "\",code=\"" + kClass[c] + "\"", double(n));
    header(out, "marble_request_seconds", "histogram", "Time to answer an endpoint request.");
    for (size_t i = 0; i < names_.size(); ++i) {
        const Endpoint& e = endpoints_[i];
        const uint64_t count = e.count.load(std::memory_order_relaxed);
        if (!count) continue;
        const std::string base = "endpoint=\"" + names_[i] + "\"";
        uint64_t cumulative = 0;
        for (size_t b = 0; b < kBuckets.size(); ++b) {
            // Each request was counted in one bucket only, while the format wants running totals:
            // counts of 3, 2 and 1 print as 3, 5 and 6.
            cumulative += e.buckets[b].load(std::memory_order_relaxed);
            line(out, "marble_request_seconds_bucket", base + ",le=\"" + le(kBuckets[b]) + "\"",
                 double(cumulative));
        }
        cumulative += e.buckets[kBuckets.size()].load(std::memory_order_relaxed);
        line(out, "marble_request_seconds_bucket", base + ",le=\"+Inf\"", double(cumulative));
        line(out, "marble_request_seconds_sum", base, double(e.micros.load(std::memory_order_relaxed)) / 1e6);
        // Prints the bucket total instead of `count`: a request may have come in since that was
        // read, and the format requires this figure to equal the +Inf bucket.
        line(out, "marble_request_seconds_count", base, double(cumulative));
    }
    header(out, "marble_responses_total", "counter", "Replies sent, by HTTP status.");
    for (size_t s = 0; s < statuses_.size(); ++s)
        if (uint64_t n = statuses_[s].load(std::memory_order_relaxed))
            line(out, "marble_responses_total", "code=\"" + std::to_string(s + 100) + "\"", double(n));

    const auto hashing = store.hashingStats();
    header(out, "marble_password_hashes_in_flight", "gauge", "Password hashes computed or waiting now.");
    line(out, "marble_password_hashes_in_flight", "", double(hashing.inFlight));
    header(out, "marble_password_hash_slots", "gauge", "Password hashes computed at once at most.");
    line(out, "marble_password_hash_slots", "", double(hashing.slots));

    const auto commits = store.commitStats();
    header(out, "marble_commit_batch_size", "histogram", "Writes committed together in one transaction.");
    uint64_t cumulative = 0;
    for (size_t k = 0; k < commits.bySize.size(); ++k) {
        // Element k counts the batches of k + 1 writes. Every size is added, also those that get
        // no line, so the next printed total includes them.
        cumulative += commits.bySize[k];
        // Powers of two, and the largest batch.
        const size_t size = k + 1;
        // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
        if ((size & (size - 1)) == 0 || size == commits.bySize.size())
            line(out, "marble_commit_batch_size_bucket", "le=\"" + std::to_string(size) + "\"",
                 double(cumulative));
    }
    line(out, "marble_commit_batch_size_bucket", "le=\"+Inf\"", double(commits.batches));
    line(out, "marble_commit_batch_size_sum", "", double(commits.writes));
    line(out, "marble_commit_batch_size_count", "", double(commits.batches));

    header(out, "marble_index_entries", "gauge", "Board entries held in the in-memory index.");
    line(out, "marble_index_entries", "", double(store.indexEntries()));
    header(out, "marble_ready", "gauge", "1 once the boards answer (the index is filled).");
    line(out, "marble_ready", "", store.ready() ? 1 : 0);
    return out;
}

}  // namespace marble::server

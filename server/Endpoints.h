// The 19 endpoints under "/mscores/": each checks its query values, then asks
// the game store. A value that is missing, repeated, too long or out of range
// gets an HTTP 400 with a short text and changes nothing; a nickname that could
// never have been created reads, on the reading and checking endpoints, as an
// unknown account does.
//
// Account keys travel in three headers: a device that speaks keys sends
// "X-Marble-Key-Request: 1" when it creates, logs in to or migrates an
// account and gets its key in the reply's "X-Marble-Key"; it sends the key in
// "X-Marble-Key" with every request for that account.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/GameStore.h"
#include "server/RateLimiter.h"

namespace marble::server {

struct EndpointLimits {
    RateLimit accountCreation{10, 20};  // per minute, burst
    RateLimit passwordCheck{30, 30};
    RateLimit passwordChange{10, 10};
    FailureLimit passwordFailures;  // per account, password checks and changes together
};

inline constexpr std::string_view kKeyHeader = "X-Marble-Key";
inline constexpr std::string_view kKeyRequestHeader = "X-Marble-Key-Request";

// One request as the HTTP layer hands it over.
struct Request {
    std::string path;                                // the part after "/mscores/"
    std::multimap<std::string, std::string> params;  // decoded query values
    std::string clientAddress;
    // A request header's value by name (names compare case-insensitively); empty when absent.
    std::function<std::string(std::string_view name)> header;
};

class Endpoints {
public:
    Endpoints(GameStore& store, const EndpointLimits& limits);

    // The reply, with its extra response headers.
    struct Answer {
        Reply reply;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    Answer handle(const Request& request);
    // The answer, or the exception that failed the request (an HTTP 500).
    using Later = std::function<void(Answer, std::exception_ptr)>;
    // Answers through done: at once, or for a write that waits for the disk
    // (answersLater), from the writer thread once it is durable. Quick on the
    // calling thread either way for such a write.
    void handleLater(const Request& request, Later done);
    static bool answersLater(const std::string& path);
    // A request without headers.
    Reply handle(const std::string& path, const std::multimap<std::string, std::string>& params,
                 const std::string& clientAddress);

    static bool known(const std::string& path);
    static std::vector<std::string> names();
    GameStore& store() { return store_; }

private:
    // What the checks before an endpoint found: the account whose wrong
    // passwords count, and the request's keys.
    struct Admitted {
        std::string account;
        bool login = false;
        KeyRequest keys;
    };
    // Refuses a request over its limits, with the answer to send.
    std::optional<Answer> admit(const Request& request, Admitted& admitted);
    Answer finish(Reply reply, const Admitted& admitted);

    GameStore& store_;
    RateLimiter creation_, check_, change_;
    FailureBackoff failures_;
};

}  // namespace marble::server

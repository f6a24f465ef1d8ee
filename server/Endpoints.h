// The 19 endpoints under "/mscores/": each checks its query values, then asks
// the game store. A value that is missing, repeated, too long or out of range
// gets an HTTP 400 with a short text and changes nothing.
#pragma once

#include <map>
#include <string>

#include "server/GameStore.h"
#include "server/RateLimiter.h"

namespace marble::server {

struct EndpointLimits {
    RateLimit accountCreation{10, 20};   // per minute, burst
    RateLimit passwordCheck{30, 30};
    RateLimit passwordChange{10, 10};
};

class Endpoints {
public:
    Endpoints(GameStore& store, const EndpointLimits& limits);

    // path is the part after "/mscores/"; params are the decoded query values.
    Reply handle(const std::string& path, const std::multimap<std::string, std::string>& params,
                 const std::string& clientAddress);

    static bool known(const std::string& path);

private:
    GameStore& store_;
    RateLimiter creation_, check_, change_;
};

}  // namespace marble::server

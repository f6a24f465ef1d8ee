// Reachability: whether the game server can be reached, judged without
// blocking a frame. A loopback server (the embedded one) is always reachable;
// a remote host's name is resolved in the background.
#pragma once

#include <string_view>

namespace Reachability {

// The game server the reachability is judged for.
void setServerAddress(std::string_view baseUrl);
// False when the server's host could not be resolved, or the last request
// failed for lack of a network (until a later reply arrives).
bool networkReachable();

void resetForTests();  // no server named: reachable

}  // namespace Reachability

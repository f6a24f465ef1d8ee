// The server's secret: made on first start, kept in a file readable only by
// the server's user, never logged. Temporary accounts' passwords are derived
// from their nickname with it, so they are never stored.
#pragma once

#include <string>

namespace marble::server {

class ServerSecret {
public:
    // Reads the secret file, creating it with a fresh random secret when absent.
    explicit ServerSecret(const std::string& path);
    std::string temporaryPassword(const std::string& nick) const;

private:
    unsigned char key_[32];
};

}  // namespace marble::server

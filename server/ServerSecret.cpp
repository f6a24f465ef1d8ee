#include "server/ServerSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace marble::server {

ServerSecret::ServerSecret(const std::string& path) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    char hex[65] = {};
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ssize_t n = ::read(fd, hex, 64);
        ::close(fd);
        size_t bin = 0;
        if (n != 64 || sodium_hex2bin(key_, sizeof key_, hex, 64, nullptr, &bin, nullptr) != 0 || bin != 32)
            throw std::runtime_error("secret file is damaged: " + path);
        return;
    }
    randombytes_buf(key_, sizeof key_);
    sodium_bin2hex(hex, sizeof hex, key_, sizeof key_);
    std::string tmp = path + ".new";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create secret file: " + path);
    bool ok = ::write(fd, hex, 64) == 64 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write secret file: " + path);
}

std::string ServerSecret::temporaryPassword(const std::string& nick) const {
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";  // no look-alikes
    unsigned char mac[16];
    std::string msg = "temporary password:" + nick;
    crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), key_,
                       sizeof key_);
    std::string out;
    for (int i = 0; i < 12; ++i) out += alphabet[mac[i] % (sizeof alphabet - 1)];
    return out;
}

}  // namespace marble::server

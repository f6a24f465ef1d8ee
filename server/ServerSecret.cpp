#include "server/ServerSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace marble::server {
namespace {

// Reads a whole secret file into key; false when it is absent.
bool readSecret(const std::string& path, unsigned char* key, size_t keySize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw std::runtime_error("cannot read secret file: " + path);
    }
    char hex[65] = {};
    ssize_t n = ::read(fd, hex, 64);
    ::close(fd);
    size_t bin = 0;
    if (n != 64 || sodium_hex2bin(key, keySize, hex, 64, nullptr, &bin, nullptr) != 0 || bin != keySize)
        throw std::runtime_error("secret file is damaged: " + path);
    return true;
}

void syncFolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

ServerSecret::ServerSecret(const std::string& path) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    if (readSecret(path, key_, sizeof key_)) return;
    // A complete file under a name of its own, then linked into place only if
    // no other process got there first: the file is never seen half written,
    // and two servers starting at once end up with one secret.
    unsigned char fresh[sizeof key_];
    randombytes_buf(fresh, sizeof fresh);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, fresh, sizeof fresh);
    std::vector<char> tmp(path.begin(), path.end());
    for (char c : std::string(".new-XXXXXX")) tmp.push_back(c);
    tmp.push_back('\0');
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created readable by the server's user only
    if (fd < 0) throw std::runtime_error("cannot create secret file: " + path);
    bool written = ::write(fd, hex, 64) == 64 && ::fsync(fd) == 0;
    ::close(fd);
    int linked = written ? ::link(tmp.data(), path.c_str()) : -1;
    int linkError = errno;
    ::unlink(tmp.data());
    sodium_memzero(hex, sizeof hex);
    if (linked == 0) {
        syncFolderOf(path);
        std::copy(fresh, fresh + sizeof fresh, key_);
        sodium_memzero(fresh, sizeof fresh);
        return;
    }
    sodium_memzero(fresh, sizeof fresh);
    if (!written || linkError != EEXIST) throw std::runtime_error("cannot write secret file: " + path);
    // Another process made it meanwhile: use theirs.
    if (!readSecret(path, key_, sizeof key_)) throw std::runtime_error("cannot read secret file: " + path);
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

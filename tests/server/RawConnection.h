// A raw TCP connection to a server on loopback, from a loopback address of
// the test's choice, for requests no HTTP client would send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace marble::server::test {

// A raw TCP connection from a loopback address of our choice (all of
// 127.0.0.0/8 reaches the server), so many "clients" can be told apart.
class Raw {
public:
    Raw(int port, const std::string& from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close();
            return;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close();
            return;
        }
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    ~Raw() { close(); }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Whatever arrives within the timeout, until `enough` says it is complete;
    // closed() tells whether the server hung up.
    std::string receive(int timeoutMs, const std::function<bool(const std::string&)>& enough) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!enough(in_)) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            in_.append(buf, static_cast<size_t>(n));
        }
        return in_;
    }
    bool closed() const { return closed_; }

    // Replies (status and body) as they arrive, split by Content-Length.
    struct Reply {
        int status = 0;
        std::string head, body;
    };
    std::vector<Reply> replies(size_t count, int timeoutMs = 10000) {
        std::vector<Reply> out;
        receive(timeoutMs, [&](const std::string& data) {
            out.clear();
            size_t at = 0;
            while (out.size() < count) {
                size_t end = data.find("\r\n\r\n", at);
                if (end == std::string::npos) return false;
                Reply r;
                r.head = data.substr(at, end + 4 - at);
                r.status = std::atoi(r.head.c_str() + 9);
                size_t cl = r.head.find("Content-Length: ");
                size_t length = cl == std::string::npos ? 0 : std::stoul(r.head.substr(cl + 16));
                if (out.size() < headRequests_) length = 0;
                if (data.size() < end + 4 + length) return false;
                r.body = data.substr(end + 4, length);
                at = end + 4 + length;
                out.push_back(std::move(r));
            }
            return true;
        });
        in_.clear();
        headRequests_ = 0;
        return out;
    }
    // The next `n` replies answer HEAD requests, which carry no body.
    void expectHeadReplies(size_t n) { headRequests_ = n; }

    // True when the server closes the connection (or resets it) within the timeout.
    bool closedWithin(int timeoutMs) {
        receive(timeoutMs, [](const std::string&) { return false; });
        return closed_;
    }

private:
    int fd_ = -1;
    std::string in_;
    bool closed_ = false;
    size_t headRequests_ = 0;
};

// A GET request, closing the connection after its reply if asked.
inline std::string get(const std::string& target, bool close = false) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "") +
           "\r\n";
}

}  // namespace marble::server::test

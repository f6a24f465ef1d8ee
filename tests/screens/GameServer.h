// A real marble-server on a free loopback port, as its own process, with a
// database in a folder of the test's; stopped when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace marbletest {

class GameServer {
public:
    explicit GameServer(const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::create_directories(dir);
        int out[2];
        if (pipe(out) != 0) return;
        const std::string program = std::string(MARBLE_BINARY_DIR) + "/server/marble-server";
        const std::string db = "sqlite:" + (dir / "server.db").string();
        const std::string secret = (dir / "server.secret").string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // Scripts make many accounts from one address: no rate limit here.
            execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--db", db.c_str(),
                  "--secret-file", secret.c_str(), "--rate-limit", "0", "--no-access-log",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("marble-server listening on", 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~GameServer() { stop(); }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    int port() const { return port_; }
    // Runs "marble-server admin ARGS" on this server's database; its exit status.
    int admin(const std::string& args) const {
        const std::string cmd = std::string(MARBLE_BINARY_DIR) + "/server/marble-server admin " + args +
                                " --db sqlite:" + (dir_ / "server.db").string() + " --secret-file " +
                                (dir_ / "server.secret").string() + " > /dev/null 2>&1";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = -1;
};

}  // namespace marbletest

/*
 * Runs the built server program as a child process and lets tests signal it, wait for it and read
 * its standard error. The constructor forks, sends standard output into a pipe and standard error
 * into a temporary file, and blocks until the first output line or the end of the output. That
 * line yields the port, which stays -1 if the start failed. A process id above 0 means there is a
 * child still to be reaped, and the destructor kills and reaps it. A separate helper runs the
 * program to its end through the shell.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "ServerFixture.h"

namespace marble::server::test {
namespace {

// The pointers lead into the strings of args, which must stay alive and unchanged until execv; the
// null pointer ends the list.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
    std::random_device rd;
    errPath_ = std::filesystem::temp_directory_path() /
               ("marble-server-err-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> full = {serverProgram(), "--listen", "127.0.0.1:0"};
    full.insert(full.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out[1], 1);
        dup2(err, 2);
        close(out[0]);
        auto argv = argvOf(full);
        execv(argv[0], argv.data());
        // Reached when execv fails; the parent then sees the pipe close without a line.
        _exit(127);
    }
    // Without this the parent would hold the pipe open itself and hang below if the child died
    // before printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    auto colon = line.rfind(':');
    if (line.rfind("marble-server listening on", 0) == 0 && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    std::remove(errPath_.c_str());
}

void ServerProcess::kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ServerProcess::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may go to another process; -1 keeps kill() and the destructor from
    // signalling it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string ServerProcess::errorOutput() {
    std::ifstream in(errPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int runProgram(const std::vector<std::string>& args, std::string& output) {
    std::string cmd = serverProgram();
    for (const auto& a : args) {
        // Single quotes keep the shell from interpreting an argument; a quote inside closes,
        // escapes and reopens them, so it's becomes 'it'\''s'.
        std::string q = "'";
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " " + q + "'";
    }
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    output.clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace marble::server::test

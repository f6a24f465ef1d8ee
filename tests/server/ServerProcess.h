// The marble-server program run as a child process, for tests that kill it or
// read what it logs.
#pragma once

#include <string>
#include <vector>

namespace marble::server::test {

class ServerProcess {
public:
    // Starts marble-server with the arguments (plus --listen 127.0.0.1:0) and
    // waits for the line that names its port.
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    int port() const { return port_; }
    int pid() const { return pid_; }
    void kill(int signal);
    // Waits for the process to end; returns its exit status or -signal.
    int wait();
    // Everything it wrote to standard error so far (after wait(), all of it).
    std::string errorOutput();

private:
    int pid_ = -1;
    int port_ = -1;
    std::string errPath_;
};

// Runs marble-server to the end with the arguments; returns exit code and output.
int runProgram(const std::vector<std::string>& args, std::string& output);

}  // namespace marble::server::test

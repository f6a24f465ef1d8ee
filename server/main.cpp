/*
 * Hands the arguments after the program name to runCommandLine().
 */
#include <string>
#include <vector>

#include "server/CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return marble::server::runCommandLine(args);
}

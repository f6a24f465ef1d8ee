// marble-server's command line: the serve options and the admin commands.
#pragma once

#include <string>
#include <vector>

#include "server/HttpServer.h"

namespace marble::server {

// Runs marble-server with the given arguments (without the program name);
// returns the process exit code.
int runCommandLine(const std::vector<std::string>& args);

std::string helpText();

// Parses the serve options; false with the reason in `error` on a bad option.
bool parseServeOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

}  // namespace marble::server

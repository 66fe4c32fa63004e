#pragma once

#include "server/ServerOptions.h"

#include <string>
#include <vector>

namespace Sim {

// The serving mode of rariro-sim: sets up the line (a pseudo-terminal behind the --link path,
// or the --tty device), prints one line saying what is served where, serves until SIGINT or
// SIGTERM and removes the links again. args: the arguments after the program name.
// Returns the exit status: 0 stopped (or disconnected by a fault), 1 the line could not be set
// up or was lost, 2 a bad command line (the reason in usageError, for the caller to print with
// its usage hint).
int RunServerFromArguments(const std::vector<std::string>& args, std::string& usageError);
int RunServer(const CServerOptions& options);

}  // namespace Sim

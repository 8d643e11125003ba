// corvel-cli dap: a Debug Adapter Protocol server on standard input and output.
#pragma once

#include <string>

// Serves one client until it disconnects or goes away; the process's exit status.
int RunDapServer();
// corvel-cli dap attach ADDRESS: the client's stream relayed to the agent at ADDRESS as it is.
int RunDapRelay(const std::string& address);

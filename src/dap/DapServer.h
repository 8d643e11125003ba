// corvel-cli dap: a Debug Adapter Protocol server on standard input and output.
#pragma once

// Serves one client until it disconnects or goes away; the process's exit status.
int RunDapServer();

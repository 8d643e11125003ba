// corvel-cli dap: the Debug Adapter Protocol server, whose code lives in src/dap.
#include <cstdio>

#include "cli/CliCommand.h"
#include "dap/DapServer.h"

static int DapCommand(const CliArgs& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: corvel-cli dap\n");
        return 1;
    }
    return RunDapServer();
}

static CliCommandRegistration s_dap("dap", "dap   (Debug Adapter Protocol on stdin and stdout)", DapCommand);

// corvel-cli dap: the Debug Adapter Protocol server, whose code lives in src/dap.
#include <cstdio>

#include "cli/CliCommand.h"
#include "dap/DapServer.h"

static int DapCommand(const CliArgs& args)
{
    if (args.size() == 2 && args[0] == "attach")
        return RunDapRelay(args[1]);
    if (!args.empty()) {
        std::fprintf(stderr, "usage: corvel-cli dap [attach HOST:PORT|SOCKET]\n");
        return 1;
    }
    return RunDapServer();
}

static CliCommandRegistration s_dap("dap", "dap [attach ADDRESS]   (Debug Adapter Protocol on stdin and stdout; attach: relayed to an agent)", DapCommand);

// corvel-cli run and debug: a project's debug chunk run in the debug engine, with the frame's
// part played by the terminal.
#include "cli/CCliDebugSession.h"
#include "cli/CliCommand.h"

static int RunCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return 1;
    CCliDebugSession session(false);
    if (!session.Open(args[0]))
        return 1;
    return session.Run();
}

static int DebugCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return 1;
    CCliDebugSession session(true);
    if (!session.Open(args[0]))
        return 1;
    return session.Debug();
}

static CliCommandRegistration s_run("run", "run PROJECT", RunCommand);
static CliCommandRegistration s_debug("debug", "debug PROJECT   (commands on stdin)", DebugCommand);

// corvel-cli run and debug: a project's debug chunk run in the debug engine, with the frame's
// part played by the terminal.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "cli/CCliAttachSession.h"
#include "cli/CCliDebugSession.h"
#include "cli/CliCommand.h"
#include "cli/CliProject.h"

namespace {

struct RunArgs {
    std::string project;
    std::string input;      // the program's standard input; "" keeps the default
    bool errorStop = true;  // debug only: an uncaught error stops the program first
};

bool ParseRunArgs(const CliArgs& args, RunArgs& parsed, bool debugging)
{
    bool haveProject = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--input") {
            if (i + 1 == args.size())
                return false;
            parsed.input = args[++i];
        } else if (debugging && args[i] == "--no-error-stop") {
            parsed.errorStop = false;
        } else if (args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) {
            CliFail("unknown option " + args[i]);
            return false;
        } else if (haveProject) {
            return false;
        } else {
            parsed.project = args[i];
            haveProject = true;
        }
    }
    return haveProject;
}

// The debugged program runs in this process, so its io.read reads fd 0: that becomes `path`.
bool RedirectStandardInput(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    bool ok = fd >= 0 && dup2(fd, 0) == 0;
    const int error = errno;
    if (fd > 0)
        close(fd);
    if (!ok)
        CliFail("cannot open input " + path + ": " + std::strerror(error));
    return ok;
}

int RunCommand(const CliArgs& args)
{
    RunArgs parsed;
    if (!ParseRunArgs(args, parsed, false))
        return CliUsageError("run");
    CCliDebugSession session(false);
    if (!session.Open(parsed.project))
        return 1;
    if (!parsed.input.empty() && !RedirectStandardInput(parsed.input))
        return 1;
    return session.Run();
}

// debug --attach ADDRESS [--state N]: the commands against a running host's agent.
int DebugAttached(const CliArgs& args)
{
    long long state = 0;
    if (args.size() == 4 && args[2] == "--state") {
        char* end = nullptr;
        state = std::strtoll(args[3].c_str(), &end, 10);
        if (*end != '\0' || state < 1)
            return CliUsageError("debug");
    } else if (args.size() != 2) {
        return CliUsageError("debug");
    }
    CCliAttachSession session;
    if (!session.Attach(args[1], state))
        return 1;
    return session.Debug(0);
}

// The commands come from standard input; the program gets /dev/null (or --input) instead, so
// its reads never eat a command.
int DebugCommand(const CliArgs& args)
{
    if (!args.empty() && args[0] == "--attach")
        return DebugAttached(args);
    RunArgs parsed;
    if (!ParseRunArgs(args, parsed, true))
        return CliUsageError("debug");
    CCliDebugSession session(true);
    session.SetBreakOnErrors(parsed.errorStop);
    if (!session.Open(parsed.project))
        return 1;
    // A closed standard input is a script without commands (-1).
    const int commands = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (!RedirectStandardInput(parsed.input.empty() ? "/dev/null" : parsed.input))
        return 1;
    return session.Debug(commands);
}

CliCommandRegistration s_run("run", "run PROJECT [--input FILE]", RunCommand);
CliCommandRegistration s_debug("debug",
                               "debug PROJECT [--input FILE] [--no-error-stop] | debug --attach ADDRESS [--state N]   (commands on stdin)",
                               DebugCommand);

} // namespace

// corvel-cli: the IDE's core driven from a terminal, for scripting and CI.
#include <cstdio>
#include <malloc.h>
#include <new>
#include <string>

#include "cli/CliCommand.h"
#include "lua/LuaApi.h"
#include "platform/ApiError.h"

static void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: corvel-cli COMMAND ARGS...\n       corvel-cli --version\n\ncommands:\n");
    for (const CliCommand& command : CliCommands())
        std::fprintf(out, "  corvel-cli %s\n", command.usage.c_str());
}

static bool IsHelp(const std::string& arg)
{
    return arg == "help" || arg == "--help" || arg == "-h";
}

static int RunCommand(const CliCommand& command, const CliArgs& args)
{
    // `corvel-cli COMMAND --help` shows that command's usage line.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("usage: corvel-cli %s\n", command.usage.c_str());
        return 0;
    }
    try {
        return command.run(args);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("corvel-cli: not enough memory\n", stderr);
        return 1;
    }
}

int main(int argc, char** argv)
{
    // One heap for every thread: each thread's first allocation would otherwise map an arena
    // of its own (the up-to-date check's helpers, the program's worker), and a run's growing
    // heap would be changed page by page, each change flushing every core's mappings.
    mallopt(M_ARENA_MAX, 1);
    if (argc < 2) {
        PrintUsage(stderr);
        return 1;
    }
    std::string name = argv[1];
    if (IsHelp(name)) {
        PrintUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("Corvel 1.0 Beta\n%s\n", LUA_VERSION);
        return 0;
    }
    const CliCommand* command = FindCliCommand(name);
    if (!command) {
        std::fprintf(stderr, "corvel-cli: unknown command '%s'\n", name.c_str());
        PrintUsage(stderr);
        return 1;
    }
    return RunCommand(*command, CliArgs(argv + 2, argv + argc));
}

// corvel-cli: the IDE's core driven from a terminal, for scripting and CI.
#include <cstdio>
#include <string>

#include "cli/CliCommand.h"
#include "platform/ApiError.h"

static void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: corvel-cli COMMAND ARGS...\n\ncommands:\n");
    for (const CliCommand& command : CliCommands())
        std::fprintf(out, "  corvel-cli %s\n", command.usage.c_str());
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 1;
    }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    const CliCommand* command = FindCliCommand(name);
    if (!command) {
        std::fprintf(stderr, "corvel-cli: unknown command '%s'\n", name.c_str());
        PrintUsage(stderr);
        return 1;
    }
    CliArgs args(argv + 2, argv + argc);
    return command->run(args);
}

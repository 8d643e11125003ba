// The command table of corvel-cli. Each command file registers its commands with a static
// CliCommandRegistration, so main only looks names up.
#pragma once

#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;
// Returns the process exit status.
using CliCommandFunction = int (*)(const CliArgs& args);

struct CliCommand {
    std::string name;
    std::string usage;
    CliCommandFunction run;
};

const std::vector<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(const std::string& name);

struct CliCommandRegistration {
    CliCommandRegistration(const char* name, const char* usage, CliCommandFunction run);
};

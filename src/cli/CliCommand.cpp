// The command table of corvel-cli.
#include "cli/CliCommand.h"

#include <algorithm>

static std::vector<CliCommand>& Table()
{
    // Built on the first call, so a static registration in another source file can add to it
    // whatever order the files' statics are initialised in.
    static std::vector<CliCommand> table;
    return table;
}

const std::vector<CliCommand>& CliCommands()
{
    return Table();
}

const CliCommand* FindCliCommand(const std::string& name)
{
    const auto& table = Table();
    auto it = std::find_if(table.begin(), table.end(), [&](const CliCommand& c) { return c.name == name; });
    // Points into the vector, so a later registration may invalidate it.
    return it == table.end() ? nullptr : &*it;
}

CliCommandRegistration::CliCommandRegistration(const char* name, const char* usage, CliCommandFunction run)
{
    Table().push_back({name, usage, run});
}

#include "debugger/TerminalCommand.h"

#include "debugger/DebugTexts.h"
#include "platform/Process.h"

namespace {

// A terminal and the options after which it takes the command as an argument vector.
struct CTerminal {
    const char* name;
    std::vector<std::string> options;
};

const CTerminal kTerminals[] = {
    {"x-terminal-emulator", {"-e"}},
    {"xterm", {"-e"}},
    {"gnome-terminal", {"--"}},
    {"konsole", {"-e"}},
    {"xfce4-terminal", {"-x"}},
    {"lxterminal", {"-e"}},
    {"mate-terminal", {"-x"}},
    {"alacritty", {"-e"}},
    {"kitty", {}},
};

} // namespace

bool TerminalCommand::Build(const std::string& interpreter, const std::string& chunk, std::vector<std::string>& argv)
{
    for (const CTerminal& terminal : kTerminals) {
        std::string found;
        if (!Process::FindOnPath(terminal.name, found))
            continue;
        argv = {found};
        argv.insert(argv.end(), terminal.options.begin(), terminal.options.end());
        // sh -c SCRIPT $0 $1: the interpreter is $0, the chunk $1.
        argv.insert(argv.end(), {"/bin/sh", "-c", DebugTexts::kExecuteScript, interpreter, chunk});
        return true;
    }
    return false;
}

// How Execute starts a program where the user can read it: in a terminal emulator that stays
// open after the program ends, showing its exit status until Enter is pressed.
#pragma once

#include <string>
#include <vector>

namespace TerminalCommand {

// The argument vector that runs `interpreter chunk` in the desktop's terminal
// (x-terminal-emulator), else in the first known terminal found on PATH. False when there is
// none. The paths reach the shell as positional parameters, never as script text.
bool Build(const std::string& interpreter, const std::string& chunk, std::vector<std::string>& argv);

} // namespace TerminalCommand

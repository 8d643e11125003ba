// The words of a debug session's command lines, shared by the local and the attached session.
#pragma once

#include <string>

namespace CliSessionWords {

// A whole decimal int; false for anything else (trailing text, out of range).
bool ParseInt(const std::string& text, int& value);
// "corvel-cli: TEXT" on standard error.
void Complain(const std::string& text);
// The first word of a line, and the rest after one run of blanks.
void SplitCommand(const std::string& line, std::string& command, std::string& rest);
// "FILE LINE": the line is the last word, so a file name may hold blanks.
bool SplitFileLine(const std::string& rest, std::string& file, std::string& line);

} // namespace CliSessionWords

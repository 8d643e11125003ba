/*
 * Takes the text of session commands apart at spaces and tabs and keeps no state between calls.
 * SplitCommand cuts the first word off the front, SplitFileLine cuts the last word off the back,
 * and ParseInt turns a word into a number or refuses it.
 */
#include "cli/CliSessionWords.h"

#include <cstdio>
#include <cstdlib>

namespace CliSessionWords {

bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void Complain(const std::string& text)
{
    std::fprintf(stderr, "corvel-cli: %s\n", text.c_str());
}

void SplitCommand(const std::string& line, std::string& command, std::string& rest)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
        command.clear();
        rest.clear();
        return;
    }
    size_t end = line.find_first_of(" \t", start);
    command = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t restStart = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
    rest = restStart == std::string::npos ? std::string() : line.substr(restStart);
}

bool SplitFileLine(const std::string& rest, std::string& file, std::string& line)
{
    size_t last = rest.find_last_not_of(" \t");
    if (last == std::string::npos)
        return false;
    size_t blank = rest.find_last_of(" \t", last);
    if (blank == std::string::npos)
        return false;
    line = rest.substr(blank + 1, last - blank);
    // Steps back over the whole run of blanks: "my file.lua  12" gives the file "my file.lua" and
    // the line "12". A lone word has no blank before it and has already failed above.
    size_t fileEnd = rest.find_last_not_of(" \t", blank);
    if (fileEnd == std::string::npos)
        return false;
    file = rest.substr(0, fileEnd + 1);
    return true;
}

} // namespace CliSessionWords

// Reading the source position out of one line of compiler or run-time output.
#include "project/MessageLocation.h"

#include <algorithm>
#include <cctype>
#include <climits>

// The decimal number at the start of the text as atoi reads it (white space, a sign, digits;
// none give 0), held to the range of an int.
static int LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

// "FILE(LINE): " with `colon` at the colon; no compiler or run-time message has that shape.
static bool ParseHitLocation(const std::string& s, size_t colon, std::string& file, int& line)
{
    if (colon < 3 || s[colon - 1] != ')' || (colon + 1 < s.size() && s[colon + 1] != ' '))
        return false;
    const size_t open = s.rfind('(', colon - 1);
    if (open == std::string::npos || open == 0 || open + 2 > colon - 1)
        return false;
    for (size_t i = open + 1; i < colon - 1; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    line = LeadingNumber(s.substr(open + 1, colon - 1 - open - 1));
    file = s.substr(0, open);
    return true;
}

bool ParseMessageLocation(const std::string& text, std::string& file, int& line)
{
    // A hit of Find in Files is read first: its file may well begin with "luac".
    if (const size_t colon = text.find(':', 2); colon != std::string::npos && ParseHitLocation(text, colon, file, line))
        return true;
    // The compiler's prefix is "luac: "; whatever the two characters after the name are, they
    // are skipped with it.
    std::string s = text.compare(0, 4, "luac") == 0 ? text.substr(std::min<size_t>(6, text.size())) : text;
    // Searching from position 2 passes over the colon of a drive letter.
    size_t b = s.find(':', 2);
    if (b == std::string::npos)
        return false;
    size_t e = s.find(':', b + 1);
    if (e == std::string::npos)
        return false;
    line = LeadingNumber(s.substr(b + 1, e - b - 1));
    file = s.substr(0, b);
    return true;
}

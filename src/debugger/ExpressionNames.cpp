// A small scanner of Lua 5.0 expressions for the names they read.
#include "debugger/ExpressionNames.h"

#include <algorithm>
#include <cctype>

namespace {

// Walks Lua source one token at a time and collects the identifiers that stand for variables, then
// sorts them and drops repeats. Scan does the walking and needs only the last significant
// character to tell a field from a variable. Log messages are first split, and each expression
// part goes through the same scan into one shared list.
const char* const kKeywords[] = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function",
                                 "if", "in", "local", "nil", "not", "or", "repeat", "return", "then",
                                 "true", "until", "while"};

bool IsKeyword(const std::string& word)
{
    return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

bool IsNameStart(char c)
{
    // The ctype functions take only unsigned char values or EOF, so a negative char from non-ASCII
    // text has to be converted first.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Past a long bracket "[[ ... ]]" (Lua 5.0 has no levels) starting at `i`.
size_t SkipLongBracket(const std::string& text, size_t i)
{
    // The search starts behind the opening brackets. An unclosed bracket takes the rest of the
    // text, which ends the scan.
    const size_t end = text.find("]]", i + 2);
    return end == std::string::npos ? text.size() : end + 2;
}

size_t SkipString(const std::string& text, size_t i)
{
    const char quote = text[i];
    // A backslash skips the character after it, so the quote in "a\"b" does not end the string. An
    // unclosed string gives a position past the end, which the loop in Scan accepts as finished.
    for (++i; i < text.size() && text[i] != quote; ++i)
        if (text[i] == '\\')
            ++i;
    return i + 1;
}

// No scopes are tracked: in {x = y} the key x is collected along with y, so the result can hold
// more names than are really read.
void Scan(const std::string& text, std::vector<std::string>& names)
{
    char previous = ' ';   // the last character that is not a space
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // A comment leaves `previous` alone, so a field name is still recognised when a
            // comment stands between it and its dot. A line comment stops at the newline, which
            // the next round passes as a space; with no newline the scan is over.
            const bool isLong = text.compare(i + 2, 2, "[[") == 0;
            i = isLong ? SkipLongBracket(text, i + 2) : text.find('\n', i);
            if (i == std::string::npos)
                return;
        } else if (c == '"' || c == '\'') {
            i = SkipString(text, i);
            previous = c;
        } else if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
            i = SkipLongBracket(text, i);
            previous = ']';
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Letters and dots belong to the number, so 2.5e3 is one token and e3 is not reported
            // as a name.
            while (i < text.size() && (IsNameChar(text[i]) || text[i] == '.'))
                ++i;
            previous = '0';
        } else if (IsNameStart(c)) {
            size_t end = i;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            // A field: "a.b", "a:b".
            const bool field = previous == ':' || previous == '.';
            if (!field && !IsKeyword(word))
                names.push_back(word);
            i = end;
            // Any name character would do here: it clears the dot. In a.b.c, a is collected, and b
            // and c each follow a dot and are left out.
            previous = 'a';
        } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            // Both dots are taken together and `previous` becomes an operator; otherwise b in a..b
            // would pass for a field.
            i += 2;   // concatenation
            previous = '+';
        } else {
            if (!std::isspace(static_cast<unsigned char>(c)))
                previous = c;
            ++i;
        }
    }
}

void SortUnique(std::vector<std::string>& names)
{
    // std::unique removes only neighbouring repeats, so the sort must come first: b, a, b becomes
    // a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

} // namespace

namespace ExpressionNames {

std::vector<std::string> OfExpression(const std::string& text)
{
    std::vector<std::string> names;
    Scan(text, names);
    SortUnique(names);
    return names;
}

std::vector<std::string> OfLogMessage(const std::string& text)
{
    std::vector<std::string> names;
    // Literal text is dropped, so "x={n} {{y}}" yields only n. Each part is scanned by itself, so
    // an unclosed string in one cannot swallow the next.
    SplitLogMessage(text, [](const std::string&) {}, [&](const std::string& part) { Scan(part, names); });
    SortUnique(names);
    return names;
}

} // namespace ExpressionNames

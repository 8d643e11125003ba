// The names an expression may read from its frame: every identifier that is not a keyword, a
// field after "." or ":", or inside a string or comment. A log message's are those of its {expr}
// parts. Used to hand a condition only the locals and upvalues it names.
#pragma once

#include <string>
#include <vector>

namespace ExpressionNames {

// Sorted, without repeats.
std::vector<std::string> OfExpression(const std::string& text);
std::vector<std::string> OfLogMessage(const std::string& text);

// The {expr} parts and the literal text between them: "{{" and "}}" are a brace; a brace inside
// an expression nests (a table constructor). `onLiteral` and `onExpression` are called in order.
template <typename Literal, typename Expression>
void SplitLogMessage(const std::string& text, Literal onLiteral, Expression onExpression)
{
    std::string literal;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        size_t end = i + 1;
        for (int depth = 1; end < text.size(); ++end) {
            depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        onLiteral(literal);
        literal.clear();
        onExpression(text.substr(i + 1, end - i - 1));
        i = end;
    }
    onLiteral(literal);
}

} // namespace ExpressionNames

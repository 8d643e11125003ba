// Simple conditions: parsing and deciding them from the frame's values.
#include "debugger/CSimpleCondition.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

namespace {

using Text::Trimmed;

bool IsName(const std::string& token)
{
    static const char* const keywords[] = {"and", "break", "do", "else", "elseif", "end", "false", "for",
                                           "function", "if", "in", "local", "nil", "not", "or", "repeat",
                                           "return", "then", "true", "until", "while"};
    if (token.empty() || !(std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_'))
        return false;
    for (char c : token)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    for (const char* keyword : keywords)
        if (token == keyword)
            return false;
    return true;
}

} // namespace

bool CSimpleCondition::ParseOperand(const std::string& token, Operand& operand)
{
    operand = Operand{};
    if (IsName(token)) {
        operand.name = token;
        return true;
    }
    if (token == "nil" || token == "true" || token == "false") {
        operand.type = token == "nil" ? LUA_TNIL : LUA_TBOOLEAN;
        operand.boolean = token == "true";
        return true;
    }
    if (token.size() >= 2 && (token[0] == '"' || token[0] == '\'') && token.back() == token[0]) {
        const std::string inside = token.substr(1, token.size() - 2);
        if (inside.find_first_of("\\\"'\n") != std::string::npos)
            return false;
        operand.type = LUA_TSTRING;
        operand.text = inside;
        return true;
    }
    if (token.empty() || !(std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.'))
        return false;
    char* end = nullptr;
    operand.number = std::strtod(token.c_str(), &end);
    operand.type = LUA_TNUMBER;
    return *end == '\0' && token.find_first_of("xXnN") == std::string::npos;
}

bool CSimpleCondition::Parse(const std::string& text)
{
    m_bParsed = false;
    const std::string condition = Trimmed(text);
    static const struct {
        const char* text;
        Op op;
    } ops[] = {{"==", kEq}, {"~=", kNe}, {"<=", kLe}, {">=", kGe}, {"<", kLt}, {">", kGt}};
    // Strings with an operator inside are not simple (ParseOperand refuses the halves).
    for (const auto& op : ops) {
        const size_t at = condition.find(op.text);
        if (at == std::string::npos)
            continue;
        m_op = op.op;
        const std::string left = Trimmed(condition.substr(0, at));
        const std::string right = Trimmed(condition.substr(at + std::strlen(op.text)));
        m_bParsed = ParseOperand(left, m_left) && ParseOperand(right, m_right) &&
                    (!m_left.name.empty() || !m_right.name.empty());
        return m_bParsed;
    }
    m_op = kTruth;
    m_bParsed = ParseOperand(condition, m_left) && !m_left.name.empty();
    m_right = Operand{};
    return m_bParsed;
}

CSimpleCondition::Value CSimpleCondition::ValueOf(lua_State* L, const Operand& operand, int index)
{
    if (operand.name.empty())
        return {operand.type, operand.number, operand.text.data(), operand.text.size(), operand.boolean};
    Value value{lua_type(L, index), 0, nullptr, 0, false};
    if (value.type == LUA_TNUMBER) {
        value.number = lua_tonumber(L, index);
    } else if (value.type == LUA_TSTRING) {
        value.text = lua_tostring(L, index);
        value.length = lua_strlen(L, index);
    } else if (value.type == LUA_TBOOLEAN) {
        value.boolean = lua_toboolean(L, index) != 0;
    }
    return value;
}

CSimpleCondition::Result CSimpleCondition::Equal(lua_State* L, const Value& a, const Value& b, int left,
                                                 int right) const
{
    if (a.type != b.type)
        return kFalse;
    switch (a.type) {
    case LUA_TNIL:
        return kTrue;
    case LUA_TNUMBER:
        return a.number == b.number ? kTrue : kFalse;
    case LUA_TSTRING:
        return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0 ? kTrue : kFalse;
    case LUA_TBOOLEAN:
        return a.boolean == b.boolean ? kTrue : kFalse;
    case LUA_TTABLE:
    case LUA_TUSERDATA:
        return kUndecided;   // __eq
    default:
        return left != 0 && right != 0 && lua_rawequal(L, left, right) ? kTrue : kFalse;
    }
}

CSimpleCondition::Result CSimpleCondition::Decide(lua_State* L, int left, int right) const
{
    if (!m_bParsed)
        return kUndecided;
    const Value a = ValueOf(L, m_left, left);
    if (m_op == kTruth)
        return a.type == LUA_TNIL || (a.type == LUA_TBOOLEAN && !a.boolean) ? kFalse : kTrue;
    const Value b = ValueOf(L, m_right, right);
    if (m_op == kEq || m_op == kNe) {
        const Result equal = Equal(L, a, b, left, right);
        if (equal == kUndecided || m_op == kEq)
            return equal;
        return equal == kTrue ? kFalse : kTrue;
    }
    if (a.type != LUA_TNUMBER || b.type != LUA_TNUMBER)
        return kUndecided;   // strings order by the locale; anything else may raise or call __lt
    bool holds = false;
    switch (m_op) {
    case kLt: holds = a.number < b.number; break;
    case kLe: holds = a.number <= b.number; break;
    case kGt: holds = a.number > b.number; break;
    default: holds = a.number >= b.number; break;
    }
    return holds ? kTrue : kFalse;
}

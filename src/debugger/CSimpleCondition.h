// The commonest conditions decided without running Lua: "NAME", or NAME and a literal (number,
// plain string, nil, true, false) or another NAME compared by ==, ~=, <, <=, > or >=. Only
// values whose comparison cannot reach a metamethod or raise an error are decided here (numbers
// for the order, no table or userdata for equality); anything else is left to the compiled
// expression, which means the same.
#pragma once

#include <string>

#include "lua/LuaApi.h"

class CSimpleCondition {
public:
    // False when `text` is not of these forms.
    bool Parse(const std::string& text);
    bool IsParsed() const { return m_bParsed; }

    // The names the condition reads (one or two; empty strings for literals).
    const std::string& LeftName() const { return m_left.name; }
    const std::string& RightName() const { return m_right.name; }

    enum Result { kFalse, kTrue, kUndecided };
    // `left` and `right` are the stack indexes in L of the named operands' values (0 for a
    // literal operand).
    Result Decide(lua_State* L, int left, int right) const;

private:
    enum Op { kTruth, kEq, kNe, kLt, kLe, kGt, kGe };
    struct Operand {
        int type = LUA_TNONE;   // of a literal; LUA_TNONE for a name
        std::string name;
        lua_Number number = 0;
        std::string text;
        bool boolean = false;
    };
    // A value to compare: a literal, or the stack value at an index.
    struct Value {
        int type;
        lua_Number number;
        const char* text;
        size_t length;
        bool boolean;
    };

    static bool ParseOperand(const std::string& token, Operand& operand);
    static Value ValueOf(lua_State* L, const Operand& operand, int index);
    Result Equal(lua_State* L, const Value& a, const Value& b, int left, int right) const;

    bool m_bParsed = false;
    Op m_op = kTruth;
    Operand m_left;
    Operand m_right;
};

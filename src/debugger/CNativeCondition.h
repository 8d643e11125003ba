// Conditions decided from the frame's values without running Lua: expressions of locals,
// upvalues, globals and literals (nil, true, false, numbers, plain strings) joined by and, or,
// not, ==, ~=, <, <=, >, >=, +, -, *, / and unary minus, with field reads (t.name, t[expr]).
// Only what cannot reach a metamethod, raise an error or allocate is decided here: arithmetic
// and order on numbers, equality of anything but two different tables with metatables or
// userdata, a field of a table that holds it or has no metatable, a global likewise from the
// function's environment. Anything else leaves the pass to the compiled expression, which means
// the same, and so does any text outside these forms (calls, .., ^, comments, long strings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/LuaFrame.h"

class CNativeCondition {
public:
    // More names than this are left to Lua.
    static constexpr int kMaxNames = 6;

    // False when `text` is not of these forms (the expression then always runs in Lua).
    bool Parse(const std::string& text);
    bool IsParsed() const { return m_bParsed; }

    // The names the condition reads, each once.
    const std::vector<std::string>& GetNames() const { return m_names; }
    // The strings a bound condition needs interned in the run's state, in this order: its
    // string literals, then its names (a global is read by its name).
    const std::vector<std::string>& GetStrings() const { return m_strings; }
    int NameString(int name) const { return m_nLiterals + name; }

    // Where the value of a name is found in a frame.
    struct Source {
        enum Kind : uint8_t { kLocal, kUpvalue, kGlobal };
        Kind kind = kGlobal;
        int index = 0;   // register, upvalue (from 0), or for a global unused
    };
    // A frame the condition is decided in: the sources by name, the interned strings by
    // GetStrings, the environment for globals.
    struct Bound {
        const LuaFrame::Value* base = nullptr;
        const void* closure = nullptr;   // for upvalues; may be null when no source is one
        const LuaFrame::Value* environment = nullptr;
        const Source* sources = nullptr;
        const LuaFrame::Value* strings = nullptr;
        lua_State* L = nullptr;          // the state, for its tables' default metatable
    };

    enum Result { kFalse, kTrue, kUndecided };

    // NAME op LITERAL, NAME op NAME or LITERAL op NAME with the names locals or upvalues, or
    // two of them joined by and or or, bound to a frame: the places of the operands, for the
    // line filter to decide with a few loads.
    struct Comparison {
        enum Kind : uint8_t { kNone, kLocal, kUpvalue, kLiteral };
        struct Operand {
            Kind kind = kNone;
            int index = 0;
            LuaFrame::Value literal{};
        };
        uint8_t op = 0;
        bool localToNumber = false;   // a is a local, b a number: the commonest of all
        Operand a, b;
    };
    struct Quick {
        Comparison first, second;
        uint8_t join = 0;   // kAnd or kOr with a second comparison, else 0
        bool IsSet() const { return first.a.kind != Comparison::kNone; }
    };
    // The quick form for `sources` and `strings`; not set when there is none.
    Quick Quicken(const Source* sources, const LuaFrame::Value* strings) const;
    static Result DecideQuick(const Quick& quick, const LuaFrame::Value* base, const void* closure)
    {
        const Result first = DecideComparison(quick.first, base, closure);
        if (quick.join == 0 || first == kUndecided || (first == kTrue) == (quick.join == kOr))
            return first;
        return DecideComparison(quick.second, base, closure);
    }
    static Result DecideComparison(const Comparison& quick, const LuaFrame::Value* base, const void* closure)
    {
        if (quick.localToNumber) {
            const LuaFrame::Value& a = base[quick.a.index];
            const lua_Number b = quick.b.literal.n;
            if (a.tt != LUA_TNUMBER)
                return quick.op >= kLess ? kUndecided : quick.op == kEqual ? kFalse : kTrue;
            const bool holds = quick.op == kLess        ? a.n < b
                               : quick.op == kGreater   ? a.n > b
                               : quick.op == kEqual     ? a.n == b
                               : quick.op == kNotEqual  ? a.n != b
                               : quick.op == kLessEqual ? a.n <= b
                                                        : a.n >= b;
            return holds ? kTrue : kFalse;
        }
        const LuaFrame::Value a = Fetch(quick.a, base, closure);
        const LuaFrame::Value b = Fetch(quick.b, base, closure);
        bool holds;
        if (quick.op >= kLess) {
            if (a.tt != LUA_TNUMBER || b.tt != LUA_TNUMBER)
                return kUndecided;
            holds = quick.op == kLess        ? a.n < b.n
                    : quick.op == kLessEqual ? a.n <= b.n
                    : quick.op == kGreater   ? a.n > b.n
                                             : a.n >= b.n;
        } else {
            if (a.tt != b.tt)
                holds = false;
            else if (a.tt == LUA_TNUMBER)
                holds = a.n == b.n;
            else if (a.tt == LUA_TBOOLEAN)
                holds = (a.b != 0) == (b.b != 0);
            else if (a.tt == LUA_TNIL)
                holds = true;
            else if (a.tt == LUA_TLIGHTUSERDATA)
                holds = a.p == b.p;
            else if (a.gc == b.gc)
                holds = true;
            else if (a.tt == LUA_TTABLE || a.tt == LUA_TUSERDATA)
                return kUndecided;   // an __eq may say otherwise
            else
                holds = false;
            holds = holds == (quick.op == kEqual);
        }
        return holds ? kTrue : kFalse;
    }
    Result Decide(const Bound& frame) const
    {
        if (m_nShape == kCompareLeaves) {
            // The commonest form, NAME op LITERAL or NAME op NAME, without the tree.
            const Node& root = m_nodes[static_cast<size_t>(m_nRoot)];
            LuaFrame::Value a, b;
            bool holds;
            if (!Leaf(m_nodes[static_cast<size_t>(root.a)], frame, a) ||
                !Leaf(m_nodes[static_cast<size_t>(root.b)], frame, b) || !Compare(root.op, a, b, frame, holds))
                return kUndecided;
            return holds ? kTrue : kFalse;
        }
        return DecideTree(frame);
    }

private:
    enum Op : uint8_t {
        kNil, kTrueValue, kFalseValue, kNumber, kString, kName, kIndex,
        kNot, kNegate, kAdd, kSubtract, kMultiply, kDivide, kAnd, kOr,
        kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual,
    };
    struct Node {
        Op op;
        int a = -1;
        int b = -1;
        int index = 0;            // of the string or the name
        lua_Number number = 0;
    };
    class Parser;

    // The tree as a postfix program over a stack of values; and and or jump over their right
    // side as Lua's code does.
    enum Jump : uint8_t { kJumpIfFalse = kGreaterEqual + 1, kJumpIfTrue };
    struct Step {
        uint8_t op;        // an Op, or a Jump
        int target = 0;    // of a jump: the step after the right side
        int leaf = -1;     // the node of a leaf
    };
    bool Emit(int node, int depth);
    enum Shape { kTree, kCompareLeaves, kJoinedCompares };
    bool IsLeafComparison(int node) const;
    bool QuickenComparison(int node, const Source* sources, const LuaFrame::Value* strings, Comparison& out) const;
    static LuaFrame::Value Fetch(const Comparison::Operand& operand, const LuaFrame::Value* base,
                                 const void* closure)
    {
        if (operand.kind == Comparison::kLocal)
            return base[operand.index];
        if (operand.kind == Comparison::kUpvalue)
            return *LuaFrame::Upvalue(closure, operand.index);
        return operand.literal;
    }
    Result DecideTree(const Bound& frame) const;
    static bool Compare(Op op, const LuaFrame::Value& a, const LuaFrame::Value& b, const Bound& frame, bool& holds)
    {
        if (op <= kNotEqual)
            return Equal(op, a, b, frame, holds);
        if (a.tt != LUA_TNUMBER || b.tt != LUA_TNUMBER)
            return false;   // strings order by the locale; anything else raises or calls __lt
        if (op == kLess)
            holds = a.n < b.n;
        else if (op == kLessEqual)
            holds = a.n <= b.n;
        else if (op == kGreater)
            holds = a.n > b.n;
        else
            holds = a.n >= b.n;
        return true;
    }
    static bool Equal(Op op, const LuaFrame::Value& a, const LuaFrame::Value& b, const Bound& frame, bool& holds);
    static bool GlobalLeaf(const Node& node, const Bound& frame, const LuaFrame::Value& name, LuaFrame::Value& out);
    // A literal or a name, without the dispatch of a node.
    bool Leaf(const Node& node, const Bound& frame, LuaFrame::Value& out) const
    {
        if (node.op == kName) {
            const Source& source = frame.sources[node.index];
            if (source.kind == Source::kLocal) {
                out = frame.base[source.index];
                return true;
            }
            if (source.kind == Source::kUpvalue) {
                out = *LuaFrame::Upvalue(frame.closure, source.index);
                return true;
            }
            return GlobalLeaf(node, frame, frame.strings[NameString(node.index)], out);
        }
        if (node.op == kNumber) {
            out.tt = LUA_TNUMBER;
            out.n = node.number;
        } else if (node.op == kString) {
            out = frame.strings[node.index];
        } else {
            out.tt = node.op == kNil ? LUA_TNIL : LUA_TBOOLEAN;
            out.b = node.op == kTrueValue ? 1 : 0;
        }
        return true;
    }

    bool m_bParsed = false;
    std::vector<Node> m_nodes;
    std::vector<Step> m_program;
    static constexpr int kMaxStack = 72;
    int m_nRoot = -1;
    Shape m_nShape = kTree;
    std::vector<std::string> m_names;
    std::vector<std::string> m_strings;
    int m_nLiterals = 0;
};

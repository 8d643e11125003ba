// Conditions decided without Lua: whatever they decide must be what Lua makes of the same
// expression over the same values, and what they cannot decide is left to Lua.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/CNativeCondition.h"
#include "debugger/LuaFrame.h"
#include "lua/LuaApi.h"

namespace {

// Locals a, b, t (a plain table) and m (a table with __index and __eq), and globals read from an
// environment table holding g = 3, with or without an __index of its own.
const char* const kNames[] = {"a", "b", "t", "m"};

// Lua source for a and b, giving 16 * 16 = 256 pairs. The values include infinity, NaN (unequal
// even to itself) and '4', which Lua converts for arithmetic but does not treat as equal to 4. Two
// uses of {} are different tables, while t and m name the very tables the locals hold.
const char* const kValues[] = {"nil", "true", "false", "0", "4", "4.5", "-2", "1/0", "0/0",
                               "'4'", "'abc'", "''", "{}", "print", "t", "m"};

// Every entry must be accepted by Parse. Some check grouping: "not a == b" means (not a) == b, and
// "a == b == false" compares the first result with false. The minus signs in "- - a" are apart
// because two together start a comment.
const char* const kConditions[] = {
    "a", "not a", "a == b", "a ~= b", "a < b", "a <= b", "a > b", "a >= b", "a == 4", "a ~= 'abc'", "a < 4.5",
    "4 >= a", "a == nil", "a ~= false", "a == true", "a + b > 3", "a - b == 0", "a * 2 == b", "a / b < 1", "-a < 1",
    "a and b", "a or b", "not a == b", "a and b or 'x'", "(a or 0) + 1 > 1", "t.x == 1", "t[1] == 5", "t[a] == 5",
    "t.missing", "m.x == 1", "m.y", "m[a]", "g == 3", "h == nil", "a == a", "t == t", "t == m", "m == m", "a.x",
    "1 < 2 and a", "a == b == false", "- - a == a", "a == 'abc' or b == 'abc'", "t[t.x] == 5", "(a)", "nil", "4 == 4",
};

// Puts the same condition over the same values to Lua and to the native code, and compares the
// answers. One Lua state, opened and closed with the object, serves all the checks.
struct Differential {
    lua_State* L = lua_open();
    // Leaving a condition to Lua is no failure, so these counters are what shows that the native
    // code decided anything at all.
    int decided = 0;
    int quicklyDecided = 0;

    Differential() { luaopen_base(L); }
    ~Differential() { lua_close(L); }

    void Run(const std::string& setup)
    {
        // Check leaves its values and strings on the stack, so they are dropped here. The fixed
        // indexes 1 to 5 it uses next depend on an empty stack.
        lua_settop(L, 0);
        ASSERT_EQ(luaL_loadbuffer(L, setup.data(), setup.size(), "=setup") || lua_pcall(L, 0, 0, 0), 0) << setup;
    }

    // Lua's answer: -1 for an error.
    int LuaSays(const std::string& condition, int environment)
    {
        // The parameters make a, b, t and m locals of the condition; other names, such as g, are
        // globals.
        const std::string chunk = "return function(a, b, t, m) return " + condition + "\n end";
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=check") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            lua_pop(L, 1);
            return -1;
        }
        lua_pushvalue(L, environment);
        // Gives the function the test's environment table, so that g and h are looked up there and
        // not among the state's real globals.
        lua_setfenv(L, -2);
        for (int i = 1; i <= 4; ++i)
            lua_pushvalue(L, i);
        const int status = lua_pcall(L, 4, 1, 0);
        // Any value counts as a condition would take it: 0 and '' are true, only nil and false are
        // not.
        const int says = status == 0 ? lua_toboolean(L, -1) : -1;
        lua_pop(L, 1);
        return says;
    }

    // The stack: a, b, t, m, the environment, then the condition's strings.
    void Check(const std::string& condition, const std::string& a, const std::string& b, bool indexedGlobals)
    {
        CNativeCondition native;
        if (!native.Parse(condition))
            return;
        // The tables come first because a and b may be given as t or m. With these fields t[a] ==
        // 5 holds for a = 4 and a = 4.5 but not for '4', and t[t.x] reads t[1], which is 5. The
        // missing global h is nil, or 7 when the environment has an __index.
        Run("mt = {__index = function() return 9 end, __eq = function() return true end}\n"
            "t = {x = 1, 5, [4] = 5, [4.5] = 5}\n"
            "m = setmetatable({x = 1}, mt)\n"
            "a = " + a + "; b = " + b + "\n"
            "env = {g = 3}\n" +
            (indexedGlobals ? "setmetatable(env, {__index = function() return 7 end})\n" : ""));
        // This order fixes the stack slots: 1 to 4 are the locals in the order of kNames, 5 is the
        // environment.
        for (const char* name : {"a", "b", "t", "m", "env"})
            lua_getglobal(L, name);
        const int environment = 5;
        std::vector<CNativeCondition::Source> sources;
        // Sources are matched to names by position, so one is pushed for each name, in the order
        // of GetNames.
        for (const std::string& name : native.GetNames()) {
            CNativeCondition::Source source;
            for (int i = 0; i < 4; ++i)
                if (name == kNames[i])
                    source = {CNativeCondition::Source::kLocal, i};
            sources.push_back(source);
        }
        std::vector<LuaFrame::Value> strings;
        for (const std::string& text : native.GetStrings()) {
            // The strings stay on the stack while the copied values refer to them, which keeps the
            // collector from freeing them.
            lua_pushlstring(L, text.data(), text.size());
            strings.push_back(*LuaFrame::StackValue(L, lua_gettop(L)));
        }
        CNativeCondition::Bound bound;
        // These are addresses inside the Lua stack, which may move when Lua runs a function. Both
        // native decisions are therefore taken before LuaSays makes its calls.
        bound.base = LuaFrame::StackValue(L, 1);
        bound.environment = LuaFrame::StackValue(L, environment);
        bound.sources = sources.data();
        bound.strings = strings.data();
        bound.L = L;
        const CNativeCondition::Result result = native.Decide(bound);
        const CNativeCondition::Result quick =
            CNativeCondition::DecideQuick(native.Quicken(sources.data(), strings.data()), bound.base, nullptr);
        const int says = LuaSays(condition, environment);
        const std::string what = condition + " with a=" + a + " b=" + b + (indexedGlobals ? " (globals with __index)" : "");
        if (native.Quicken(sources.data(), strings.data()).IsSet() &&
            quick != CNativeCondition::kUndecided) {
            ++quicklyDecided;
            // LuaSays returns -1 for an error, which equals neither 1 nor 0, so a native answer
            // where Lua raises an error fails as well.
            EXPECT_EQ(quick == CNativeCondition::kTrue ? 1 : 0, says) << what << " (quick form)";
        }
        if (result == CNativeCondition::kUndecided)
            return;
        ++decided;
        EXPECT_EQ(result == CNativeCondition::kTrue ? 1 : 0, says) << what;
    }
};

} // namespace

TEST(NativeConditionTest, DecidesAsLuaDoesOrLeavesItToLua)
{
    Differential differential;
    for (const char* condition : kConditions) {
        CNativeCondition native;
        EXPECT_TRUE(native.Parse(condition)) << condition;
        for (const char* a : kValues)
            for (const char* b : kValues)
                for (bool indexed : {false, true})
                    differential.Check(condition, a, b, indexed);
    }
    // There are 47 conditions * 256 pairs * 2 environments = 24064 checks, so more than half must
    // be decided natively.
    EXPECT_GT(differential.decided, 15000);
    EXPECT_GT(differential.quicklyDecided, 5000);
}

// What may call a function, allocate, raise by itself or read beyond the frame is Lua's.
TEST(NativeConditionTest, OtherFormsAreLeftToLua)
{
    // In Lua 5.0 a ^ 2 goes through a __pow function, and a % 2 and #a are not in its syntax. The
    // last entry uses only names and "or", which are accepted elsewhere, but has seven names.
    for (const char* other : {"f(x)", "a .. b", "a ^ 2", "a:len()", "a -- c", "[[x]]", "a == 'x\\n'", "...",
                              "function() end", "{}", "a == ", "a b", "t.end", "1..2", "3x", "a == b, c", "f'x'",
                              "f{}", "a.b(c)", "a == 1 -- one", "a[b", "((a)", "a = 1", "a % 2", "#a",
                              "a1 or a2 or a3 or a4 or a5 or a6 or a7"}) {
        CNativeCondition native;
        EXPECT_FALSE(native.Parse(other)) << other;
    }
}

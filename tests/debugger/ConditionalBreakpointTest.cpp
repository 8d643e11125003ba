// Breakpoints that carry a condition, a hit count or a log message, decided on the worker and
// driven through the session as every front end drives it.
#include <gtest/gtest.h>

#include "DebugSession.h"
#include "debugger/ExpressionNames.h"
#include "debugger/LuaFrame.h"
#include "lua/LuaApi.h"
#include "project/CProjectFile.h"

using Strings = std::vector<std::string>;

namespace {

// A loop whose line 3 runs once per pass with i from 1 to 10.
const char kLoop[] = "local total = 0\n"
                     "for i = 1, 10 do\n"
                     "  total = total + i\n"
                     "end\n"
                     "_ALERT('total ' .. total .. '\\n')\n";

BreakpointOptions Options(const std::string& condition, const std::string& hits = "", const std::string& log = "")
{
    BreakpointOptions options;
    options.condition = condition;
    EXPECT_TRUE(options.SetHitText(hits)) << hits;
    options.log = log;
    return options;
}

// The value of `i` at each stop of the run, resuming after each.
Strings StopsOfI(DebugSession& s)
{
    Strings values;
    while (s.WaitStop()) {
        values.push_back(s.session.Evaluate("i"));
        s.session.Resume();
    }
    return values;
}

std::string Number(int n)
{
    return "number : " + std::to_string(n) + ".000000";
}

} // namespace

struct StopCase {
    const char* condition;
    const char* hits;
    Strings stops;
};

class ConditionalStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ConditionalStops, TheLineStopsOnlyOnTheRightPasses)
{
    DebugSession s;
    s.Add("main.lua", kLoop);
    s.Entry("main.lua").SetBreakpointOptions(3, Options(GetParam().condition, GetParam().hits));
    ASSERT_TRUE(s.Go());
    EXPECT_EQ(StopsOfI(s), GetParam().stops);
    // Passes that do not stop never ask the front end.
    EXPECT_EQ(s.Messages({WM_DEBUG_QUERY_BREAKPOINT}).size(), GetParam().stops.size());
    EXPECT_NE(s.frame.output.find("total 55"), std::string::npos) << s.frame.output;
    // The passes that do not stop were decided before the hook, from the frame's layout.
    EXPECT_TRUE(LuaFrame::IsTrusted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalStops,
    ::testing::Values(StopCase{"i == 4", "", {Number(4)}},
                      // Locals of the frame and globals both resolve; nil and false do not stop.
                      StopCase{"total > 20 and i ~= 9", "", {Number(7), Number(8), Number(10)}},
                      StopCase{"nil", "", {}}, StopCase{"false", "", {}},
                      StopCase{"", "3", {Number(3)}}, StopCase{"", ">=9", {Number(9), Number(10)}},
                      StopCase{"", "%4", {Number(4), Number(8)}},
                      // The hit count counts the passes whose condition held.
                      StopCase{"i > 5", "2", {Number(7)}},
                      // Decided without Lua: arithmetic, not, and, or (total before line 3 runs).
                      StopCase{"i + total > 30 and not (i == 9)", "", {Number(8), Number(10)}},
                      StopCase{"i == 2 or i == 'x' or total == 36", "", {Number(2), Number(9)}},
                      // Run by Lua: a concatenation.
                      StopCase{"i .. '' == '6'", "", {Number(6)}}));

TEST(ConditionalBreakpoints, AConditionThatFailsIsReportedOnceAndStops)
{
    struct Case {
        const char* condition;
        const char* message;
    };
    for (const Case& c : {Case{"i ==", "condition:1: unexpected symbol near `<eof>'"}, Case{"i .. nil", "attempt to concatenate"}}) {
        DebugSession s;
        s.Add("main.lua", kLoop);
        s.Entry("main.lua").SetBreakpointOptions(3, Options(c.condition));
        ASSERT_TRUE(s.Go());
        ASSERT_TRUE(s.WaitStop()) << c.condition;
        EXPECT_EQ(s.Stop(), "main.lua:3");
        EXPECT_TRUE(s.session.StoppedAtBreakpoint());
        s.session.Resume();
        ASSERT_TRUE(s.WaitStop());   // it fails on every pass, and stops on each
        s.debugger.StopDebuggingAndWait();
        const std::string& out = s.frame.output;
        const std::string report = "The condition of the breakpoint at " + s.Entry("main.lua").GetPath() + ":3 failed: ";
        const size_t at = out.find(report);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find(c.message, at), std::string::npos) << out;
        EXPECT_EQ(out.find(report, at + 1), std::string::npos) << "reported twice:\n" << out;
    }
}

TEST(ConditionalBreakpoints, LogPointsPrintInOrderWithTheProgramAndDoNotStop)
{
    DebugSession s;
    s.Add("main.lua", "local t = {name = 'x'}\n"
                      "for i = 1, 3 do\n"
                      "  _ALERT('before ' .. i)\n"
                      "  t[i] = i * i\n"
                      "end\n");
    s.Entry("main.lua").SetBreakpointOptions(4, Options("i ~= 2", "", "i={i} sq={i * i} {t.name} {{lit}} {nil} { {5} }"));
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    const std::string& out = s.frame.output;
    EXPECT_EQ(out.rfind("before 1\ni=1 sq=1 x {lit} nil table: ", 0), 0u) << out;
    EXPECT_NE(out.find("before 2\nbefore 3\ni=3 sq=9 x {lit} nil table: "), std::string::npos) << out;
    EXPECT_EQ(out.find("i=2"), std::string::npos) << out;
}

TEST(ConditionalBreakpoints, AConditionSeesUpvaluesAndTheStoppingFrameOfACoroutine)
{
    DebugSession s;
    s.Add("main.lua", "local limit = loadlib('stdlib.dll') and 3\n"
                      "local co = coroutine.create(function(n)\n"
                      "  for k = 1, limit + n do\n"
                      "    coroutine.yield(k)\n"
                      "  end\n"
                      "end)\n"
                      "while coroutine.resume(co, 5) do end\n");
    s.Entry("main.lua").SetBreakpointOptions(4, Options("k == limit"));
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.session.Evaluate("k"), Number(3));
    s.session.Resume();
    EXPECT_FALSE(s.WaitStop());
}

TEST(ConditionalBreakpoints, AConditionThatNeverEndsIsEndedByStop)
{
    DebugSession s;
    s.Add("main.lua", kLoop);
    s.Entry("main.lua").SetBreakpointOptions(3, Options("(function() while true do end end)()"));
    ASSERT_TRUE(s.Go());
    s.debugger.StopDebuggingAndWait();
    EXPECT_FALSE(s.debugger.IsRunActive());
}

TEST(ConditionalBreakpoints, HitCountsKeepCountingWhenAnotherBreakpointChangesMidRun)
{
    DebugSession s;
    s.Add("main.lua", kLoop);
    s.Entry("main.lua").SetBreakpointOptions(3, Options("", "%3"));
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.session.Evaluate("i"), Number(3));
    s.Break("main.lua", 5);   // a new index reaches the worker
    s.session.Resume();
    EXPECT_EQ(StopsOfI(s), (Strings{Number(6), Number(9), "nil : "}));
}

// A condition is handed only the frame values it names: fields, keywords, strings and comments
// name none; a log message's names are its {expr} parts'.
TEST(ExpressionNamesTest, OnlyNamesReadFromTheFrameAreFound)
{
    struct Case {
        const char* expression;
        Strings names;
    };
    for (const Case& c : {Case{"i == 4", {"i"}}, Case{"t.x > a:len() and not b", {"a", "b", "t"}},
                          Case{"s .. 'x y' .. \"z\" .. [[w]] -- c\n", {"s"}}, Case{"f(1.5e3, n)", {"f", "n"}},
                          Case{"t . field", {"t"}}, Case{"nil or true and k", {"k"}}})
        EXPECT_EQ(ExpressionNames::OfExpression(c.expression), c.names) << c.expression;
    EXPECT_EQ(ExpressionNames::OfLogMessage("a {x.y} b {{z}} {f(w)} c"), (Strings{"f", "w", "x"}));
}


// A global the environment's __index supplies, and a field a table's __index supplies, are read
// as Lua reads them, also where the rest of the condition is decided without Lua.
TEST(ConditionalBreakpoints, GlobalsAndFieldsFromAnIndexAreReadAsLuaReadsThem)
{
    DebugSession s;
    s.Add("main.lua", "local lib = loadlib('stdlib.dll')\n"
                      "local box = setmetatable({size = 2}, {__index = function() return 4 end})\n"
                      "setmetatable(getfenv(1), {__index = function(_, name) return name == 'limit' and 3 end})\n"
                      "for i = 1, 6 do\n"
                      "  box.size = box.size + 1\n"
                      "end\n");
    s.Entry("main.lua").SetBreakpointOptions(5, Options("i == limit or box.weight == i"));
    ASSERT_TRUE(s.Go());
    EXPECT_EQ(StopsOfI(s), (Strings{Number(3), Number(4)}));
}

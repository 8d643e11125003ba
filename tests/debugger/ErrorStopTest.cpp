// The stop at an error that would end the program: where it stops (the raising line, in a nested
// call or a coroutine), what the paused program shows, which errors are caught and do not stop,
// and that every way on from the stop ends the run with the very text a run without the stop
// writes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DebugSession.h"

using Strings = std::vector<std::string>;

namespace {

const char* const kStdlib = "loadlib('stdlib.dll')\n";
// Line 2 of the cases that use it: a plug-in whose protect(f, ...) and cprotect(f) catch errors.
#define PROTECT "loadlib([[" CORVEL_BIN_DIR "/test-plugins/test_protect.so]])\n"

struct ErrorCase {
    const char* name;
    const char* source;   // after the stdlib line, which is line 1
    const char* stop;     // "main.lua:LINE" of the error's stop, empty for none
};

const ErrorCase kCases[] = {
    {"RuntimeErrorInANestedCall",
     "local function inner(x)\n  local y = x .. nil\nend\nlocal function outer()\n  inner(5)\nend\nouter()\n",
     "main.lua:3"},
    {"ErrorCalledInANestedCall", "local function f(n)\n  error('bad ' .. n)\nend\nf(7)\n", "main.lua:3"},
    {"ErrorInAWrappedCoroutine",
     "local g = coroutine.wrap(function(a)\n  local b = a + 1\n  coroutine.yield(b)\n  error('in co ' .. b)\nend)\n"
     "g(1)\ng()\n",
     "main.lua:5"},
    {"ErrorInANestedWrappedCoroutine",
     "local outer = coroutine.wrap(function()\n  local inner = coroutine.wrap(function() local z = nil; z.x = 1 end)\n"
     "  inner()\nend)\nouter()\n",
     "main.lua:3"},
    {"ErrorThatIsNotAStringInAWrappedCoroutine", "local g = coroutine.wrap(function()\n  error({})\nend)\ng()\n",
     "main.lua:3"},
    {"CaughtByPcall", "local ok = pcall(function() error('x') end)\nprint(ok)\n", ""},
    {"CaughtByXpcallAround", "xpcall(function() local t = nil; t.x = 1 end, function(m) return m end)\n", ""},
    {"CaughtByCoroutineResume", "local co = coroutine.create(function() error('x') end)\nprint(coroutine.resume(co))\n", ""},
    {"WrappedCoroutineInsidePcall", "print(pcall(coroutine.wrap(function() error('x') end)))\n", ""},
    {"InnerResumeCatchesForAWrappedOuter",
     "local outer = coroutine.wrap(function()\n  local co = coroutine.create(function() error('x') end)\n"
     "  print(coroutine.resume(co))\nend)\nouter()\n",
     ""},
    // A plug-in's own protected calls (lua_pcall, lua_cpcall) catch what they call, on the main
    // thread and inside coroutines; an error after such a call has returned still stops.
    {"CaughtByAPluginsPcallOnTheMainThread", PROTECT "print(protect(function() local t = nil; t.x = 1 end))\n", ""},
    {"CaughtByAPluginsPcallInAWrappedCoroutine",
     PROTECT "local g = coroutine.wrap(function()\n  print(protect(function(n) error('x' .. n) end, 4))\n"
             "  print('goes on')\nend)\ng()\n",
     ""},
    {"CaughtByAPluginsCpcallInAWrappedCoroutine",
     PROTECT "coroutine.wrap(function()\n  print(cprotect(function() error('y') end))\nend)()\n", ""},
    {"WrappedCoroutineInsideAPluginsPcall", PROTECT "print(protect(coroutine.wrap(function() error('x') end)))\n", ""},
    {"UncaughtInACoroutineAfterAPluginsPcallReturned",
     PROTECT "local g = coroutine.wrap(function()\n  protect(function() end)\n  error('late')\nend)\ng()\n",
     "main.lua:5"},
    {"CaughtAcrossCoroutinesInsideAPluginsPcallThenAnUncaughtOne",
     PROTECT "local g = coroutine.wrap(function()\n  error('inner')\nend)\n"
             "protect(function() coroutine.wrap(function() g() end)() end)\nlocal h = coroutine.wrap(function()\n"
             "  local t = nil\n  t.x = 1\nend)\nh()\n",
     "main.lua:9"},
    {"UncaughtOnTheMainThreadAfterAPluginsPcallReturned",
     PROTECT "protect(function() end)\nlocal t = nil\nt.x = 1\n", "main.lua:5"},
};

// `text` with every mention of the project's directory as "DIR".
std::string Relative(std::string text, const std::string& dir)
{
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
        text.replace(at, dir.size(), "DIR");
    return text;
}

// The whole Debug output of the source's run with the stop on or off, resuming at every stop;
// with the stop on, `stops` gets each stop's position and error message.
std::string RunToEnd(const std::string& source, bool breakOnErrors, Strings* stops = nullptr)
{
    DebugSession s;
    s.Add("main.lua", source);
    s.session.SetBreakOnErrors(breakOnErrors);
    if (!s.Go())
        return "(did not start)";
    while (s.WaitStop()) {
        if (stops != nullptr)
            stops->push_back(s.Stop() + (s.session.StoppedAtError() ? " error" : " line"));
        s.session.Resume();
    }
    return Relative(s.frame.output, s.build.dir);
}

} // namespace

class ErrorStopCases : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorStopCases, StopsOnlyWhereTheErrorWouldEndTheProgramAndEndsAsWithoutTheStop)
{
    const ErrorCase& c = GetParam();
    const std::string source = std::string(kStdlib) + c.source;
    Strings stops;
    const std::string withStop = RunToEnd(source, true, &stops);
    EXPECT_EQ(stops, c.stop[0] != '\0' ? Strings{std::string(c.stop) + " error"} : Strings{});
    EXPECT_EQ(withStop, RunToEnd(source, false));
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorStopCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(ErrorStop, ThePausedProgramShowsTheErrorsFrameLocalsWatchesAndMessage)
{
    DebugSession s;
    const std::string main = s.Add("main.lua", "local function inner(x)\n  local y = x * 2\n  local z = y .. nil\nend\n"
                                               "local function outer()\n  inner(5)\nend\nouter()\n");
    s.session.AddWatch("y + 1");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.session.GetMode(), UIMODE_BREAK);
    EXPECT_TRUE(s.session.StoppedAtError());
    EXPECT_FALSE(s.session.StoppedAtBreakpoint());
    EXPECT_EQ(s.session.GetErrorMessage(), main + ":3: attempt to concatenate a nil value");
    EXPECT_EQ(s.frame.positions, (Strings{"main.lua:3"}));
    ASSERT_EQ(s.frame.rows.size(), 3u);
    EXPECT_EQ(s.frame.rows[0].line, 3);
    EXPECT_EQ(s.frame.rows[1].line, 6);
    EXPECT_EQ(s.frame.rows[2].line, 8);
    EXPECT_EQ(s.frame.locals, (Strings{"x|number|5.000000", "y|number|10.000000"}));
    EXPECT_EQ(s.frame.watchResults, (Strings{"number : 11.000000"}));
    // Another level of the error's stack is live too.
    ASSERT_TRUE(s.session.SelectRow(1));
    EXPECT_EQ(s.frame.positions.back(), "main.lua:6");
    s.session.SelectRow(0);

    // Nothing the program had written is lost and nothing of the traceback is written yet.
    EXPECT_EQ(s.frame.output.find("stack traceback"), std::string::npos);
    s.session.Resume();
    EXPECT_FALSE(s.WaitStop());
    EXPECT_FALSE(s.session.StoppedAtError());
    EXPECT_NE(s.frame.output.find("stack traceback:\n   1-  " + main + ":3: in function <"), std::string::npos)
        << s.frame.output;
    ASSERT_TRUE(s.session.CheckRunEnd());
    EXPECT_EQ(s.frame.endings, (std::vector<int>{1}));
}

TEST(ErrorStop, AnErrorInsideACoroutineShowsTheCoroutinesFrameAndLocals)
{
    DebugSession s;
    s.Add("main.lua", std::string(kStdlib) +
                          "local g = coroutine.wrap(function(a)\n  local b = a + 1\n  error('in co ' .. b)\nend)\ng(1)\n");
    s.session.AddWatch("b * 10");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_TRUE(s.session.StoppedAtError());
    EXPECT_EQ(s.Stop(), "main.lua:4");
    ASSERT_FALSE(s.frame.rows.empty());
    EXPECT_EQ(s.frame.rows[0].line, 4);
    EXPECT_EQ(s.frame.locals, (Strings{"a|number|1.000000", "b|number|2.000000"}));
    EXPECT_EQ(s.frame.watchResults, (Strings{"number : 20.000000"}));
    EXPECT_EQ(s.session.Evaluate("a .. '/' .. b"), "string : 1/2");
    EXPECT_NE(s.session.GetErrorMessage().find("main.lua:4: in co 2"), std::string::npos);
    s.session.Resume();
    s.WaitEnd();
}

// Step and Stop end the run as Go does: the traceback, then the exit line, nothing else.
TEST(ErrorStop, StepAndStopAtTheStopEndTheRunWithTheSameText)
{
    const std::string sources[] = {
        "local function f()\n  local t = nil\n  return t.x\nend\nf()\n",
        std::string(kStdlib) + "local g = coroutine.wrap(function()\n  error('co')\nend)\ng()\n",
    };
    for (const std::string& source : sources) {
        const std::string expected = RunToEnd(source, false);
        for (int command = 0; command < 4; ++command) {
            DebugSession s;
            s.Add("main.lua", source);
            ASSERT_TRUE(s.Go());
            ASSERT_TRUE(s.WaitStop());
            ASSERT_TRUE(s.session.StoppedAtError());
            if (command == 0)
                s.session.StepInto();
            else if (command == 1)
                s.session.StepOver();
            else if (command == 2)
                s.session.StepOut();
            else
                s.session.Stop();
            EXPECT_FALSE(s.WaitStop()) << command;
            EXPECT_EQ(Relative(s.frame.output, s.build.dir), expected) << command;
            EXPECT_TRUE(s.session.CheckRunEnd());
            EXPECT_EQ(s.session.GetExitStatus(), 1);
        }
    }
}

TEST(ErrorStop, ARunThatIgnoresBreakpointsNeverStopsAtAnError)
{
    DebugSession s;
    s.Add("main.lua", "error('x')\n");
    s.session.SetIgnoreBreakpoints(true);
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    EXPECT_TRUE(s.session.GetBreakOnErrors());
}

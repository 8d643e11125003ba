// The debug run engine with the real Lua 5.0.3: the stop rule of every mode, the exact message
// sequences of a run, the exit path, Stop and Break in every state, and the mended step over an
// error caught by pcall.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "DebugSession.h"
#include "debugger/DebugTexts.h"

using Strings = std::vector<std::string>;

namespace {

// Every finished run is expected to end its frame log with this entry: message 1025, the output
// message, carrying the exit text.
const std::string kExited = std::string("1025 ") + DebugTexts::kProgramExited;

const char* const kCalls = "local function f(a)\n"   // 1
                           "  local b = a + 1\n"     // 2
                           "  return b\n"            // 3
                           "end\n"                   // 4
                           "local y = f(1)\n"        // 5
                           "y = f(y)\n"              // 6
                           "done = y\n";             // 7

const char* const kTailCalls = "local function g(n)\n"   // 1
                               "  return n * 2\n"        // 2
                               "end\n"                   // 3
                               "local function f(n)\n"   // 4
                               "  return g(n + 1)\n"     // 5
                               "end\n"                   // 6
                               "local r = f(1)\n"        // 7
                               "r = r + 1\n";            // 8

// Run mode decides the calls of deep before the hook sees them, and counts no depth for them.
const char* const kDeepCalls = "local function leaf(n)\n"               // 1
                               "  return n + 1\n"                       // 2
                               "end\n"                                  // 3
                               "local function deep(n)\n"               // 4
                               "  if n == 0 then return leaf(0) end\n"  // 5
                               "  return deep(n - 1) + 1\n"             // 6
                               "end\n"                                  // 7
                               "local function f(a)\n"                  // 8
                               "  local b = deep(a)\n"                  // 9
                               "  return b\n"                           // 10
                               "end\n"                                  // 11
                               "local y = deep(20)\n"                   // 12
                               "y = f(y)\n"                             // 13
                               "done = y\n";                            // 14

const char* const kCaughtErrors = "loadlib(\"stdlib.dll\")\n"      // 1
                                  "local function bad()\n"         // 2
                                  "  local e = nil + 1\n"          // 3
                                  "end\n"                          // 4
                                  "local function f()\n"           // 5
                                  "  local ok = pcall(bad)\n"      // 6
                                  "  return ok\n"                  // 7
                                  "end\n"                          // 8
                                  "local ok = pcall(bad)\n"        // 9
                                  "local z = f()\n"                // 10
                                  "z = 2\n";                       // 11

const char* const kStringChunk = "loadlib(\"stdlib.dll\")\n"                      // 1
                                 "local f = loadstring(\"local q = 1\\nreturn q\")\n"   // 2
                                 "local v = f()\n"                                    // 3
                                 "v = v + 1\n";                                       // 4

// The loop calls nothing, writes nothing and never ends by itself, so a test that runs it has to
// end it through the debugger.
const char* const kEndlessLoop = "local n = 0\n"     // 1
                                 "while true do\n"   // 2
                                 "  n = n + 1\n"     // 3
                                 "end\n";            // 4

// Linux lists one directory entry per thread of the process here, so the number of entries is the
// number of threads.
size_t TaskCount()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A joined thread may still be listed for a moment: the count once it has settled.
size_t ThreadCount()
{
    size_t count = TaskCount();
    // Settled means that two counts taken 5 ms apart are equal. After 200 tries, about one second,
    // the latest count is returned even if it still changes.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t now = TaskCount();
        if (now == count)
            return count;
        count = now;
    }
    return count;
}

// Applies one command per letter (g go, s step into, n step over, o step out) after each stop
// and returns every stop position; the run is expected to end after the last command.
Strings Stops(DebugSession& s, const std::string& commands)
{
    Strings stops;
    EXPECT_TRUE(s.Go());
    size_t next = 0;
    // WaitStop gives true at each pause and false once the run has ended, which is the normal way
    // out of this loop.
    while (s.WaitStop()) {
        stops.push_back(s.Stop());
        // Commands that have run out count as g, so an empty string simply collects every
        // breakpoint hit up to the end of the program.
        char command = next < commands.size() ? commands[next++] : 'g';
        switch (command) {
        case 's': s.debugger.StepInto(); break;
        case 'n': s.debugger.StepOver(); break;
        case 'o': s.debugger.StepOut(); break;
        default: s.debugger.Resume(); break;
        }
        // A stepping rule that never lets the program finish gives up after 51 stops, so the test
        // fails on the comparison instead of hanging.
        if (stops.size() > 50)
            break;
    }
    return stops;
}

// One run of a one-file program: the breakpoints are set in main.lua before the start, then the
// commands are applied one per stop.
struct StepCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits only.
    const char* name;
    const char* program;
    std::vector<int> breakpoints;
    const char* commands;
    Strings stops;
};

class StepRules : public testing::TestWithParam<StepCase> {};

} // namespace

TEST_P(StepRules, StopWhereTheModeSays)
{
    const StepCase& c = GetParam();
    DebugSession s;
    s.Add("main.lua", c.program);
    for (int line : c.breakpoints)
        s.Break("main.lua", line);
    EXPECT_EQ(Stops(s, c.commands), c.stops);
    // Only the tail of the output is compared, so whatever a program writes itself does not
    // matter. It shows that the run reached its end after the last stop.
    EXPECT_EQ(s.frame.output.substr(s.frame.output.size() - std::strlen(DebugTexts::kProgramExited)),
              DebugTexts::kProgramExited);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StepRules,
    testing::Values(
        StepCase{"OverStaysInTheFunction", kCalls, {5}, "nn", {"main.lua:5", "main.lua:6", "main.lua:7"}},
        StepCase{"IntoEntersTheCallee", kCalls, {5}, "ss", {"main.lua:5", "main.lua:2", "main.lua:3"}},
        StepCase{"OverOnTheLastLineStopsInTheCaller", kCalls, {2}, "nng", {"main.lua:2", "main.lua:3", "main.lua:6",
                                                                          "main.lua:2"}},
        StepCase{"OutStopsAfterTheReturn", kCalls, {2}, "og", {"main.lua:2", "main.lua:6", "main.lua:2"}},
        StepCase{"BreakpointInsideASteppedOverCall", kCalls, {5, 2}, "ngg", {"main.lua:5", "main.lua:2", "main.lua:2"}},
        StepCase{"BreakpointInsideASteppedOutCall", kCalls, {2, 6}, "og", {"main.lua:2", "main.lua:6", "main.lua:2"}},
        StepCase{"GoAfterAStepRunsToTheNextBreakpoint", kCalls, {5, 7}, "sg", {"main.lua:5", "main.lua:2", "main.lua:7"}},
        StepCase{"OutThroughATailCall", kTailCalls, {5}, "o", {"main.lua:5", "main.lua:8"}},
        StepCase{"OverATailCall", kTailCalls, {5}, "n", {"main.lua:5", "main.lua:8"}},
        StepCase{"IntoATailCall", kTailCalls, {5}, "s", {"main.lua:5", "main.lua:2"}},
        StepCase{"OutOfATailCalledFunction", kTailCalls, {2}, "o", {"main.lua:2", "main.lua:8"}},
        StepCase{"OverAnErrorCaughtByPcall", kCaughtErrors, {9}, "n", {"main.lua:9", "main.lua:10"}},
        StepCase{"OverAnErrorCaughtInsideAFunction", kCaughtErrors, {6}, "nn", {"main.lua:6", "main.lua:7",
                                                                              "main.lua:11"}},
        StepCase{"OutOfAFunctionThatCaughtAnError", kCaughtErrors, {6}, "o", {"main.lua:6", "main.lua:11"}},
        StepCase{"IntoAStringChunkPassesOverIt", kStringChunk, {3}, "s", {"main.lua:3", "main.lua:4"}},
        StepCase{"OverAfterRunningDecidedCalls", kDeepCalls, {9}, "nn", {"main.lua:9", "main.lua:10", "main.lua:14"}},
        StepCase{"OutAfterRunningDecidedCalls", kDeepCalls, {10}, "o", {"main.lua:10", "main.lua:14"}},
        StepCase{"OutOfTheFunctionThatFailed", kCaughtErrors, {3}, "og", {"main.lua:3", "main.lua:10", "main.lua:3"}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(DebugRun, ProgramWithoutBreakpointsRunsToItsEndWithoutQueries)
{
    DebugSession s;
    s.Add("main.lua", kCalls);
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    // The whole log of a run that never stops. A 1026 entry, the question whether to stop at a
    // line, would show that the worker bothered the frame without any breakpoint being set.
    EXPECT_EQ(s.frame.log, (Strings{"1028", "1030", kExited}));
    EXPECT_EQ(s.frame.uiCalls, (Strings{"ActivateDebugTab", "ClearDebugTab"}));
    EXPECT_EQ(s.frame.uiMode, UIMODE_PROJECT);
    EXPECT_EQ(s.debugger.GetEngine().GetRunStatus(), 0);
    // The engine closes itself at the end of the program; no call to StopDebugging is needed for
    // that.
    EXPECT_FALSE(s.debugger.GetEngine().IsOpen());
}

TEST(DebugRun, StopSequenceAndResumeAreExact)
{
    DebugSession s;
    s.Add("main.lua", "local x = 1\nx = x + 1\nlocal y = x\n");
    s.Break("main.lua", 1);
    s.Break("main.lua", 3);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.frame.log, (Strings{"1028", "1026 main.lua:1", "1027 main.lua:1", "1031", "1032 main.lua:1", "1039",
                                    "1033 0", "1035", "1034", "1029"}));
    // Marks the end of the log so far, so that the next comparison sees only what the following
    // command caused.
    size_t mark = s.frame.log.size();
    s.debugger.Resume();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(Strings(s.frame.log.begin() + mark, s.frame.log.end()),
              (Strings{"1028", "1026 main.lua:3", "1027 main.lua:3", "1031", "1032 main.lua:3", "1039", "1033 0", "1035",
                       "1034", "1036 x|number|2.000000", "1029"}));
    mark = s.frame.log.size();
    s.debugger.Resume();
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(Strings(s.frame.log.begin() + mark, s.frame.log.end()), (Strings{"1028", "1030", kExited}));
}

TEST(DebugRun, BreakpointsAreAskedOnlyOnTheirLinesAndTheFrameDecides)
{
    DebugSession s;
    s.Add("main.lua", kCalls);
    s.Add("other.lua", "local q = 1\nq = 2\nq = 3\n");
    s.Break("other.lua", 2);   // the same line number as main.lua's line inside f
    s.Break("main.lua", 6);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    // The project is built into one chunk: main.lua runs first.
    EXPECT_EQ(s.Messages({1026}), (Strings{"1026 main.lua:6"}));
    EXPECT_EQ(s.Stop(), "main.lua:6");
    s.Entry("other.lua").RemoveBreakpoint(2);   // takes effect at the next line event
    s.debugger.Resume();
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(s.Messages({1026}), (Strings{"1026 main.lua:6"}));
}

// A tail call puts the callee into its caller's call slot: what was known of that slot must
// not make g's line 2 (in b.lua) look like a.lua's line 2.
TEST(DebugRun, TailCallIntoAnotherFileIsNotTakenForTheCaller)
{
    DebugSession s;
    s.Add("b.lua", "function g()\n  local v = 1\n  return v\nend\n");
    s.Add("a.lua", "local function f()\n  return g()\nend\nlocal r = f()\nr = f()\n");
    s.Break("a.lua", 2);
    EXPECT_EQ(Stops(s, ""), (Strings{"a.lua:2", "a.lua:2"}));
    // f runs twice, so there is one question for each call and none for b.lua:2, which has the
    // same line number.
    EXPECT_EQ(s.Messages({1026}), (Strings{"1026 a.lua:2", "1026 a.lua:2"}));
}

// With no breakpoint before, and with one in a function never called (the loop, which calls
// nothing, then runs with no line traced and no instruction counted). The breakpoint comes once
// the program has said it is about to loop.
TEST(DebugRun, BreakpointSetWhileRunningStopsAtTheNextEvent)
{
    for (const bool breakpointElsewhere : {false, true}) {
        DebugSession s;
        s.Add("other.lua", "function never()\n  return 1\nend\n");
        s.Add("main.lua", "_ALERT(\"looping\")\n"   // 1
                          "local n = 0\n"           // 2
                          "while true do\n"         // 3
                          "  n = n + 1\n"           // 4
                          "end\n");                 // 5
        if (breakpointElsewhere)
            s.Break("other.lua", 2);
        ASSERT_TRUE(s.Go());
        // Messages are pumped by hand because no stop can come yet that WaitStop could report.
        // Once the text has arrived, the program is past its only call and heading for the loop.
        while (s.frame.output.find("looping") == std::string::npos)
            s.carrier.WaitMessage(1), s.carrier.PumpMessage();
        s.Break("main.lua", 4);
        ASSERT_TRUE(s.WaitStop()) << breakpointElsewhere;
        EXPECT_EQ(s.Stop(), "main.lua:4");
        // The loop never ends by itself, so each variant has to end its run before its session
        // goes away.
        s.debugger.StopDebugging();
        EXPECT_FALSE(s.debugger.IsRunActive());
    }
}

TEST(DebugRun, BreakStopsALoopAndStopEndsThePausedRun)
{
    DebugSession s;
    s.Add("main.lua", kEndlessLoop);
    ASSERT_TRUE(s.Go());
    // The request is made only after the frame shows the run mode, so it meets a run that has
    // really been started.
    while (s.frame.uiMode != UIMODE_RUN)
        s.carrier.WaitMessage(1), s.carrier.PumpMessage();
    s.debugger.BreakExecution();
    ASSERT_TRUE(s.WaitStop());
    // The next line event after the request: the loop's, or line 1 if the worker was slower.
    EXPECT_TRUE(s.Stop() == "main.lua:1" || s.Stop() == "main.lua:2" || s.Stop() == "main.lua:3") << s.Stop();
    // A break pauses the program without changing the mode to one of the stepping modes, so a
    // plain resume would run on freely.
    EXPECT_EQ(s.debugger.GetMode(), DM_RUN);
    size_t mark = s.frame.log.size();
    s.debugger.StopDebugging();
    EXPECT_FALSE(s.debugger.IsRunActive());
    // Stopping a paused run leaves the same messages as resuming it and letting it reach its end.
    EXPECT_EQ(Strings(s.frame.log.begin() + mark, s.frame.log.end()), (Strings{"1028", "1030", kExited}));
    EXPECT_EQ(s.frame.uiMode, UIMODE_PROJECT);
}

TEST(DebugRun, StopEndsARunningLoop)
{
    DebugSession s;
    s.Add("main.lua", kEndlessLoop);
    ASSERT_TRUE(s.Go());
    while (s.frame.uiMode != UIMODE_RUN)
        s.carrier.WaitMessage(1), s.carrier.PumpMessage();
    s.debugger.StopDebugging();
    EXPECT_FALSE(s.debugger.IsRunActive());
    // Compared with a program that ends by itself, the log has one more 1028, which comes from
    // stopping while the program is running.
    EXPECT_EQ(s.frame.log, (Strings{"1028", "1028", "1030", kExited}));
}

TEST(DebugRun, BreakWithNoFurtherLineEndsNormally)
{
    DebugSession s;
    s.Add("main.lua", "local x = 1\n");
    s.Break("main.lua", 1);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    s.debugger.Resume();
    s.debugger.BreakExecution();
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(s.debugger.GetEngine().GetRunStatus(), 0);
}

TEST(DebugRun, StopFromInsideHandlersOfTheWorkersMessagesDoesNotDeadlock)
{
    // 1025 is the program's output; 1027, 1032 and 1029 are an early, a middle and the last
    // message of the stop sequence. The handler asks for the stop while the message is still being
    // served, so a stop that waited there for the worker could leave both threads waiting for each
    // other.
    for (unsigned int inside : {1025u, 1027u, 1032u, 1029u}) {
        SCOPED_TRACE(inside);
        DebugSession s;
        s.Add("main.lua", "while true do\n  _ALERT(\"tick\")\nend\n");
        s.Break("main.lua", 2);
        if (inside == WM_DEBUG_OUTPUT)
            s.Entry("main.lua").ClearBreakpoints();
        bool stopped = false;
        s.frame.onMessage = [&](unsigned int msg) {
            if (msg == inside && !stopped) {
                // Set before the call, because stopping can cause further messages that come
                // through this same handler.
                stopped = true;
                s.debugger.StopDebugging();
            }
        };
        ASSERT_TRUE(s.Go());
        // The program loops forever, so a false result can only come from the stop made in the
        // handler. The paused cases must not be reported as stops either.
        EXPECT_FALSE(s.WaitStop());
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(s.debugger.IsRunActive());
        EXPECT_EQ(s.frame.log.back(), kExited);
        EXPECT_EQ(s.frame.uiMode, UIMODE_PROJECT);
        s.debugger.StopDebugging();   // releases the ended worker's object
    }
}

TEST(DebugRun, SecondGoWhileARunIsActiveDoesNothing)
{
    DebugSession s;
    s.Add("main.lua", kCalls);
    s.Break("main.lua", 5);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    size_t mark = s.frame.log.size();
    // The two halves of a start are called directly here, and each must refuse on its own without
    // sending anything to the frame.
    EXPECT_FALSE(s.debugger.PrepareRun());
    EXPECT_FALSE(s.debugger.StartWorker());
    EXPECT_EQ(s.frame.log.size(), mark);
    EXPECT_TRUE(s.debugger.GetEngine().IsOpen());
    s.debugger.StepOver();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:6");
    s.debugger.StopDebugging();
}

TEST(DebugRun, RunToCursorSnapsToALineWithCode)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\n\na = a + 1\n-- note\na = a + 2\n");
    s.Add("empty.lua", "-- nothing here\n");
    s.Break("main.lua", 1);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());

    // No active Lua view: nothing happens, the program stays paused.
    size_t mark = s.frame.log.size();
    s.debugger.RunToCursor();
    EXPECT_TRUE(s.debugger.IsPaused());
    EXPECT_EQ(s.frame.log.size(), mark);

    s.frame.cursorEntry = &s.Entry("main.lua");
    s.frame.cursorLine = 2;
    s.debugger.RunToCursor();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:3");
    s.frame.cursorLine = 4;
    s.debugger.RunToCursor();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:5");

    // Past the last line with code: the previous one (the chunk's return on line 1).
    s.frame.cursorEntry = &s.Entry("empty.lua");
    // The file has a single line, so there is nothing further down to move to and the search has
    // to turn back. Its chunk is reached only after that of main.lua has finished.
    s.frame.cursorLine = 3;
    s.debugger.RunToCursor();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "empty.lua:1");
    s.debugger.Resume();
    EXPECT_FALSE(s.WaitStop());
}

TEST(DebugRun, RunTimeErrorIsReportedThenTheRunExits)
{
    DebugSession s;
    const std::string path = s.Add("main.lua", "local function f()\n  local t = nil\n  return t.x\nend\nf()\n");
    // The traceback as a run that does not stop at errors writes it straight away.
    s.session.SetBreakOnErrors(false);
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    const Strings& log = s.frame.log;
    // The start message, the error with its traceback, an empty output line, the exit message and
    // the exit text.
    ASSERT_EQ(log.size(), 5u);
    // rfind with position 0 matches only at the very start, which makes it a test for a prefix.
    // The traceback lines that follow the heading are left open.
    EXPECT_EQ(log[1].rfind("1025 " + path + ":3: attempt to index local `t' (a nil value)\nstack traceback:\n", 0), 0u)
        << log[1];
    EXPECT_EQ(Strings(log.begin() + 2, log.end()), (Strings{"1025 \n", "1030", kExited}));
    EXPECT_NE(s.debugger.GetEngine().GetRunStatus(), 0);
}

TEST(DebugRun, TracebackOfThirtyLevelsArrivesElided)
{
    DebugSession s;
    // Levels: _ERRORMESSAGE, 28 calls of r, the main chunk.
    s.Add("main.lua", "local function r(n)\n  if n == 0 then local t = nil; return t.x end\n"
                      "  local v = r(n - 1)\n  return v\nend\nr(27)\n");
    // The traceback as a run that does not stop at errors writes it straight away.
    s.session.SetBreakOnErrors(false);
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    // r(27) goes down to r(0), which makes 28 calls, and with _ERRORMESSAGE and the main chunk
    // there are 30 levels, numbered 0 to 29. The result of each call is stored in v first, so none
    // is a tail call and every level stays on the stack. Levels 12 to 19 give way to the dots.
    const std::string& out = s.frame.output;
    EXPECT_NE(out.find("\n  11-  "), std::string::npos);
    EXPECT_NE(out.find("\n       ...\n  20-  "), std::string::npos);
    EXPECT_EQ(out.find("\n  12-  "), std::string::npos);
    EXPECT_NE(out.find("\n  29-  "), std::string::npos);
    EXPECT_NE(out.find(" in main chunk\n"), std::string::npos);
}

TEST(DebugRun, AlertWritesItsLastArgumentAndALineBreak)
{
    DebugSession s;
    s.Add("main.lua", "_ALERT(\"a\", \"b\")\n_ALERT(3)\n");
    ASSERT_TRUE(s.Go());
    EXPECT_FALSE(s.WaitStop());
    // The program's output may reach the frame in fewer messages, but in order and before the exit.
    EXPECT_EQ(s.frame.output, std::string("b\n3\n") + DebugTexts::kProgramExited);
    const std::vector<std::string> exits = s.Messages({WM_DEBUG_EXITED, WM_DEBUG_OUTPUT});
    // Both lines of output may arrive in one message, so the least there can be is one output, the
    // exit message and the exit text.
    ASSERT_GE(exits.size(), 3u);
    // The exit text is itself an output message and comes last, so the exit message is the one
    // before it.
    EXPECT_EQ(exits[exits.size() - 2], "1030");
}

TEST(DebugRun, ChunkThatCannotBeLoadedIsReportedAndTheRunStillEnds)
{
    DebugSession s;
    s.Add("main.lua", "local x = 1\n");
    // The steps of a start are made one by one, so that the built file can be overwritten between
    // the build and the loading.
    ASSERT_TRUE(s.build.project.BuildProject());
    // ESC followed by Lua is the signature of a precompiled chunk, so the file is taken as binary
    // code and then fails on what follows.
    ASSERT_TRUE(FileSystem::WriteFile(s.build.project.GetDebugPath(), "\x1bLua garbage"));
    // A failed load does not make the preparation fail. The error is already in the log before any
    // worker exists, and the worker is still started so that the run ends in the usual way with
    // its exit messages.
    ASSERT_TRUE(s.debugger.PrepareRun());
    ASSERT_EQ(s.frame.log.size(), 2u);
    EXPECT_EQ(s.frame.log[0].rfind("1025 " + s.build.project.GetDebugPath(), 0), 0u) << s.frame.log[0];
    EXPECT_EQ(s.frame.log[1], "1025 \n");
    ASSERT_TRUE(s.debugger.StartWorker());
    EXPECT_FALSE(s.WaitStop());
    EXPECT_NE(s.frame.output.find("stack traceback:\n"), std::string::npos);
    EXPECT_EQ(s.frame.log.back(), kExited);
    EXPECT_NE(s.debugger.GetEngine().GetRunStatus(), 0);
}

TEST(DebugRun, BreakpointsOffCodeAreMovedWithAMessage)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\n\na = 2\n");
    s.Break("main.lua", 2);
    ASSERT_TRUE(s.Go());
    // The message has been shown by the time Go returns, before the program reaches its first
    // stop.
    EXPECT_EQ(s.frame.messages, (Strings{DebugTexts::kBreakpointsMoved}));
    EXPECT_EQ(s.Entry("main.lua").GetBreakpoints(), (std::vector<int>{3}));
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:3");
    s.debugger.StopDebugging();
}

// A coroutine made through the standard plug-in carries the debugger's hook: breakpoints and
// Step Into reach into its body, Step Over a yield continues in the resumer, and Step Over a
// resume passes over the body.
TEST(DebugRun, CoroutinesAreSteppedIntoAndStopAtTheirBreakpoints)
{
    const char* const program = "loadlib(\"stdlib.dll\")\n"                            // 1
                                "local co = coroutine.create(function()\n"            // 2
                                "  local v = 1\n"                                     // 3
                                "  coroutine.yield(v)\n"                              // 4
                                "  return v\n"                                        // 5
                                "end)\n"                                              // 6
                                "coroutine.resume(co)\n"                              // 7
                                "local after = 1\n"                                   // 8
                                "coroutine.resume(co)\n"                              // 9
                                "after = coroutine.wrap(function() return 2 end)()\n"   // 10
                                "after = 3\n";                                        // 11
    struct Case {
        std::vector<int> breakpoints;
        const char* commands;
        Strings stops;
    } cases[] = {
        {{7}, "snnns", {"main.lua:7", "main.lua:3", "main.lua:4", "main.lua:8", "main.lua:9", "main.lua:5"}},
        {{7}, "n", {"main.lua:7", "main.lua:8"}},
        {{5}, "", {"main.lua:5"}},
        {{10}, "s", {"main.lua:10", "main.lua:10"}},
        // The second resume finishes the suspended body: stepped over, not stopped in.
        {{9}, "n", {"main.lua:9", "main.lua:10"}},
        {{9}, "o", {"main.lua:9"}},
        // Leaving the body's last line, by step over or step out, stops in the resumer.
        {{5}, "n", {"main.lua:5", "main.lua:10"}},
        {{5}, "o", {"main.lua:5", "main.lua:10"}},
    };
    for (const Case& c : cases) {
        DebugSession s;
        s.Add("main.lua", program);
        for (int line : c.breakpoints)
            s.Break("main.lua", line);
        EXPECT_EQ(Stops(s, c.commands), c.stops) << c.commands;
    }
}

// With no breakpoint anywhere the hook only counts instructions. A coroutine made meanwhile,
// and the main thread below a stop in a coroutine, must still see what comes later: a
// breakpoint set in the body, a step over its yield.
TEST(DebugRun, CoroutinesMadeWithoutBreakpointsSeeLaterOnes)
{
    const char* const program = "loadlib(\"stdlib.dll\")\n"                          // 1
                                "function release() spinning = false end\n"         // 2
                                "local co = coroutine.create(function()\n"          // 3
                                "  local v = 1\n"                                   // 4
                                "  coroutine.yield(v)\n"                            // 5
                                "  return v\n"                                      // 6
                                "end)\n"                                            // 7
                                "spinning = true\n"                                 // 8
                                "while spinning do end\n"                           // 9
                                "coroutine.resume(co)\n"                            // 10
                                "local after = 1\n";                                // 11
    // Break until the program is in its spinning loop (it may be slower to get there).
    auto breakAt = [](DebugSession& session, const std::string& where) {
        // Each break may land on an earlier line, so the program is let go and broken into again,
        // at most 100 times. The loop is also left when the run has ended, and the check after it
        // then fails.
        for (int tries = 0; tries < 100; ++tries) {
            // After a resume the frame has to be back in run mode before the next break is
            // requested.
            while (session.frame.uiMode != UIMODE_RUN)
                session.carrier.WaitMessage(1), session.carrier.PumpMessage();
            session.debugger.BreakExecution();
            if (!session.WaitStop() || session.Stop() == where)
                break;
            session.debugger.Resume();
        }
        EXPECT_EQ(session.Stop(), where);
    };
    DebugSession s;
    s.Add("main.lua", program);
    ASSERT_TRUE(s.Go());
    breakAt(s, "main.lua:9");
    s.debugger.EvaluateWatch("release()");
    s.Break("main.lua", 5);
    s.debugger.Resume();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:5");
    s.debugger.StepOver();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:11");
    s.debugger.StopDebugging();

    // Break inside a coroutine while the main thread counts: the step over the yield lands in it.
    DebugSession t;
    t.Add("main.lua", "loadlib(\"stdlib.dll\")\n"                       // 1
                      "function release() spinning = false end\n"      // 2
                      "local co = coroutine.create(function()\n"       // 3
                      "  while spinning do end\n"                      // 4
                      "  coroutine.yield()\n"                          // 5
                      "end)\n"                                         // 6
                      "spinning = true\n"                              // 7
                      "coroutine.resume(co)\n"                         // 8
                      "local after = 1\n");                            // 9
    ASSERT_TRUE(t.Go());
    breakAt(t, "main.lua:4");
    t.debugger.EvaluateWatch("release()");
    // With the loop released, the first step goes from 4 to 5. The second passes the yield and
    // must stop in the main thread, which no stop or step has touched before.
    for (const char* expected : {"main.lua:5", "main.lua:9"}) {
        t.debugger.StepOver();
        ASSERT_TRUE(t.WaitStop());
        EXPECT_EQ(t.Stop(), expected);
    }
    t.debugger.StopDebugging();
}

TEST(DebugRun, ThousandStartStopCyclesAtRandomMoments)
{
    DebugSession s;
    s.Add("main.lua", "local n = 0\n"
                      "while true do\n"
                      "  n = n + 1\n"
                      "  if n == 500 then _ALERT(\"k\") n = 0 end\n"
                      "end\n");
    // Built once for all cycles; each cycle only prepares and starts a run of the same file.
    ASSERT_TRUE(s.build.project.BuildProject());
    const size_t threadsBefore = ThreadCount();
    // The fixed seed gives the same sequence of moments in every run of the test, though the
    // timing of the threads still varies.
    std::mt19937 random(20261218);
    bool stopInHandler = false;
    s.frame.onMessage = [&](unsigned int msg) {
        if (stopInHandler && msg == WM_DEBUG_OUTPUT) {
            // Cleared before the stop, so that output arriving meanwhile does not ask for it a
            // second time. It also ends the waiting loop of the default case.
            stopInHandler = false;
            s.debugger.StopDebugging();
        }
    };
    for (int cycle = 0; cycle < 1000; ++cycle) {
        // Values 1 and 2 share a case, so stopping after a few messages comes up about twice as
        // often as each other moment.
        int moment = static_cast<int>(random() % 5);
        if (moment == 3)
            s.Break("main.lua", 4);
        ASSERT_TRUE(s.debugger.PrepareRun()) << cycle;
        ASSERT_TRUE(s.debugger.StartWorker()) << cycle;
        switch (moment) {
        case 0:   // before the worker has been served once
            break;
        case 1:   // after a few of its messages
        case 2:
            // Between 0 and 19 rounds, each of which serves a message only if one arrives in time,
            // so the stop falls at a different point of the start or the loop.
            for (unsigned k = random() % 20; k > 0; --k)
                if (s.carrier.WaitMessage(5))
                    s.carrier.PumpMessage();
            break;
        case 3:   // paused at a breakpoint
            EXPECT_TRUE(s.WaitStop()) << cycle;
            // The session is shared by all cycles; a breakpoint left here would also pause the
            // later ones.
            s.Entry("main.lua").ClearBreakpoints();
            break;
        default:   // from inside the handler of its output
            stopInHandler = true;
            // The program writes once in every 500 rounds of its loop, so the message is sure to
            // come. The check for an active run keeps the loop from waiting on a run that is
            // already over.
            while (stopInHandler && s.debugger.IsRunActive())
                if (s.carrier.WaitMessage(5))
                    s.carrier.PumpMessage();
            break;
        }
        // In the default case the handler has already stopped the run, so this also covers
        // stopping twice. The waiting call after it makes sure that the worker is gone before the
        // state is checked and the next cycle starts.
        s.debugger.StopDebugging();
        s.debugger.StopDebuggingAndWait();
        ASSERT_FALSE(s.debugger.IsRunActive()) << cycle;
        ASSERT_FALSE(s.debugger.GetEngine().IsOpen()) << cycle;
        ASSERT_EQ(s.frame.log.back(), kExited) << cycle;
        // Without this, the exit text of an earlier cycle could pass for the one of the next, and
        // the log would grow over a thousand runs.
        s.frame.log.clear();
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);   // every worker was joined
}

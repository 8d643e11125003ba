// Run mode traces lines only in functions that can reach a breakpoint: every way into and back
// out of such a function must still stop exactly where the full hook would, and Break, a new
// breakpoint and the program's output behave the same in functions that are not traced.
#include <gtest/gtest.h>

#include <chrono>

#include "DebugSession.h"
#include "debugger/CallFrameProbe.h"

using Strings = std::vector<std::string>;

namespace {

const char* const kPaths = "loadlib(\"stdlib.dll\")\n"                         // 1
                           "local function quiet(n)\n"                         // 2
                           "  local s = 0\n"                                   // 3
                           "  for i = 1, n do s = s + i end\n"                 // 4
                           "  return s\n"                                      // 5
                           "end\n"                                             // 6
                           "local function marked(n)\n"                        // 7
                           "  local v = quiet(n)\n"                            // 8
                           "  return v\n"                                      // 9
                           "end\n"                                             // 10
                           "local function tail(n)\n"                          // 11
                           "  return marked(n)\n"                              // 12
                           "end\n"                                             // 13
                           "quiet(10)\n"                                       // 14
                           "local a = marked(1)\n"                             // 15
                           "local b = pcall(marked, 2)\n"                      // 16
                           "local c = tail(3)\n"                               // 17
                           "table.foreach({1}, function() marked(4) end)\n"    // 18
                           "local co = coroutine.wrap(function() marked(5) end)\n"   // 19
                           "co()\n"                                            // 20
                           "local d = quiet(5) + marked(6)\n"                  // 21
                           "local e = loadstring(\"return ...\")\n"            // 22
                           "d = quiet(1)\n"                                    // 23
                           // New closures at addresses the collector may reuse.
                           "for k = 1, 4 do\n"                                 // 24
                           "  local f = function() return quiet(k) end\n"      // 25
                           "  if math.mod(k, 2) == 0 then f = function() return marked(k) end end\n"   // 26
                           "  f()\n"                                           // 27
                           "  collectgarbage()\n"                              // 28
                           "end\n";                                            // 29

void AddProgram(DebugSession& s)
{
    s.Add("main.lua", kPaths);
    s.Add("other.lua", "local function never()\n" + std::string(30, '\n') + "  local x = 1\nend\n");
}

// Every line event of the program in file chunks, in order: a breakpoint on line 1, then Step
// Into at every stop (the full hook sees each one).
Strings EveryLineEvent()
{
    DebugSession s;
    AddProgram(s);
    s.Break("main.lua", 1);
    Strings events;
    EXPECT_TRUE(s.Go());
    while (s.WaitStop() && events.size() < 2000) {
        events.push_back(s.Stop());
        s.debugger.StepInto();
    }
    return events;
}

// Runs the program with `breakpoints` in main.lua (and, with `elsewhereToo`, one in a function
// of other.lua that is never called) and returns every stop, going on after each.
Strings StopsOf(const std::vector<int>& breakpoints, bool elsewhereToo)
{
    DebugSession s;
    AddProgram(s);
    for (int line : breakpoints)
        s.Break("main.lua", line);
    if (elsewhereToo)
        s.Break("other.lua", 32);
    Strings stops;
    EXPECT_TRUE(s.Go());
    while (s.WaitStop() && stops.size() < 2000) {
        stops.push_back(s.Stop());
        s.debugger.Resume();
    }
    return stops;
}

} // namespace

// Back from an untraced callee into a traced caller (directly, under pcall, after a tail call,
// from a C function's callback, inside a coroutine, within an expression), first lines, lines
// inside untraced functions, the main chunk between calls: Run mode stops at exactly the line
// events on breakpoint lines that the full hook sees.
TEST(FunctionTracing, RunModeStopsAtEveryLineEventOfABreakpointLine)
{
    const Strings events = EveryLineEvent();
    ASSERT_GT(events.size(), 40u);
    const std::vector<std::vector<int>> cases = {{9}, {8}, {4}, {17, 23}, {12}, {18}, {3, 19}, {5, 9, 21}, {6, 10}, {25, 26}};
    for (const std::vector<int>& breakpoints : cases) {
        Strings expected;
        for (const std::string& event : events)
            for (int line : breakpoints)
                if (event == "main.lua:" + std::to_string(line))
                    expected.push_back(event);
        SCOPED_TRACE(expected.empty() ? "none" : expected.front());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(StopsOf(breakpoints, false), expected);
        EXPECT_EQ(StopsOf(breakpoints, true), expected);
    }
    // The untraced functions' calls and returns were decided before the hook, from the frame.
    EXPECT_TRUE(CallFrameProbe::IsTrusted());
}

TEST(FunctionTracing, BreakAndANewBreakpointReachAnUntracedLoop)
{
    const std::string program = "local function never()\n"   // 1
                                "  local x = 1\n"             // 2
                                "end\n"                       // 3
                                "local function spin()\n"     // 4
                                "  local n = 0\n"             // 5
                                "  while true do\n"           // 6
                                "    n = n + 1\n"             // 7
                                "  end\n"                     // 8
                                "end\n"                       // 9
                                "spin()\n";                   // 10
    DebugSession s;
    s.Add("main.lua", program);
    s.Break("main.lua", 2);   // so functions are told apart, and spin is not traced
    ASSERT_TRUE(s.Go());
    while (s.frame.uiMode != UIMODE_RUN)
        s.carrier.WaitMessage(1), s.carrier.PumpMessage();
    // Break lands at the next line event, which may come before the loop: then again.
    for (int tries = 0; tries < 100; ++tries) {
        while (s.frame.uiMode != UIMODE_RUN)
            s.carrier.WaitMessage(1), s.carrier.PumpMessage();
        s.debugger.BreakExecution();
        ASSERT_TRUE(s.WaitStop());
        if (s.Stop() == "main.lua:6" || s.Stop() == "main.lua:7")
            break;
        s.debugger.Resume();
    }
    EXPECT_TRUE(s.Stop() == "main.lua:6" || s.Stop() == "main.lua:7") << s.Stop();
    s.debugger.Resume();
    s.Break("main.lua", 7);
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:7");
    s.Entry("main.lua").RemoveBreakpoint(7);
    s.debugger.Resume();
    // Running untraced again: Stop still ends it.
    for (int i = 0; i < 20; ++i)
        s.carrier.WaitMessage(1), s.carrier.PumpMessage();
    s.debugger.StopDebugging();
    EXPECT_FALSE(s.debugger.IsRunActive());
    EXPECT_EQ(s.frame.uiMode, UIMODE_PROJECT);
}

TEST(FunctionTracing, OutputArrivesInOrderBeforeTheStopAndWhileTheProgramRuns)
{
    DebugSession s;
    s.Add("main.lua", "loadlib(\"stdlib.dll\")\n"                      // 1
                      "for i = 1, 3 do print(\"line\", i) end\n"       // 2
                      "io.write(\"no end\")\n"                         // 3
                      "local stop = 1\n"                               // 4
                      "print(\"after\")\n"                             // 5
                      "while true do end\n");                          // 6
    s.Break("main.lua", 4);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.frame.output, "line\t1\nline\t2\nline\t3\nno end");
    const Strings order = s.Messages({WM_DEBUG_OUTPUT, WM_DEBUG_SHOW_POSITION});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "1027 main.lua:4");
    s.debugger.Resume();
    // The program never ends: its last text still reaches the frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s.frame.output.find("after\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        if (s.carrier.WaitMessage(5))
            s.carrier.PumpMessage();
    EXPECT_EQ(s.frame.output, "line\t1\nline\t2\nline\t3\nno endafter\n");
    EXPECT_TRUE(s.debugger.IsRunActive());
    s.debugger.StopDebugging();
    EXPECT_EQ(s.frame.log.back(), std::string("1025 ") + "The program has exited...\n");
}

// A file's functions are known from its main function when that runs with the breakpoint in
// place, and from the whole chunk when the breakpoint comes after its main has run: a function
// of one file called from another stops either way.
TEST(FunctionTracing, AFunctionOfAnotherFileStopsWhetherItsBreakpointCameBeforeOrAfterItsMainRan)
{
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "set before the run" : "set while it runs");
        DebugSession s;
        s.Add("lib.lua", "function lib_step(n)\n  return n + 1\nend\n");
        s.Add("main.lua", "local n = 0\nwhile true do\n  n = lib_step(n)\nend\n");
        s.Add("other.lua", "local function never()\n  local x = 1\nend\n");
        s.Break("other.lua", 2);   // so functions are told apart
        if (before)
            s.Break("lib.lua", 2);
        ASSERT_TRUE(s.Go());
        if (!before) {
            while (s.frame.uiMode != UIMODE_RUN)
                s.carrier.WaitMessage(1), s.carrier.PumpMessage();
            for (int i = 0; i < 20; ++i)
                s.carrier.WaitMessage(1), s.carrier.PumpMessage();
            s.Break("lib.lua", 2);
        }
        ASSERT_TRUE(s.WaitStop());
        EXPECT_EQ(s.Stop(), "lib.lua:2");
        s.debugger.StopDebugging();
    }
}

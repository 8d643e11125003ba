// Programs written for the stock interpreter under the debugger: the debug library's hook lives
// beside the debugger's (the program's hook gets the events it asked for, breakpoints and Break
// still stop), and arg[0] is the program's path.
#include <gtest/gtest.h>

#include "DebugSession.h"
#include "support/RunChild.h"
#include "support/TestFiles.h"

namespace {

// Runs programs that use the debug library or arg in a debug session, and where the stock
// interpreter can run the same text, takes its output as the expected one. Example and ReplaceAll
// make the two comparable: one adds the loadlib call without moving any line, the other swaps the
// stock file's path for the session's. RunToEnd serves programs that should not stop; the tests
// with a breakpoint or a Break wait and resume by themselves.
const std::string kExamples = "/usr/share/doc/lua50/examples/";

// The example with the standard plug-in loaded on its first line, so its lines keep their numbers.
std::string Example(const char* name)
{
    return "loadlib('stdlib.dll') " + ReadText(kExamples + name);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end. The searched text must not be empty, as that would
    // match everywhere.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string RunToEnd(DebugSession& s)
{
    EXPECT_TRUE(s.Go());
    // The output is complete only once the run has ended, so it is read after this wait.
    s.WaitEnd();
    return s.frame.output;
}

} // namespace

TEST(ProgramHook, TraceExamplesPrintWhatTheStockInterpreterPrints)
{
    // trace-globals traces every assignment through a metatable and debug.getinfo.
    const std::string extra = "\nx = 1\nx = 'two'\n";
    DebugSession s;
    const std::string path = s.Add("main.lua", Example("trace-globals.lua") + extra);
    const std::string stockPath = s.build.dir + "/stock.lua";
    // The stock copy gets no loadlib call, as that interpreter has its libraries already.
    WriteText(stockPath, ReadText(kExamples + std::string("trace-globals.lua")) + extra);
    ChildResult stock = RunChild({"lua50", stockPath});
    ASSERT_EQ(stock.status, 0) << stock.err;
    // The trace names the file of each assignment, so the stock path is replaced before comparing.
    EXPECT_EQ(RunToEnd(s), ReplaceAll(stock.out, stockPath, path) + "The program has exited...\n");

    // trace-calls sets a call and return hook at its end: the return of sethook and the end
    // of the main chunk are traced, as under lua50.
    DebugSession t;
    const std::string calls = t.Add("main.lua", Example("trace-calls.lua"));
    const std::string out = RunToEnd(t);
    EXPECT_NE(out.find("0 >>> " + calls + ":31 return sethook [C] \n"), std::string::npos) << out;
    EXPECT_NE(out.find("end " + calls + "\n"), std::string::npos) << out;
    // An error inside the program's hook would leave such a message in the output.
    EXPECT_EQ(out.find("attempt to"), std::string::npos) << out;
}

TEST(ProgramHook, TheProgramsLineHookAndTheBreakpointsBothWork)
{
    const std::string program = "local lines = {}\n"                                            // 1
                                "debug.sethook(function(e, l) table.insert(lines, l) end, 'l')\n"   // 2
                                "local a = 1\n"                                                  // 3
                                "for i = 1, 2 do\n"                                              // 4
                                "  a = a + i\n"                                                  // 5
                                "end\n"                                                          // 6
                                "debug.sethook()\n"                                              // 7
                                "print(table.concat(lines, ' '), debug.gethook())\n";            // 8
    DebugSession s;
    s.Add("main.lua", "loadlib('stdlib.dll') " + program);
    s.Break("main.lua", 5);
    const std::string stockPath = s.build.dir + "/stock.lua";
    WriteText(stockPath, program);
    ChildResult stock = RunChild({"lua50", stockPath});
    ASSERT_EQ(stock.status, 0) << stock.err;
    std::vector<std::string> stops;
    ASSERT_TRUE(s.Go());
    // WaitStop returns false when the program ends, which ends the loop.
    while (s.WaitStop()) {
        stops.push_back(s.Stop());
        s.debugger.Resume();
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"main.lua:5", "main.lua:5"}));
    EXPECT_EQ(s.frame.output, stock.out + "The program has exited...\n");
}

TEST(ProgramHook, BreakStopsALoopUnderTheProgramsCountHook)
{
    DebugSession s;
    // The empty mask with a count of 100 asks for an event every 100 instructions and for no call,
    // return or line events.
    s.Add("main.lua", "loadlib('stdlib.dll')\n"
                      "local counts = 0\n"
                      "debug.sethook(function() counts = counts + 1 end, '', 100)\n"
                      "while true do\n"
                      "  counts = counts + 0\n"
                      "end\n");
    ASSERT_TRUE(s.Go());
    for (int tries = 0; tries < 100; ++tries) {
        // Messages are pumped until the session shows the program as running, so that each Break
        // meets a running program.
        while (s.frame.uiMode != UIMODE_RUN)
            s.carrier.WaitMessage(1), s.carrier.PumpMessage();
        s.debugger.BreakExecution();
        ASSERT_TRUE(s.WaitStop());
        if (s.Stop() == "main.lua:4" || s.Stop() == "main.lua:5")
            break;
        s.debugger.Resume();
    }
    EXPECT_TRUE(s.Stop() == "main.lua:4" || s.Stop() == "main.lua:5") << s.Stop();
    EXPECT_EQ(s.debugger.EvaluateWatch("counts > 0"), "boolean : ");
    // Lua 5.0 has no select, so the first part is nil and the answer comes from debug.gethook: 2
    // means the program's hook is still set after the Break.
    EXPECT_EQ(s.debugger.EvaluateWatch("select and 1 or (debug.gethook() and 2)"), "number : 2.000000");
    // The loop has no end of its own, so the run has to be stopped from here.
    s.debugger.StopDebugging();
    EXPECT_FALSE(s.debugger.IsRunActive());
}

TEST(ProgramHook, ArgZeroIsTheProgramsPath)
{
    DebugSession s;
    s.Add("main.lua", Example("echo.lua"));
    // Built first, so that the chunk is on disk for the stand-alone run below.
    ASSERT_TRUE(s.build.project.BuildProject());
    EXPECT_EQ(RunToEnd(s), "0\t" + s.build.project.GetDebugPath() + "\nThe program has exited...\n");
    // The same chunk run outside the debugger must see the same arg[0]; only the exit line is
    // missing.
    ChildResult executed = RunChild({Path::ModuleDir() + "/lua", s.build.project.GetDebugPath()});
    EXPECT_EQ(executed.out, "0\t" + s.build.project.GetDebugPath() + "\n");
}

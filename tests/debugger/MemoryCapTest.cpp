// The cap on the debugged program's Lua memory: a program that allocates without bound ends
// with "not enough memory" wherever it allocates (a loop, one long C call, a coroutine, a
// pcall, with the collector put off), one that only makes garbage runs to its end, and a watch
// past the cap fails while the program goes on.
#include <gtest/gtest.h>

#include "DebugSession.h"

namespace {

const char* const kExited = "The program has exited...\n";
constexpr long kCapMB = 64;

struct AllocationCase {
    const char* name;
    const char* code;
    const char* output;   // before the exit line
    int status;
};

// Each ends the run if it runs past the cap; none ever stops by itself.
#define GROW_TABLE "local t = {} local n = 0 while true do n = n + 1 t[n] = string.rep('x', 1e6) .. n end"

const AllocationCase kCases[] = {
    {"a table of distinct strings", GROW_TABLE, "not enough memory\n", 1},
    {"a string that doubles", "local s = 'x' while true do s = s .. s end", "not enough memory\n", 1},
    {"one long C call", "local s = string.rep(string.rep('x', 1e6), 1000)\nprint('built')",
     "not enough memory\n", 1},
    {"with the collector put off", "collectgarbage(2^30)\n" GROW_TABLE, "not enough memory\n", 1},
    {"inside pcall, which does not catch it", "print(pcall(function() " GROW_TABLE " end))",
     "not enough memory\n", 1},
    {"inside a coroutine", "coroutine.resume(coroutine.create(function() " GROW_TABLE " end))",
     "not enough memory\n", 1},
    // Four times the cap allocated, never more than a little of it alive at once.
    {"garbage only", "for i = 1, 4 * 64 do local s = string.rep('x', 1e6) .. i end\nprint('done')", "done\n", 0},
    {"garbage only, the collector put off",
     "collectgarbage(2^30)\nfor i = 1, 4 * 64 do local s = string.rep('x', 1e6) .. i end\nprint('done')", "done\n", 0},
};

} // namespace

TEST(MemoryCap, AProgramPastTheCapEndsWithNotEnoughMemory)
{
    for (const AllocationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DebugSession s;
        s.debugger.SetMemoryLimitMB(kCapMB);
        s.Add("main.lua", std::string("loadlib('stdlib.dll')\n") + c.code + "\n");
        ASSERT_TRUE(s.Go());
        s.WaitEnd();
        EXPECT_EQ(s.frame.output, std::string(c.output) + kExited);
        EXPECT_EQ(s.debugger.GetExitStatus(), c.status);
    }
}

TEST(MemoryCap, AWatchPastTheCapFailsAndTheProgramGoesOn)
{
    DebugSession s;
    s.debugger.SetMemoryLimitMB(kCapMB);
    s.Add("main.lua", "loadlib('stdlib.dll')\nlocal n = 1\nprint(n)\n");
    s.Break("main.lua", 3);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    const std::string result = s.debugger.EvaluateWatch("string.rep(string.rep('x', 1e6), 4 * 64) .. 'y'");
    EXPECT_NE(result.find("not enough memory"), std::string::npos) << result;
    EXPECT_EQ(s.debugger.EvaluateWatch("n + 1"), "number : 2.000000");
    s.debugger.Resume();
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("1\n") + kExited);
    EXPECT_EQ(s.debugger.GetExitStatus(), 0);
}

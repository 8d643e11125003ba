// os.exit in a debug run: it ends the program, never the process that debugs it, from any depth
// (inside pcall, inside a coroutine), and its status is the run's. A watch cannot end the run.
#include <climits>

#include <gtest/gtest.h>

#include "DebugSession.h"

namespace {

struct ExitCase {
    const char* name;
    const char* code;
    int status;
};

} // namespace

TEST(ProgramExit, EndsTheRunWithItsStatusFromAnyDepth)
{
    const ExitCase cases[] = {
        {"top level", "print('before')\nos.exit(3)\nprint('after')\n", 3},
        {"no status", "print('before')\nos.exit()\nprint('after')\n", 0},
        {"a status beyond int", "print('before')\nos.exit(1e300)\nprint('after')\n", INT_MAX},
        {"inside pcall", "print('before')\nlocal ok = pcall(os.exit, 4)\nprint('after', ok)\n", 4},
        {"inside a coroutine",
         "print('before')\nlocal co = coroutine.create(function() os.exit(5) end)\n"
         "print('after', coroutine.resume(co))\n",
         5},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        DebugSession s;
        s.Add("main.lua", std::string("loadlib('stdlib.dll')\n") + c.code);
        ASSERT_TRUE(s.Go());
        s.WaitEnd();
        EXPECT_EQ(s.frame.output, "before\nThe program has exited...\n");
        EXPECT_EQ(s.debugger.GetExitStatus(), c.status);
        EXPECT_EQ(s.frame.uiMode, UIMODE_PROJECT);
    }
}

TEST(ProgramExit, TheNextRunStartsAfreshAndAnErrorIsStatusOne)
{
    DebugSession s;
    const std::string main = s.Add("main.lua", "loadlib('stdlib.dll')\nif flag then error('second') end\nflag = 1\nos.exit(7)\n");
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    EXPECT_EQ(s.debugger.GetExitStatus(), 7);
    // A new state: the global set before os.exit is gone, so the second run also exits.
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    EXPECT_EQ(s.debugger.GetExitStatus(), 7);

    s.Add("main.lua", "local t = nil\nt.x = 1\n");
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    EXPECT_EQ(s.debugger.GetExitStatus(), 1);
    EXPECT_NE(s.frame.output.find(main + ":2: attempt to index local `t'"), std::string::npos) << s.frame.output;
}

// A watch runs on the user-interface thread while the program waits: os.exit there is an error
// shown as the watch's value, and the program goes on.
TEST(ProgramExit, AWatchCannotEndTheProgram)
{
    DebugSession s;
    s.Add("main.lua", "loadlib('stdlib.dll')\nlocal n = 1\nprint(n)\n");
    s.Break("main.lua", 3);
    s.session.AddWatch("os.exit(2)");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    ASSERT_EQ(s.frame.watchResults.size(), 1u);
    EXPECT_NE(s.frame.watchResults[0].find("os.exit can end the program only from the program's own code"),
              std::string::npos)
        << s.frame.watchResults[0];
    s.debugger.Resume();
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, "1\nThe program has exited...\n");
    EXPECT_EQ(s.debugger.GetExitStatus(), 0);
}

// The debugger's breakpoint listener is one of the project's several: attaching keeps the
// others, and a controller that goes or attaches elsewhere leaves nothing behind that the
// project would call (the sanitizer build reports a call into a destroyed controller).
#include <gtest/gtest.h>

#include "DebugSession.h"

TEST(DebuggerListeners, AttachingKeepsTheOtherListenersAndTheDebuggerHearsToo)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\nlocal b = 2\n");
    int markers = 0;
    s.build.project.AddBreakpointListener([&] { ++markers; });
    ASSERT_TRUE(s.debugger.Attach(&s.build.project, &s.session, &s.carrier));   // again
    s.Break("main.lua", 2);
    EXPECT_EQ(markers, 1);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:2");
    s.WaitEnd();
}

TEST(DebuggerListeners, AGoneOrMovedDebuggerLeavesNoListener)
{
    BuildTestProject first;
    BuildTestProject second("Other");
    first.AddSource("main.lua", "x = 1\n");
    int markers = 0;
    first.project.AddBreakpointListener([&] { ++markers; });
    {
        CDebugger moved;
        ASSERT_TRUE(moved.Attach(&first.project, nullptr, nullptr));
        ASSERT_TRUE(moved.Attach(&second.project, nullptr, nullptr));
        CDebugger gone;
        ASSERT_TRUE(gone.Attach(&first.project, nullptr, nullptr));
    }
    first.project.GetFiles().front()->AddBreakpoint(1);
    EXPECT_EQ(markers, 1);
}

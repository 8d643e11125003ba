// How a debug run's program ends in the IDE: os.exit ends the program, not the IDE, and a
// program that runs out of memory says so in the Debug tab.
#include <sys/resource.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"

namespace {

const char* const kExited = "The program has exited...\n";

std::string DebugTab(CMainFrame& frame)
{
    return frame.GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
}

// Go, then the Debug tab once the run has ended and its text is shown.
std::string RunToEnd(CIdeSession& ide)
{
    CMainFrame& frame = *ide.Frame();
    frame.RunCommand(ID_BUILD_GO);
    const bool ended = WaitUntil([&] {
        const std::string text = DebugTab(frame);
        return frame.GetMode() == UIMODE_PROJECT && text.find(kExited) != std::string::npos;
    }, 20000);
    EXPECT_TRUE(ended) << DebugTab(frame);
    return DebugTab(frame);
}

// The process's mapped size, from /proc.
rlim_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmSize:") {
            rlim_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}

} // namespace

TEST(ProgramEndInIde, OsExitEndsTheProgramAndTheIdeGoesOn)
{
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    ASSERT_TRUE(ide.NewProject());
    ide.AddFile("main.lua", "loadlib(\"stdlib.dll\")\nprint(\"before\")\nlocal ok = pcall(os.exit, 3)\nprint(\"after\", ok)\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(RunToEnd(ide), std::string("before\n") + kExited);
        EXPECT_EQ(ide.Frame()->GetDebugger().GetExitStatus(), 3);
        EXPECT_TRUE(ide.Frame()->IsShown());
        EXPECT_TRUE(ide.Boxes().Texts().empty());
    }
    SaveScreenshot("program-exit");
}

TEST(ProgramEndInIde, RunningOutOfMemoryIsShownInTheDebugTab)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    CIdeSession ide;
    ASSERT_NE(ide.Frame(), nullptr);
    ASSERT_TRUE(ide.NewProject());
    ide.AddFile("main.lua", "local s = \"x\"\nwhile true do s = s .. s end\n");
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
    // Room for the window and the build, but not for a string that doubles for ever.
    rlimit limited = previous;
    limited.rlim_cur = MappedBytes() + (rlim_t(1) << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const std::string text = RunToEnd(ide);
    setrlimit(RLIMIT_AS, &previous);
    EXPECT_EQ(text, std::string("not enough memory\n") + kExited);
    SaveScreenshot("out-of-memory");
    EXPECT_EQ(ide.Frame()->GetDebugger().GetExitStatus(), 1);
}

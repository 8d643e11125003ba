// Conditions, hit counts, log messages and disabled breakpoints live in a side file beside the
// project file, whose bytes they never change; a build that reads only the project file keeps
// its breakpoints and loses none of the options.
#include <gtest/gtest.h>

#include "BuildTestProject.h"
#include "platform/FileSystem.h"
#include "project/CBreakpointSideFile.h"

namespace {

std::string Read(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(FileSystem::ReadFile(path, bytes)) << path;
    return bytes;
}

BreakpointOptions Rich()
{
    BreakpointOptions options;
    options.condition = "x == \"a\\\\b\"\n or y";
    EXPECT_TRUE(options.SetHitText("%3"));
    options.log = "x={x}\r\nend";
    return options;
}

} // namespace

TEST(BreakpointSideFile, TheProjectFileIsByteIdenticalAfterAddingAndRemovingOptions)
{
    BuildTestProject p;
    p.AddSource("sub dir/main.lua", "local x = 1\nlocal y = 2\nreturn x + y\n");
    CProjectFile& entry = p.Entry(0);
    entry.AddBreakpoint(1);
    entry.AddBreakpoint(3);
    ASSERT_TRUE(p.project.SaveProject());
    const std::string lpr = Read(p.project.GetProjectPath());
    const std::string side = CBreakpointSideFile::PathFor(p.project.GetProjectPath());
    EXPECT_FALSE(FileSystem::Exists(side));

    entry.SetBreakpointOptions(1, Rich());
    BreakpointOptions disabled;
    disabled.enabled = false;
    entry.SetBreakpointOptions(2, disabled);
    EXPECT_TRUE(p.project.IsModified());
    ASSERT_TRUE(p.project.SaveProject());
    // The disabled breakpoint is not in the project file: a build that reads only it never stops there.
    EXPECT_EQ(entry.GetBreakpoints(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Read(p.project.GetProjectPath()), lpr);
    EXPECT_EQ(Read(side), "corvel-breakpoints 1\n"
                          "at 1 ./sub dir/main.lua\n"
                          "if x == \"a\\\\\\\\b\"\\n or y\n"
                          "hits %3\n"
                          "log x={x}\\r\\nend\n"
                          "at 2 ./sub dir/main.lua\n"
                          "disabled\n");

    // Read back with the project: the same options, the same breakpoints.
    CProject reopened(p.ui);
    ASSERT_TRUE(reopened.OpenProjectFile(p.project.GetProjectPath()));
    const CProjectFile& again = *reopened.GetFiles().at(0);
    ASSERT_NE(again.FindBreakpointOptions(1), nullptr);
    EXPECT_EQ(*again.FindBreakpointOptions(1), Rich());
    ASSERT_NE(again.FindBreakpointOptions(2), nullptr);
    EXPECT_FALSE(again.FindBreakpointOptions(2)->enabled);
    EXPECT_EQ(again.GetBreakpoints(), (std::vector<int>{1, 3}));

    // Options removed again: the side file goes, the project file is the same bytes.
    entry.SetBreakpointOptions(1, BreakpointOptions{});
    entry.RemoveBreakpoint(2);
    ASSERT_TRUE(p.project.SaveProject());
    EXPECT_EQ(Read(p.project.GetProjectPath()), lpr);
    EXPECT_FALSE(FileSystem::Exists(side));
}

// An older build saved the project file without knowing of the side file: a breakpoint it
// removed loses its options, the ones it kept keep theirs, disabled ones stay disabled, and a
// record that names no file of the project or is not understood is skipped.
TEST(BreakpointSideFile, RecordsFollowWhatTheProjectFileHoldsNow)
{
    BuildTestProject p;
    p.AddSource("main.lua", "a()\nb()\nc()\nd()\n");
    CProjectFile& entry = p.Entry(0);
    entry.AddBreakpoint(2);
    ASSERT_TRUE(p.project.SaveProject());
    ASSERT_TRUE(FileSystem::WriteFile(CBreakpointSideFile::PathFor(p.project.GetProjectPath()),
                                      "corvel-breakpoints 1\n"
                                      "at 1 main.lua\nif gone\n"
                                      "at 2 main.lua\nif kept\nhits >5\nfuture key\n"
                                      "at 3 main.lua\nlog off\ndisabled\n"
                                      "at 4 other.lua\nif elsewhere\n"
                                      "at x main.lua\nif bad line\n"));
    CProject reopened(p.ui);
    ASSERT_TRUE(reopened.OpenProjectFile(p.project.GetProjectPath()));
    const CProjectFile& again = *reopened.GetFiles().at(0);
    EXPECT_EQ(again.FindBreakpointOptions(1), nullptr);
    ASSERT_NE(again.FindBreakpointOptions(2), nullptr);
    EXPECT_EQ(again.FindBreakpointOptions(2)->condition, "kept");
    EXPECT_EQ(again.FindBreakpointOptions(2)->GetHitText(), ">=6");
    ASSERT_NE(again.FindBreakpointOptions(3), nullptr);
    EXPECT_FALSE(again.FindBreakpointOptions(3)->enabled);
    EXPECT_EQ(again.GetOptionsByLine().size(), 2u);
    EXPECT_EQ(again.GetBreakpoints(), (std::vector<int>{2}));
}

TEST(BreakpointOptions, HitTextsAreReadAndWrittenInOneForm)
{
    struct Case {
        const char* text;
        const char* canonical;   // null: refused
    };
    for (const Case& c : {Case{"", ""}, Case{"5", "5"}, Case{" =5 ", "5"}, Case{"==5", "5"}, Case{">=2", ">=2"},
                          Case{">2", ">=3"}, Case{"%4", "%4"}, Case{"every 4", "%4"}, Case{"0", nullptr},
                          Case{"-1", nullptr}, Case{"5x", nullptr}, Case{"% ", nullptr}, Case{"<3", nullptr}}) {
        BreakpointOptions options;
        options.SetHitText("7");
        EXPECT_EQ(options.SetHitText(c.text), c.canonical != nullptr) << c.text;
        EXPECT_EQ(options.GetHitText(), c.canonical != nullptr ? c.canonical : "7") << c.text;
    }
    BreakpointOptions every;
    every.SetHitText("%3");
    EXPECT_FALSE(every.TakesPass(2));
    EXPECT_TRUE(every.TakesPass(6));
}

// A disabled breakpoint toggled on again comes back with its options; removing it drops them.
TEST(BreakpointOptions, EnablingKeepsTheOptionsAndRemovingDropsThem)
{
    BuildTestProject p;
    p.AddSource("main.lua", "a()\nb()\n");
    CProjectFile& entry = p.Entry(0);
    BreakpointOptions options;
    options.condition = "x";
    options.enabled = false;
    entry.SetBreakpointOptions(2, options);
    EXPECT_FALSE(entry.HasBreakpoint(2));
    EXPECT_TRUE(entry.HasAnyBreakpoint(2));
    entry.AddBreakpoint(2);
    ASSERT_NE(entry.FindBreakpointOptions(2), nullptr);
    EXPECT_TRUE(entry.FindBreakpointOptions(2)->enabled);
    EXPECT_EQ(entry.FindBreakpointOptions(2)->condition, "x");
    entry.RemoveBreakpoint(2);
    EXPECT_FALSE(entry.HasAnyBreakpoint(2));
    EXPECT_EQ(entry.FindBreakpointOptions(2), nullptr);
}

// The session every front end shares: a stop told once per pane, watches evaluated once per
// stop, output told with who wrote it, one rule for a breakpoint toggled during a run, and the
// end of a run told with its status.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "DebugSession.h"
#include "support/TempDir.h"

using Strings = std::vector<std::string>;

namespace {

long Count(const Strings& log, const std::string& entry)
{
    return std::count(log.begin(), log.end(), entry);
}

} // namespace

TEST(DebugSessionBatches, AStopIsToldOnceWithRowsLocalsAndWatchesEvaluatedOnce)
{
    DebugSession s;
    s.Add("main.lua", "local function f(a)\n  local b = a * 2\n  return b\nend\nf(5)\n");
    s.Break("main.lua", 3);
    s.session.AddWatch("b + 1");
    s.session.AddWatch("a");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.frame.positions, (Strings{"main.lua:3"}));
    ASSERT_EQ(s.frame.rows.size(), 2u);
    EXPECT_EQ(s.frame.selection, 0);
    EXPECT_EQ(s.frame.locals, (Strings{"a|number|5.000000", "b|number|10.000000"}));
    EXPECT_EQ(s.frame.watchResults, (Strings{"number : 11.000000", "number : 5.000000"}));
    // Two watches and one listing of locals ask for the level: nothing is evaluated twice.
    EXPECT_EQ(Count(s.frame.log, "1034"), 3);

    // Another row: its position, locals and the watches at its level, each told once.
    s.frame.log.clear();
    ASSERT_TRUE(s.session.SelectRow(1));
    EXPECT_EQ(s.frame.positions, (Strings{"main.lua:3", "main.lua:5"}));
    EXPECT_EQ(s.frame.selection, 1);
    EXPECT_EQ(s.frame.watchResults[1], "nil : ");
    EXPECT_EQ(Count(s.frame.log, "1034"), 3);
    EXPECT_FALSE(s.session.SelectRow(2));
    s.WaitEnd();
}

TEST(DebugSessionBatches, ModeFollowsTheRunAndTheEndIsToldWithItsStatus)
{
    DebugSession s;
    s.Add("main.lua", "local x = 1\nerror('boom')\n");
    s.Break("main.lua", 1);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.session.GetMode(), UIMODE_BREAK);
    EXPECT_TRUE(s.session.IsPaused());
    s.session.Resume();
    EXPECT_EQ(s.frame.uiMode, UIMODE_RUN);
    EXPECT_TRUE(s.frame.rows.empty() || s.session.GetRows().empty());
    s.WaitEnd();
    EXPECT_EQ(s.session.GetMode(), UIMODE_PROJECT);
    EXPECT_FALSE(s.session.CheckRunEnd() && s.session.CheckRunEnd());
    EXPECT_EQ(s.frame.endings, (std::vector<int>{1}));
    EXPECT_FALSE(s.session.IsRunStarted());
}

TEST(DebugSessionOutput, EachPieceIsToldWithWhoWroteIt)
{
    DebugSession s;
    s.Add("main.lua", "_ALERT('hello\\n')\nlocal boom = nil\nboom.x = 1\n");
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    // The program's line, the traceback's pieces, the exit line.
    ASSERT_GE(s.frame.kinds.size(), 3u);
    EXPECT_EQ(s.frame.kinds.front(), DebugOutputKind::Program);
    EXPECT_EQ(s.frame.kinds.back(), DebugOutputKind::Exit);
    EXPECT_TRUE(std::all_of(s.frame.kinds.begin() + 1, s.frame.kinds.end() - 1,
                            [](DebugOutputKind kind) { return kind == DebugOutputKind::Error; }));
    EXPECT_NE(s.frame.output.find("boom"), std::string::npos) << s.frame.output;
}

// A NUL byte is output like any other, through _ALERT, print and io.write, batched or not; an
// error value that is not a string is named, as an error.
TEST(DebugSessionOutput, EveryByteReachesTheViewAndAnErrorThatIsNotAStringIsNamed)
{
    using namespace std::string_literals;
    DebugSession s;
    const std::string main = s.Add("main.lua", "loadlib('stdlib.dll')\n"
                                               "_ALERT('a\\0b')\n"
                                               "print('c\\0', 'd')\n"
                                               "io.write('\\0e\\0', 'f\\n')\n"
                                               "error({})\n");
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    ASSERT_TRUE(s.session.CheckRunEnd());
    const std::string traceback = "(error object is not a string)\n"
                                  "stack traceback:\n"
                                  "   1-  [C]: in function `error'\n"
                                  "   2-  " + main + ":5: in main chunk\n";
    EXPECT_EQ(s.frame.output.rfind("a\0b\nc\0\td\n\0e\0f\n"s + traceback, 0), 0u) << s.frame.output;
    EXPECT_EQ(s.frame.output.substr(s.frame.output.size() - 27), "\nThe program has exited...\n");
    EXPECT_NE(std::find(s.frame.kinds.begin(), s.frame.kinds.end(), DebugOutputKind::Error), s.frame.kinds.end());
    EXPECT_EQ(s.frame.endings, (std::vector<int>{1}));
}

namespace {

// Puts the test process back where it was, whatever a failed check left.
class WorkingDirectoryGuard {
public:
    ~WorkingDirectoryGuard() { std::filesystem::current_path(m_strDirectory); }

private:
    const std::string m_strDirectory = std::filesystem::current_path().string();
};

} // namespace

// The program runs in this process: a plug-in's chdir moves the process, never the session.
TEST(DebugSessionDirectory, EachRunStartsWhereTheSessionWasMadeWhereverTheProgramWent)
{
    TempDir elsewhere;
    WorkingDirectoryGuard guard;
    DebugSession s;
    const std::string start = std::filesystem::current_path().string();
    EXPECT_EQ(s.session.GetStartDirectory(), start);
    s.Add("main.lua", "loadlib([[" CORVEL_BIN_DIR "/test-plugins/test_chdir.so]])\n"
                      "_ALERT(cwd())\n"
                      "chdir([[" + elsewhere.Path() + "]])\n"
                      "_ALERT(cwd())\n");
    const std::string both = start + "\n" + elsewhere.Path() + "\n";
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, both + "The program has exited...\n");
    // The program left the process elsewhere; paths typed now still resolve from the start.
    EXPECT_EQ(std::filesystem::current_path().string(), elsewhere.Path());
    EXPECT_EQ(s.session.MakeAbsolute("main.lua"), start + "/main.lua");
    EXPECT_EQ(s.session.MakeAbsolute("/a/./b"), "/a/b");

    // The next run starts where the first did (the first run's end was not checked yet).
    ASSERT_TRUE(s.Go());
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, both + "The program has exited...\n");
    // The end of a run puts the process back too.
    ASSERT_TRUE(s.session.CheckRunEnd());
    EXPECT_EQ(std::filesystem::current_path().string(), start);

    ASSERT_TRUE(s.session.Restart());
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, both + "The program has exited...\n");
}

TEST(DebugSessionBreakpoints, ADuringRunToggleMovesToCodeButClearsWhereABreakpointIs)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\n\n\nlocal b = 2\nlocal c = 3\n");
    CProjectFile& entry = s.Entry("main.lua");
    EXPECT_EQ(s.session.BreakpointToggleLine(entry, 2), 2);   // no run: the line stays
    s.Break("main.lua", 5);
    s.Break("main.lua", 1);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    const struct {
        int line;
        int expected;
    } cases[] = {{2, 4}, {3, 4}, {5, 5}, {1, 1}, {40, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(s.session.BreakpointToggleLine(entry, c.line), c.expected) << c.line;
    s.session.Stop();
    EXPECT_TRUE(s.session.CheckRunEnd());
}

// A watch taken while the program runs is evaluated at the next stop, also when it arrives
// while that stop is being listed (after the stop's watches were evaluated).
TEST(DebugSessionWatches, AWatchTakenDuringAStopsListingIsEvaluatedAtThatStop)
{
    DebugSession s;
    s.Add("main.lua", "local n = 41\nn = n + 1\n");
    s.Break("main.lua", 2);
    bool added = false;
    s.frame.onMessage = [&](unsigned int msg) {
        if (msg == WM_DEBUG_REFRESH_WATCHES && !added) {
            added = true;
            s.session.AddWatch("n");
        }
    };
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    ASSERT_TRUE(added);
    EXPECT_EQ(s.frame.watchResults, (Strings{"number : 41.000000"}));
    EXPECT_EQ(s.session.GetWatches()[0].result, "number : 41.000000");
    s.WaitEnd();
}

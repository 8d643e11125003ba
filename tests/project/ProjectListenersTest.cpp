// The project's two listener lists: breakpoint listeners and project listeners, several at
// once, removal by token (also from inside a notification), and which commands notify the
// project listeners: once per command that changed what a title bar or tree shows, never for
// one that changed nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "project/CListenerList.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeBuildLog.h"
#include "project/FakeProjectPrompts.h"
#include "support/TempDir.h"

TEST(CListenerListTest, EveryListenerIsCalledInOrderUntilRemoved)
{
    CListenerList list;
    std::vector<std::string> heard;
    const int a = list.Add([&] { heard.push_back("a"); });
    const int b = list.Add([&] { heard.push_back("b"); });
    const int c = list.Add([&] { heard.push_back("c"); });
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    list.Notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c"}));

    heard.clear();
    list.Remove(b);
    list.Remove(b);      // twice changes nothing
    list.Remove(9999);   // nor does a token never handed out
    list.Notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));

    list.Remove(a);
    list.Remove(c);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_NE(list.Add([] {}), c);   // tokens are not reused
}

// A window closing on a notification removes its listener and maybe another's: a listener
// removed mid-notification is not called afterwards, and one added is called next time.
TEST(CListenerListTest, ListenersMayChangeTheListWhileCalled)
{
    CListenerList list;
    std::vector<std::string> heard;
    int self = 0;
    int later = 0;
    self = list.Add([&] {
        heard.push_back("self");
        list.Remove(self);
        list.Remove(later);
        list.Add([&] { heard.push_back("added"); });
    });
    later = list.Add([&] { heard.push_back("later"); });
    list.Notify();
    EXPECT_EQ(heard, std::vector<std::string>{"self"});
    heard.clear();
    list.Notify();
    EXPECT_EQ(heard, std::vector<std::string>{"added"});
}

namespace {

class ProjectListenersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.newProject = CNewProjectAnswers{"Demo", dir.Path(), PROJECT_TYPE_EMPTY};
        ASSERT_TRUE(project.NewProject());
        project.AddFile(dir.Write("main.lua", "print(1)\n"));
        ASSERT_TRUE(project.SaveProject());
        project.AddProjectListener([this] { ++changes; });
    }

    // How often the project listener heard of `command`.
    int ChangesOf(const std::function<void()>& command)
    {
        changes = 0;
        command();
        return changes;
    }

    CProjectFile& Main() { return *project.GetFiles().front(); }

    TempDir dir;
    // No workspace: the project runs without a tree or editors to tell.
    FakeProjectPrompts ui;
    FakeBuildLog log;
    CProject project{ui, log};
    int changes = 0;
};

}   // namespace

TEST_F(ProjectListenersTest, EachCommandThatChangesTheProjectNotifiesOnce)
{
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const std::vector<Case> cases = {
        {"add a file", [&] { project.AddFile(dir.Write("util.lua", "")); }},
        {"save", [&] { project.SaveProject(); }},
        {"add two files", [&] {
             ui.addFiles = std::vector<std::string>{dir.Write("a.lua", ""), dir.Write("b.lua", "")};
             project.AddFiles();
         }},
        {"remove a file", [&] { project.RemoveFile(project.GetFiles().back().get()); }},
        {"apply settings", [&] {
             ui.settings = CProjectSettings{"obj", "bin", "demo", 1};
             project.EditSettings();
         }},
        {"save under another name", [&] {
             ui.savePath = dir / "Renamed.lpr";
             project.SaveProjectAs();
         }},
        {"a first breakpoint sets the modified flag", [&] { Main().AddBreakpoint(3); }},
        {"close, saving on the prompt", [&] {
             ui.yesNoAnswers = {true};
             project.CloseProject();
         }},
        {"open", [&] {
             ui.openPath = dir / "Renamed.lpr";
             project.OpenProject();
         }},
        {"set the modified flag", [&] { project.SetModified(); }},
        {"new project with its starting file", [&] {
             dir.Write("Hello/.keep", "");
             ui.newProject = CNewProjectAnswers{"Hello", dir / "Hello", PROJECT_TYPE_HELLO_WORLD};
             project.NewProject();
         }},
        {"close", [&] { project.CloseProject(); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangesOf(c.command), 1) << c.what;
    EXPECT_EQ(project.GetProjectPath(), "");
    EXPECT_EQ(ui.messages, std::vector<std::string>{});
}

TEST_F(ProjectListenersTest, CommandsThatChangeNothingDoNotNotify)
{
    project.AddBreakpointListener([] {});
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const std::vector<Case> cases = {
        {"save a clean project", [&] { project.SaveProject(); }},
        {"add a file already there", [&] { project.AddFile(dir / "main.lua"); }},
        {"remove an entry of no project", [&] {
             CProjectFile stranger(&project);
             project.RemoveFile(&stranger);
         }},
        {"cancel Add Files", [&] { project.AddFiles(); }},
        {"cancel the settings", [&] { project.EditSettings(); }},
        {"cancel Save As", [&] { project.SaveProjectAs(); }},
        {"cancel Open", [&] { project.OpenProject(); }},
        {"cancel New", [&] {
             ui.newProject.reset();
             project.NewProject();
         }},
        {"open a damaged file", [&] { project.OpenProjectFile(dir.Write("bad.lpr", "x")); }},
        {"mark a modified project again", [&] {
             project.SetModified();
             changes = 0;
             project.SetModified();
             Main().AddBreakpoint(7);   // modifies again, but the flag was already set
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangesOf(c.command), 0) << c.what;
}

// The title bar and the tree both follow the project: every listener hears each change, and
// a removed one no more.
TEST_F(ProjectListenersTest, SeveralListenersAllHearUntilRemoved)
{
    int title = 0;
    int tree = 0;
    const int titleToken = project.AddProjectListener([&] { ++title; });
    project.AddProjectListener([&] { ++tree; });
    project.AddFile(dir.Write("util.lua", ""));
    EXPECT_EQ(title, 1);
    EXPECT_EQ(tree, 1);

    project.RemoveProjectListener(titleToken);
    project.CloseProject();
    EXPECT_EQ(title, 1);
    EXPECT_EQ(tree, 2);
    EXPECT_EQ(changes, 2);   // the fixture's own listener
}

// The debugger's breakpoint listener is one of several: the IDE's markers listen as well.
TEST_F(ProjectListenersTest, BreakpointListenersAllHearUntilRemoved)
{
    int first = 0;
    int second = 0;
    const int firstToken = project.AddBreakpointListener([&] { ++first; });
    const int secondToken = project.AddBreakpointListener([&] { ++second; });
    EXPECT_NE(firstToken, secondToken);
    Main().AddBreakpoint(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    project.RemoveBreakpointListener(firstToken);
    Main().ClearBreakpoints();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    project.RemoveBreakpointListener(secondToken);
    Main().AddBreakpoint(4);
    EXPECT_EQ(second, 2);
}

// A listener that reacts by running another command (a title bar reading the name) sees the
// project in its final state, and the command's changes still arrive as one.
TEST_F(ProjectListenersTest, ListenersSeeTheFinishedCommand)
{
    std::vector<std::string> titles;
    project.AddProjectListener([&] {
        titles.push_back(project.GetProjectName() + (project.IsModified() ? "*" : ""));
    });
    dir.Write("Hello/.keep", "");
    ui.newProject = CNewProjectAnswers{"Hello", dir / "Hello", PROJECT_TYPE_HELLO_WORLD};
    ASSERT_TRUE(project.NewProject());
    project.AddFile(dir.Write("Hello/more.lua", ""));
    project.SaveProject();
    EXPECT_EQ(titles, (std::vector<std::string>{"Hello", "Hello*", "Hello"}));
}

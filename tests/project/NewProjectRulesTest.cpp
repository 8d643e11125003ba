// Tests of the New Project dialog's OK checks (their order and the directory they create) and
// of the starting files of each project type.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeProjectUI.h"
#include "project/NewProjectRules.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

// Expected starter text, compared byte for byte. It has no newline after the last statement, so
// its length is 22 + 2 + 21 + 1 + 11 = 57 characters, the size checked further down.
const char kHelloWorld[] = "loadlib(\"stdlib.dll\");\n\nprint(\"Hello world\");\nio.read(1);";

TEST(NewProjectRulesTest, ChecksInOrder)
{
    TempDir dir;
    dir.Write("file", "x");
    std::filesystem::create_directories(dir / "exists");
    struct Case {
        std::string name, location;
        int type;
        std::string message;
        // Compared only for locations that start with '/'; for the empty and relative ones the
        // value is not looked at.
        bool directoryAfterwards;
    };
    // Rows that break several rules at once pin the order: the first has an empty name, an empty
    // location and type -1, and must get the name message. The type is judged last, so "made"
    // exists although its row fails. "missing/demo" fails because its parent does not exist. All
    // rows share one directory, so a row that expects no directory needs a location no other row
    // creates.
    const Case cases[] = {
        {"", "", -1, "Project name cannot be empty string.", false},
        {"", dir / "new", 0, "Project name cannot be empty string.", false},
        // The name is a file name in the location; checked before the location is made.
        {"../escape", dir / "never", 0, "Project name cannot contain / or \\, nor be . or ..", false},
        {"a/b", dir / "never", 0, "Project name cannot contain / or \\, nor be . or ..", false},
        {"a\\b", dir / "never", 0, "Project name cannot contain / or \\, nor be . or ..", false},
        {".", dir / "never", 0, "Project name cannot contain / or \\, nor be . or ..", false},
        {"..", dir / "never", 0, "Project name cannot contain / or \\, nor be . or ..", false},
        {"...", dir / "dots", 0, "", true},
        {"Demo", "", 0, "Path to project directory must be absolute.", false},
        {"Demo", "projects/demo", 0, "Path to project directory must be absolute.", false},
        {"Demo", dir / "missing/demo", 0, "Cannot create project directory.", false},
        {"Demo", dir / "file", 0, "Cannot create project directory.", false},
        {"Demo", dir / "made", -1, "Select project type.", true},
        {"Demo", dir / "made2", 7, "Select project type.", true},
        {"Demo", dir / "exists", 0, "", true},
        {"Demo", dir / "fresh", 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " | " + c.location + " | " + std::to_string(c.type));
        EXPECT_EQ(CheckNewProjectAnswers(c.name, c.location, c.type), c.message);
        // A relative location would be looked up from the test's working directory, not from the
        // temporary one. For "file" the path exists, yet is_directory is still false.
        if (!c.location.empty() && c.location[0] == '/') {
            EXPECT_EQ(std::filesystem::is_directory(c.location), c.directoryAfterwards);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

class CreateProjectFilesTest : public ::testing::Test {
protected:
    // The project is created empty, so each test calls CreateProjectFiles on a project without
    // entries. Clearing treeOps afterwards leaves only what that call adds to the tree.
    void SetUp() override
    {
        ui.newProject = CNewProjectAnswers{"Demo", dir.Path(), PROJECT_TYPE_EMPTY};
        ASSERT_TRUE(project.NewProject());
        ui.treeOps.clear();
    }

    TempDir dir;
    FakeProjectUI ui;
    // Takes a reference to ui, so it must stay declared after it.
    CProject project{ui};
};

TEST_F(CreateProjectFilesTest, EmptyProjectWritesNothing)
{
    EXPECT_TRUE(CreateProjectFiles(project, PROJECT_TYPE_EMPTY));
    EXPECT_TRUE(project.GetFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "HelloWorld.lua"));
}

TEST_F(CreateProjectFilesTest, HelloWorldIsWrittenOverAnOldFileAndAdded)
{
    // Longer than the 57-character starter, so a write that did not truncate would leave a tail of
    // x's.
    dir.Write("HelloWorld.lua", std::string(500, 'x'));
    EXPECT_TRUE(CreateProjectFiles(project, PROJECT_TYPE_HELLO_WORLD));
    const std::string text = ReadText(dir / "HelloWorld.lua");
    EXPECT_EQ(text, kHelloWorld);
    EXPECT_EQ(text.size(), 57u);
    ASSERT_EQ(project.GetFiles().size(), 1u);
    EXPECT_EQ(project.GetFiles()[0]->GetPath(), dir / "HelloWorld.lua");
    EXPECT_EQ(ui.treeOps, (std::vector<std::string>{"File HelloWorld.lua"}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CreateProjectFilesTest, UnwritableStarterIsReportedAndNotAdded)
{
    std::filesystem::create_directory(dir / "HelloWorld.lua"); // nothing can replace a directory
    EXPECT_FALSE(CreateProjectFiles(project, PROJECT_TYPE_HELLO_WORLD));
    EXPECT_TRUE(project.GetFiles().empty());
    // Fatal, because the next line indexes the first message.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Cannot create file " + (dir / "HelloWorld.lua") + ".");
}

} // namespace

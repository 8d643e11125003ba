// Tests of the project model: the .lpr bytes it writes, the commands New, Open, Save, Save As,
// Close, Settings, Add and Remove, damaged project files, and relocation over a real chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeProjectUI.h"
#include "project/LprBytes.h"
#include "project/LuacChunk.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

// Compared whole with the recorded questions, so a change in the prompt's wording must be made
// here too.
const char kPromptSave[] = "Your project has changed. Do you want to save it?";
// Expected alone when the file is missing, damaged or cannot be written. A file that exists but is
// refused before it is parsed adds a blank line, its path and the reason.
const char kUnableToOpen[] = "Unable to open project file";

// Gives each test its own temporary directory, fake UI and closed project. A test sets the answers
// the UI will give, runs a command, then checks the UI's records, the project's state and the
// bytes on disk.
class CProjectTest : public ::testing::Test {
protected:
    // New, Open and breakpoint changes all notify, so tests compare this count before and after a
    // step instead of expecting an absolute number.
    void SetUp() override { project.AddBreakpointListener([this] { ++notifications; }); }

    // A new Empty Project `name` in `location`; the UI's records are cleared afterwards.
    void NewProject(const std::string& name, const std::string& location)
    {
        // NewProject() returns true even when the .lpr cannot be written, so without the directory
        // the failure would show only as a message, which ForgetUI() then clears.
        std::filesystem::create_directories(location); // as the dialog's checks would
        ui.newProject = CNewProjectAnswers{name, location, PROJECT_TYPE_EMPTY};
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(project.NewProject());
        ForgetUI();
    }

    // Clears only these five records. Answers already set, treeEntries and saveInitials stay, so a
    // later check on those still sees what came before.
    void ForgetUI()
    {
        ui.messages.clear();
        ui.questions.clear();
        ui.treeOps.clear();
        ui.closedViews.clear();
        ui.refreshedMarkers.clear();
    }

    // Demo in dir/Demo with main.lua (breakpoints 4 and 2) and ../lib/util.lua, saved.
    void MakeDemo()
    {
        NewProject("Demo", dir / "Demo");
        project.AddFile(dir.Write("Demo/main.lua", "print(1)\n"));
        project.AddFile(dir.Write("lib/util.lua", "x = 1\n"));
        // Added in descending order on purpose: later tests expect {2, 4}, which shows that the
        // entry keeps its lines sorted.
        project.GetFiles()[0]->AddBreakpoint(4);
        project.GetFiles()[0]->AddBreakpoint(2);
        // Saving clears the modified flag, so a test that starts here gets no save question until
        // it changes something.
        ASSERT_TRUE(project.SaveProject());
        ForgetUI();
    }

    // Paths come in the project's own order, so comparing the result checks order as well as
    // content.
    std::vector<std::string> FilePaths() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : project.GetFiles())
            paths.push_back(entry->GetPath());
        return paths;
    }

    // Members are destroyed in reverse order, so the project goes before the UI it was built with,
    // and the directory goes last. Keep ui declared above project.
    TempDir dir;
    FakeProjectUI ui;
    CProject project{ui};
    int notifications = 0;
};

TEST_F(CProjectTest, NewEmptyProjectWritesExactBytes)
{
    ui.newProject = CNewProjectAnswers{"Demo", dir.Path(), PROJECT_TYPE_EMPTY};
    ASSERT_TRUE(project.NewProject());
    const std::string lpr = dir / "Demo.lpr";
    EXPECT_EQ(project.GetProjectPath(), lpr);
    // The literal is split before "Demo" because a hex escape takes every hex digit that follows:
    // "\x04Demo" would read D and e as part of the number. The two closing integers are the
    // listing setting and the file count.
    EXPECT_EQ(ReadText(lpr), LprString(lpr) + "\x06Output\x0CIntermediate\x04" "Demo" + LprInt(0) + LprInt(0));
    // Each string costs one length byte plus its text: 1 + 6 for Output, 1 + 12 for Intermediate,
    // 1 + 4 for Demo. The two integers take 4 bytes each, hence 8.
    EXPECT_EQ(ReadText(lpr).size(), 1 + lpr.size() + 7 + 13 + 5 + 8);
    EXPECT_FALSE(project.IsModified());
    EXPECT_EQ(ui.treeOps, (std::vector<std::string>{"RemoveAll", "Root Demo"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Output")); // the build makes the directories
}

// Settings are stored nearly as typed and resolved only when a path is asked for, so both forms
// are checked.
TEST_F(CProjectTest, DerivedPathsAndDirectoryResolution)
{
    NewProject("Demo", dir / "Work/Demo");
    EXPECT_EQ(project.GetProjectName(), "Demo");
    EXPECT_EQ(project.GetProjectDir(), dir / "Work/Demo");
    EXPECT_EQ(project.GetDebugPath(), dir / "Work/Demo/Output/Demo.debug");
    EXPECT_EQ(project.GetReleasePath(), dir / "Work/Demo/Output/Demo.release");
    EXPECT_EQ(project.GetListingPath(), dir / "Work/Demo/Output/Demo.listing");
    EXPECT_EQ(project.GetIntermediateDir(), dir / "Work/Demo/Intermediate");

    struct Case {
        std::string setting, storedSetting, resolved;
    };
    // Relative text is stored untouched, even "./obj/./x/", and normalized only in the resolved
    // path. Absolute text loses its trailing slashes when stored, except "/" itself, which must
    // not shrink to the empty setting, since that means the project directory.
    const Case cases[] = {
        {"../bin", "../bin", dir / "Work/bin"},
        {"./obj/./x/", "./obj/./x/", dir / "Work/Demo/obj/x"},
        {"", "", dir / "Work/Demo"},
        {"/abs/out/", "/abs/out", "/abs/out"},
        {"/abs/out//", "/abs/out", "/abs/out"},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        project.ApplySettings(CProjectSettings{c.setting, c.setting, "P", 1});
        EXPECT_EQ(project.GetIntermediateDir(), c.resolved);
        EXPECT_EQ(project.GetOutputDir(), c.resolved);
        EXPECT_EQ(project.GetSettings().output, c.storedSetting);
        EXPECT_EQ(project.GetSettings().intermediate, c.storedSetting);
        ASSERT_TRUE(project.SaveProject());
        const std::string lpr = ReadText(project.GetProjectPath());
        // The output directory is the second field, right after the project path and its length
        // byte. The slice takes one length byte plus the text, so a stored "/abs/out" is compared
        // as 9 bytes.
        EXPECT_EQ(lpr.substr(1 + project.GetProjectPath().size(), 1 + c.storedSetting.size()),
                  LprString(c.storedSetting));
    }
}

TEST_F(CProjectTest, AddFileFormsShellRelativePathsAndIgnoresDuplicates)
{
    NewProject("Demo", dir / "Demo");
    // None of these three files is on disk; a path that does not exist yet can still be added.
    project.AddFile(dir / "Demo/main.lua");
    project.AddFile(dir / "lib/util.lua");
    project.AddFile(dir / "Demo/src/deep/a.lua");
    ASSERT_EQ(project.GetFiles().size(), 3u);
    EXPECT_EQ(project.GetFiles()[0]->GetRelativePath(), "./main.lua");
    EXPECT_EQ(project.GetFiles()[1]->GetRelativePath(), "../lib/util.lua");
    EXPECT_EQ(project.GetFiles()[2]->GetRelativePath(), "./src/deep/a.lua");
    EXPECT_EQ(ui.treeOps, (std::vector<std::string>{"File main.lua", "File util.lua", "File a.lua"}));
    // The tree gets a pointer to the project's own entry, not to a copy.
    EXPECT_EQ(ui.treeEntries[1], project.GetFiles()[1].get());
    EXPECT_TRUE(project.IsModified());

    // Saved first, so that a flag set by one of the duplicates below would be noticed.
    ASSERT_TRUE(project.SaveProject());
    ForgetUI();
    int before = notifications;
    std::filesystem::path cwd = std::filesystem::current_path();
    // The bare name "main.lua" is resolved against the working directory. That directory belongs
    // to the whole process, so no ASSERT may stand between this line and the restore, or later
    // tests would run in the wrong place.
    std::filesystem::current_path(dir / "Demo");
    // Three spellings of one file: the plain path, one with "./src/.." in it, and one relative to
    // the working directory. The src directory does not exist, so resolving the path must not
    // depend on it.
    for (const std::string& same : {dir / "Demo/main.lua", dir / "Demo/./src/../main.lua", std::string("main.lua")})
        project.AddFile(same);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(project.GetFiles().size(), 3u);
    EXPECT_FALSE(project.IsModified());
    EXPECT_TRUE(ui.treeOps.empty());
    EXPECT_EQ(notifications, before);

    const std::string lpr = ReadText(project.GetProjectPath());
    // On disk the separators are backslashes. With no breakpoints, low is the largest 32-bit int
    // and high is 0, an empty range into which no line falls.
    EXPECT_NE(lpr.find(LprRecord(".\\main.lua", 2147483647, 0, {})), std::string::npos);
    EXPECT_NE(lpr.find(LprRecord("..\\lib\\util.lua", 2147483647, 0, {})), std::string::npos);
    EXPECT_NE(lpr.find(LprRecord(".\\src\\deep\\a.lua", 2147483647, 0, {})), std::string::npos);
}

TEST_F(CProjectTest, SaveAndOpenRoundTrip)
{
    MakeDemo();
    // CProjectSettings takes the intermediate directory first, while the file stores output first.
    // The two values differ here so that a swap would show.
    project.ApplySettings(CProjectSettings{"obj", "/abs/bin", "demo-out", 1});
    ASSERT_TRUE(project.SaveProject());
    const std::string lpr = project.GetProjectPath();
    const std::string bytes = ReadText(lpr);
    // The record holds low 2, high 4 and then the sorted lines, although 4 was added before 2.
    EXPECT_EQ(bytes, LprHeader(lpr, "/abs/bin", "obj", "demo-out", 1, 2) + LprRecord(".\\main.lua", 2, 4, {2, 4}) +
                         LprRecord("..\\lib\\util.lua", 2147483647, 0, {}));

    FakeProjectUI otherUI;
    CProject opened(otherUI);
    int openNotifications = 0;
    opened.AddBreakpointListener([&] { ++openNotifications; });
    otherUI.openPath = lpr;
    ASSERT_TRUE(opened.OpenProject());
    EXPECT_EQ(opened.GetProjectPath(), lpr);
    EXPECT_FALSE(opened.IsModified());
    EXPECT_EQ(opened.GetSettings().intermediate, "obj");
    EXPECT_EQ(opened.GetSettings().output, "/abs/bin");
    EXPECT_EQ(opened.GetSettings().prefix, "demo-out");
    EXPECT_EQ(opened.GetSettings().listing, 1);
    EXPECT_EQ(opened.GetIntermediateDir(), dir / "Demo/obj");
    ASSERT_EQ(opened.GetFiles().size(), 2u);
    EXPECT_EQ(opened.GetFiles()[0]->GetPath(), dir / "Demo/main.lua");
    EXPECT_EQ(opened.GetFiles()[0]->GetBreakpoints(), (std::vector<int>{2, 4}));
    EXPECT_EQ(opened.GetFiles()[1]->GetPath(), dir / "lib/util.lua");
    EXPECT_EQ(otherUI.treeOps, (std::vector<std::string>{"RemoveAll", "Root Demo", "File main.lua", "File util.lua"}));
    EXPECT_EQ(otherUI.treeEntries[0], opened.GetFiles()[0].get());
    // At least one call is required; the exact number during an open is left free.
    EXPECT_GE(openNotifications, 1);
    EXPECT_TRUE(opened.IsBreakpoint(dir / "Demo/main.lua", 4));
    EXPECT_FALSE(opened.IsBreakpoint(dir / "Demo/main.lua", 3));
    EXPECT_FALSE(opened.IsBreakpoint(dir / "Demo/other.lua", 4));

    // Opening and saving again must give the same bytes, so nothing is lost or reordered on the
    // way through memory.
    ASSERT_TRUE(opened.SaveProject());
    EXPECT_EQ(ReadText(lpr), bytes);
}

TEST_F(CProjectTest, OpenedCopyKeepsThePathItWasOpenedFrom)
{
    MakeDemo();
    std::filesystem::copy(dir / "Demo", dir / "Copy", std::filesystem::copy_options::recursive);
    // The copied file still names Demo/Demo.lpr in its first field, so the checks below show that
    // the opened path wins over the stored one.
    std::filesystem::rename(dir / "Copy/Demo.lpr", dir / "Copy/Other.lpr");

    FakeProjectUI otherUI;
    CProject opened(otherUI);
    ASSERT_TRUE(opened.OpenProjectFile(dir / "Copy/Other.lpr"));
    EXPECT_EQ(opened.GetProjectPath(), dir / "Copy/Other.lpr");
    EXPECT_EQ(opened.GetProjectName(), "Other");
    EXPECT_EQ(opened.GetFiles()[0]->GetPath(), dir / "Copy/main.lua");
    // The project name follows the file name, but the build outputs follow the stored prefix,
    // which is still Demo.
    EXPECT_EQ(opened.GetDebugPath(), dir / "Copy/Output/Demo.debug");

    // Field 1 names where it is now once saved.
    ASSERT_TRUE(opened.SaveProject());
    EXPECT_EQ(ReadText(dir / "Copy/Other.lpr").substr(0, 1 + opened.GetProjectPath().size()),
              LprString(dir / "Copy/Other.lpr"));
}

// Each case is a whole file; every one must leave the open project exactly as it was.
TEST_F(CProjectTest, DamagedFilesLeaveTheOpenProjectUnchanged)
{
    MakeDemo();
    const std::string good = ReadText(project.GetProjectPath());
    // The huge counts are followed by almost no data, and the string lengths promise far more than
    // the three bytes present: the 16-bit one announces 0x1000, or 4096. The reader has to check
    // such numbers against what is left in the file.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"count 2,000,000,000", LprHeader("/x/Demo.lpr", "Output", "Intermediate", "Demo", 0, 2000000000)},
        {"breakpoint count 2,000,000,000",
         LprHeader("/x/Demo.lpr", "Output", "Intermediate", "Demo", 0, 1) + LprString(".\\a.lua") + LprInt(1) +
             LprInt(1) + LprInt(2000000000) + LprInt(1)},
        {"32-bit string length", LprRaw("\xFF\xFF\xFF\xFF\xFF\xFF\x7F") + "abc"},
        {"16-bit string length", LprRaw("\xFF\x00\x10") + "abc"},
        {"bytes after the last record", good + "x"},
        {"garbage", LprRaw("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0")},
    };
    // Tries every proper prefix of a good file, including cuts inside an integer or between two
    // records. The full length is left out because that file is valid.
    for (size_t size = 0; size < good.size(); ++size)
        cases.push_back({"truncated to " + std::to_string(size), good.substr(0, size)});

    const CProjectSettings settings = project.GetSettings();
    const std::vector<std::string> paths = FilePaths();
    project.GetFiles()[0]->AddBreakpoint(7); // modified, so the flag must survive too
    // Kept to compare addresses later: the entries must be the same objects, not equal ones
    // rebuilt after a failed read.
    const CProjectFile* first = project.GetFiles()[0].get();
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ForgetUI();
        const int before = notifications;
        ui.openPath = dir.Write("damaged.lpr", bytes);
        // No lets the open go on without saving. As the open then fails, the modified flag has to
        // stay set, or the unsaved breakpoint 7 would later be dropped without a question.
        ui.yesNoAnswers = {false};
        EXPECT_FALSE(project.OpenProject());
        EXPECT_EQ(ui.messages, (std::vector<std::string>{kUnableToOpen}));
        EXPECT_EQ(ui.questions, (std::vector<std::string>{kPromptSave}));
        EXPECT_EQ(project.GetProjectPath(), dir / "Demo/Demo.lpr");
        EXPECT_EQ(FilePaths(), paths);
        EXPECT_EQ(project.GetFiles()[0].get(), first);
        EXPECT_EQ(first->GetBreakpoints(), (std::vector<int>{2, 4, 7}));
        EXPECT_EQ(project.GetSettings().prefix, settings.prefix);
        EXPECT_EQ(project.GetSettings().output, settings.output);
        EXPECT_EQ(project.GetIntermediateDir(), dir / "Demo/Intermediate");
        EXPECT_TRUE(project.IsModified());
        // The tree and the editors may be touched only once the new file has been read in full.
        EXPECT_TRUE(ui.treeOps.empty());
        EXPECT_TRUE(ui.closedViews.empty());
        EXPECT_EQ(notifications, before);
    }
}

TEST_F(CProjectTest, OpenOfMissingFileOrCancelChangesNothing)
{
    MakeDemo();
    EXPECT_FALSE(project.OpenProjectFile(dir / "none.lpr"));
    EXPECT_FALSE(project.OpenProjectFile(dir.Path())); // a directory
    // A file that is there says why it could not be read.
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kUnableToOpen, std::string(kUnableToOpen) + "\n\n" +
                                                                        dir.Path() + ": not a regular file"}));
    ForgetUI();
    // An unset path stands for a cancelled dialog, which returns false without a message.
    ui.openPath.reset();
    EXPECT_FALSE(project.OpenProject());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(project.GetFiles().size(), 2u);
}

TEST_F(CProjectTest, OpenReplacesTheFilesOfTheOpenProject)
{
    MakeDemo();
    const std::string demo = project.GetProjectPath();
    // Making Other closes Demo. Demo was saved, so no question comes up, and the ForgetUI() below
    // removes the record of its closed views.
    NewProject("Other", dir / "Other");
    project.AddFile(dir.Write("Other/o.lua", ""));
    ASSERT_TRUE(project.SaveProject());
    ForgetUI();

    ui.openPath = demo;
    ASSERT_TRUE(project.OpenProject());
    EXPECT_TRUE(ui.questions.empty()); // saved, so nothing to ask
    EXPECT_EQ(ui.closedViews, (std::vector<std::string>{dir / "Other/o.lua"}));
    EXPECT_EQ(FilePaths(), (std::vector<std::string>{dir / "Demo/main.lua", dir / "lib/util.lua"}));
}

TEST_F(CProjectTest, SaveWithTheProjectDirectoryRemoved)
{
    MakeDemo();
    // Leaves an unsaved change, so the checks below can show that a failed save keeps both the
    // flag and the new entry.
    project.AddFile(dir.Write("Demo/more.lua", ""));
    std::filesystem::remove_all(dir / "Demo");
    EXPECT_FALSE(project.SaveProject());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kUnableToOpen}));
    EXPECT_TRUE(project.IsModified());
    EXPECT_TRUE(project.IsOpen());
    EXPECT_EQ(project.GetFiles().size(), 3u);
}

TEST_F(CProjectTest, SaveAsFormsRelativePathsAnew)
{
    MakeDemo();
    std::filesystem::create_directories(dir / "Elsewhere/deep");
    ui.savePath = dir / "Elsewhere/deep/Moved.lpr";
    ASSERT_TRUE(project.SaveProjectAs());
    EXPECT_EQ(ui.lastSaveInitial, dir / "Demo/Demo.lpr");
    EXPECT_EQ(project.GetProjectPath(), dir / "Elsewhere/deep/Moved.lpr");
    // From Elsewhere/deep the path climbs two levels to the common directory, then goes down to
    // Demo/main.lua. The source files themselves are not moved.
    EXPECT_EQ(project.GetFiles()[0]->GetRelativePath(), "../../Demo/main.lua");
    EXPECT_EQ(project.GetFiles()[1]->GetRelativePath(), "../../lib/util.lua");
    // The setting is still the relative "Output", so the build directory moves with the project
    // file.
    EXPECT_EQ(project.GetOutputDir(), dir / "Elsewhere/deep/Output");
    EXPECT_FALSE(project.IsModified());

    // Reads the file back through a second project, so the check covers what was written and not
    // just what is in memory.
    FakeProjectUI otherUI;
    CProject reopened(otherUI);
    ASSERT_TRUE(reopened.OpenProjectFile(dir / "Elsewhere/deep/Moved.lpr"));
    EXPECT_EQ(reopened.GetFiles()[0]->GetPath(), dir / "Demo/main.lua");
    EXPECT_EQ(reopened.GetFiles()[0]->GetBreakpoints(), (std::vector<int>{2, 4}));
    EXPECT_EQ(reopened.GetFiles()[1]->GetPath(), dir / "lib/util.lua");

    ui.savePath.reset();
    EXPECT_FALSE(project.SaveProjectAs());
    EXPECT_EQ(project.GetProjectPath(), dir / "Elsewhere/deep/Moved.lpr");
}

// Another project's file is replaced only on Yes; No shows the dialog again, and a cancel then
// leaves that file byte for byte as it was.
TEST_F(CProjectTest, SaveAsOntoAnExistingFileAsks)
{
    MakeDemo();
    const std::string demo = project.GetProjectPath();
    const std::string hello = dir.Write("Hello/Hello.lpr", "Hello's own bytes");
    const std::vector<std::string> asked{hello + " already exists. Do you want to replace it?"};

    // Only one path is queued, so the dialog shown again after No finds none left and counts as
    // cancelled.
    ui.savePaths = {hello};
    ui.yesNoAnswers = {false};
    EXPECT_FALSE(project.SaveProjectAs());
    EXPECT_EQ(ui.questions, asked);
    // The second dialog starts from the refused path, not from the project's current one.
    EXPECT_EQ(ui.saveInitials, (std::vector<std::string>{demo, hello}));
    EXPECT_EQ(ReadText(hello), "Hello's own bytes");
    EXPECT_EQ(project.GetProjectPath(), demo);
    ForgetUI();

    // No to the first path brings the dialog back, and the second path is new, so it is taken
    // without another question.
    ui.savePaths = {hello, dir / "Fresh.lpr"};
    ui.yesNoAnswers = {false};
    ASSERT_TRUE(project.SaveProjectAs());
    EXPECT_EQ(ui.questions, asked);
    EXPECT_EQ(ReadText(hello), "Hello's own bytes");
    EXPECT_EQ(project.GetProjectPath(), dir / "Fresh.lpr");
    ForgetUI();

    // Saving onto its own file asks nothing.
    ui.savePath = dir / "Fresh.lpr";
    ASSERT_TRUE(project.SaveProjectAs());
    EXPECT_TRUE(ui.questions.empty());

    ui.savePath = hello;
    ui.yesNoAnswers = {true};
    ASSERT_TRUE(project.SaveProjectAs());
    EXPECT_EQ(ui.questions, asked);
    // The old bytes were not a valid project, so a successful open proves that the file was
    // replaced.
    FakeProjectUI otherUI;
    CProject reopened(otherUI);
    ASSERT_TRUE(reopened.OpenProjectFile(hello));
    EXPECT_EQ(reopened.GetFiles().size(), 2u);
}

// No ends New Project before anything is closed or written; Yes makes the new project there.
TEST_F(CProjectTest, NewProjectOntoAnExistingFileAsks)
{
    MakeDemo();
    const std::string other = dir.Write("Other/Other.lpr", "Other's own bytes");
    const std::vector<std::string> asked{other + " already exists. Do you want to replace it?"};
    // The Hello World type would also write a source file, so its absence after No shows that the
    // question comes before any writing.
    ui.newProject = CNewProjectAnswers{"Other", dir / "Other", PROJECT_TYPE_HELLO_WORLD};

    ui.yesNoAnswers = {false};
    EXPECT_FALSE(project.NewProject());
    EXPECT_EQ(ui.questions, asked);
    EXPECT_EQ(ReadText(other), "Other's own bytes");
    EXPECT_FALSE(std::filesystem::exists(dir / "Other/HelloWorld.lua"));
    EXPECT_TRUE(ui.closedViews.empty());
    EXPECT_EQ(project.GetProjectPath(), dir / "Demo/Demo.lpr");
    EXPECT_EQ(project.GetFiles().size(), 2u);
    ForgetUI();

    ui.yesNoAnswers = {true};
    ASSERT_TRUE(project.NewProject());
    EXPECT_EQ(ui.questions, asked);
    EXPECT_EQ(project.GetProjectPath(), other);
    EXPECT_EQ(FilePaths(), (std::vector<std::string>{dir / "Other/HelloWorld.lua"}));
    EXPECT_NE(ReadText(other), "Other's own bytes");
}

TEST_F(CProjectTest, PromptSaveAnswers)
{
    MakeDemo();
    const std::string lpr = project.GetProjectPath();
    const std::string saved = ReadText(lpr);

    // No: nothing is written, and the next New does not ask again.
    project.AddFile(dir.Write("Demo/x.lua", ""));
    ui.yesNoAnswers = {false};
    // No still counts as success for the close: true means that the command may go on, not that
    // anything was saved.
    EXPECT_TRUE(project.CloseProject());
    EXPECT_EQ(ui.questions, (std::vector<std::string>{kPromptSave}));
    EXPECT_EQ(ReadText(lpr), saved);
    EXPECT_FALSE(project.IsOpen());
    EXPECT_TRUE(project.GetFiles().empty());
    EXPECT_FALSE(project.IsModified());
    EXPECT_EQ(ui.treeOps.back(), "RemoveAll");
    std::filesystem::create_directories(dir / "Next");
    ui.newProject = CNewProjectAnswers{"Next", dir / "Next", PROJECT_TYPE_EMPTY};
    ASSERT_TRUE(project.NewProject());
    // Still the one question from the close above, so closing also dropped the modified flag.
    EXPECT_EQ(ui.questions.size(), 1u);

    // Yes: saved before the next command goes on.
    project.AddFile(dir.Write("Next/n.lua", ""));
    ui.yesNoAnswers = {true};
    ui.openPath = lpr;
    ASSERT_TRUE(project.OpenProject());
    // The new entry is found in the old project's file, so the save ran before the open replaced
    // the project.
    EXPECT_NE(ReadText(dir / "Next/Next.lpr").find(LprString(".\\n.lua")), std::string::npos);
}

TEST_F(CProjectTest, NewProjectReplacesTheOpenOne)
{
    MakeDemo();
    project.GetFiles()[0]->AddBreakpoint(9);
    ui.newProject = CNewProjectAnswers{"Hello", dir / "Hello", PROJECT_TYPE_HELLO_WORLD};
    std::filesystem::create_directories(dir / "Hello");
    const int before = notifications;
    ASSERT_TRUE(project.NewProject());
    EXPECT_EQ(ui.questions, (std::vector<std::string>{kPromptSave}));
    EXPECT_EQ(ui.closedViews, (std::vector<std::string>{dir / "Demo/main.lua", dir / "lib/util.lua"}));
    EXPECT_EQ(FilePaths(), (std::vector<std::string>{dir / "Hello/HelloWorld.lua"}));
    EXPECT_EQ(ui.treeOps, (std::vector<std::string>{"RemoveAll", "Root Hello", "File HelloWorld.lua"}));
    EXPECT_EQ(project.GetSettings().prefix, "Hello");
    EXPECT_EQ(project.GetSettings().output, "Output");
    EXPECT_EQ(project.GetSettings().listing, 0);
    // The starting file is added before the first save, so it is already in the .lpr and leaves
    // nothing unsaved.
    EXPECT_FALSE(project.IsModified());
    EXPECT_GT(notifications, before);
    EXPECT_EQ(ReadText(dir / "Hello/Hello.lpr"),
              LprHeader(dir / "Hello/Hello.lpr", "Output", "Intermediate", "Hello", 0, 1) +
                  LprRecord(".\\HelloWorld.lua", 2147483647, 0, {}));

    ui.newProject.reset();
    EXPECT_FALSE(project.NewProject());
    EXPECT_EQ(project.GetProjectName(), "Hello");
}

TEST_F(CProjectTest, NewProjectWhoseFileCannotBeWrittenStaysOpenUnmodified)
{
    // The directory "gone" is never created, so writing the .lpr fails. The command still returns
    // true, because the project is open in memory; the failure is told only by the message.
    ui.newProject = CNewProjectAnswers{"Demo", dir / "gone", PROJECT_TYPE_EMPTY};
    ASSERT_TRUE(project.NewProject());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kUnableToOpen}));
    EXPECT_TRUE(project.IsOpen());
    EXPECT_FALSE(project.IsModified());
}

TEST_F(CProjectTest, SettingsDialog)
{
    MakeDemo();
    // Unset settings stand for Cancel. The dialog has still been shown, so shownSettings holds the
    // current values.
    ui.settings.reset();
    project.EditSettings();
    EXPECT_EQ(ui.shownSettings.intermediate, "Intermediate");
    EXPECT_EQ(ui.shownSettings.output, "Output");
    EXPECT_EQ(ui.shownSettings.prefix, "Demo");
    EXPECT_EQ(ui.shownSettings.listing, 0);
    EXPECT_FALSE(project.IsModified());

    ui.settings = ui.shownSettings;
    project.EditSettings();
    EXPECT_TRUE(project.IsModified()); // also when nothing changed

    ui.settings = CProjectSettings{"i", "/o/", "", 1};
    project.EditSettings();
    EXPECT_EQ(project.GetIntermediateDir(), dir / "Demo/i");
    EXPECT_EQ(project.GetOutputDir(), "/o");
    // An empty prefix is allowed and leaves only the extension as the file name.
    EXPECT_EQ(project.GetDebugPath(), "/o/.debug");
    EXPECT_EQ(project.GetSettings().listing, 1);

    // The prefix is appended to the output directory, never taken as a path of its own.
    ui.settings = CProjectSettings{"i", "o", "/x/p", 0};
    project.EditSettings();
    // Joining with the / operator of std::filesystem::path would drop the left side when the right
    // one is absolute, giving /x/p.debug. The expected path keeps Demo/o in front.
    EXPECT_EQ(project.GetDebugPath(), dir / "Demo/o/x/p.debug");
    EXPECT_EQ(project.GetReleasePath(), dir / "Demo/o/x/p.release");
    EXPECT_EQ(project.GetListingPath(), dir / "Demo/o/x/p.listing");
}

TEST_F(CProjectTest, NewProjectFileStaysInItsLocation)
{
    // The leading slash would make the name an absolute path, so a plain path join would put the
    // file at /Demo.lpr, outside the chosen location.
    NewProject("/Demo", dir.Path());
    EXPECT_EQ(project.GetProjectPath(), dir / "Demo.lpr");
    EXPECT_TRUE(std::filesystem::exists(dir / "Demo.lpr"));
}

TEST_F(CProjectTest, AddFilesAndRemoveFile)
{
    MakeDemo();
    // Chosen b before a, to show that files keep the order given and are not sorted. main.lua is
    // already in the project and is skipped.
    ui.addFiles = std::vector<std::string>{dir / "Demo/b.lua", dir / "Demo/a.lua", dir / "Demo/main.lua"};
    project.AddFiles();
    EXPECT_EQ(FilePaths(), (std::vector<std::string>{dir / "Demo/main.lua", dir / "lib/util.lua", dir / "Demo/b.lua",
                                                     dir / "Demo/a.lua"}));
    ASSERT_TRUE(project.SaveProject());

    const int before = notifications;
    project.RemoveFile(project.FindFile(dir / "lib/util.lua"));
    EXPECT_TRUE(project.IsModified());
    // Removing a file notifies exactly once.
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(project.FindFile(dir / "lib/util.lua"), nullptr);
    EXPECT_EQ(project.GetFiles().size(), 3u);
    EXPECT_TRUE(ui.closedViews.empty()); // an editor showing it stays open
}

TEST_F(CProjectTest, LongPrefixUsesTheThreeBytePrefix)
{
    NewProject("Demo", dir.Path());
    // 254 is the longest text with a one-byte length, 0xFE. From 255 on, the byte 0xFF is a marker
    // and a 16-bit length follows, low byte first: FF 00.
    for (size_t length : {254u, 255u}) {
        project.ApplySettings(CProjectSettings{"Intermediate", "Output", std::string(length, 'p'), 0});
        ASSERT_TRUE(project.SaveProject());
        const std::string bytes = ReadText(project.GetProjectPath());
        // Skips the project path, Output and Intermediate, each with its length byte, to reach the
        // prefix's own length.
        const size_t at = 1 + project.GetProjectPath().size() + 7 + 13;
        // The three-byte form ends in a zero byte, at which a std::string made from the plain
        // literal would stop.
        const std::string expected = length == 255 ? LprRaw("\xFF\xFF\x00") : std::string("\xFE");
        EXPECT_EQ(bytes.substr(at, expected.size()), expected) << length;
        EXPECT_EQ(bytes.size(), at + expected.size() + length + 8) << length;
    }
}

TEST_F(CProjectTest, RelocationOverRealChunk)
{
    MakeDemo();
    CProjectFile& main = *project.GetFiles()[0];
    CProjectFile& util = *project.GetFiles()[1];
    // Relocation reads the compiled chunk at the object path, so this has to run before
    // RelocateBreakpoints().
    ASSERT_TRUE(CompileWithLuac(main.GetPath(), kLines349, main.GetObjectPath()));
    main.ClearBreakpoints();
    for (int line : {1, 5, 9, 12})
        main.AddBreakpoint(line);
    util.AddBreakpoint(1); // no .out: stays as it is
    // Clears the flag, so the IsModified() check below can be true only because of the relocation.
    ASSERT_TRUE(project.SaveProject());
    const int before = notifications;

    EXPECT_TRUE(project.RelocateBreakpoints());
    // Four breakpoints end as two, so the list has to be rebuilt without repeats, and low and high
    // have to follow it.
    EXPECT_EQ(main.GetBreakpoints(), (std::vector<int>{3, 9}));
    EXPECT_EQ(main.GetBreakpointLow(), 3);
    EXPECT_EQ(main.GetBreakpointHigh(), 9);
    EXPECT_EQ(util.GetBreakpoints(), (std::vector<int>{1}));
    // Only the file whose breakpoints moved has its markers drawn again; util.lua is not reported.
    EXPECT_EQ(ui.refreshedMarkers, (std::vector<std::string>{main.GetPath()}));
    EXPECT_TRUE(project.IsModified());
    EXPECT_EQ(notifications, before + 1);
    EXPECT_TRUE(project.IsBreakpoint(main.GetPath(), 3));
    EXPECT_FALSE(project.IsBreakpoint(main.GetPath(), 5));

    ASSERT_TRUE(project.SaveProject());
    // The lines now match the chunk, so a second run changes nothing, returns false and leaves the
    // project unmodified.
    EXPECT_FALSE(project.RelocateBreakpoints());
    EXPECT_FALSE(project.IsModified());
}

TEST_F(CProjectTest, OpenRefusesSpecialAndOversizedFilesAndNamesTheReason)
{
    MakeDemo();
    const std::vector<std::string> before = FilePaths();
    // Opening a FIFO for reading blocks until a writer appears, so the file's type has to be
    // checked first, or this test would hang.
    ASSERT_EQ(mkfifo((dir / "fifo.lpr").c_str(), 0600), 0);
    // Sparse: 64 MiB and one byte, with no block written.
    const std::string huge = dir.Write("huge.lpr", "");
    // 64 << 20 is 67108864, the limit named in the message; one byte more is the smallest size
    // that is refused.
    ASSERT_EQ(truncate(huge.c_str(), (off_t{64} << 20) + 1), 0);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {dir / "fifo.lpr", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ForgetUI();
        EXPECT_FALSE(project.OpenProjectFile(c.path));
        EXPECT_EQ(ui.messages, (std::vector<std::string>{std::string(kUnableToOpen) + "\n\n" + c.path + ": " + c.reason}));
        EXPECT_EQ(FilePaths(), before);
        EXPECT_EQ(project.GetProjectPath(), dir / "Demo/Demo.lpr");
    }
}

TEST_F(CProjectTest, AddFileRefusesWhatCouldNeverBeBuiltOrFoundAgain)
{
    MakeDemo();
    ASSERT_EQ(mkfifo((dir / "Demo/pipe.lua").c_str(), 0600), 0);
    // The C++ literal holds a single backslash. Stored as it is, the name would be read back as
    // slash.lua in a directory called back.
    const std::string slashed = dir.Write("Demo/back\\slash.lua", "x = 1\n");
    const std::vector<std::string> before = FilePaths();
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {dir / "Demo/pipe.lua", "Cannot add " + (dir / "Demo/pipe.lua") + ": it is not a regular file."},
        {dir.Path(), "Cannot add " + dir.Path() + ": it is not a regular file."},
        {slashed, "Cannot add " + slashed + ": its name holds a backslash, which the project file stores as a separator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ForgetUI();
        // CheckFileToAdd() only returns the text; AddFile() is what shows it, and the two must
        // agree.
        EXPECT_EQ(project.CheckFileToAdd(c.path), c.message);
        project.AddFile(c.path);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
        EXPECT_EQ(FilePaths(), before);
        EXPECT_TRUE(ui.treeOps.empty());
    }
    // Checked after all the cases: a refused file must not mark the project as changed.
    EXPECT_FALSE(project.IsModified());
    // A file not written yet is still taken, as the starting files are.
    EXPECT_EQ(project.CheckFileToAdd(dir / "Demo/later.lua"), "");
}

} // namespace

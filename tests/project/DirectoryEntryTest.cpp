// A project entry that names a directory ("..", ".", an empty name, a trailing separator, a
// folder on disk): the file format allows it, so the reader keeps it and saves it back, but the
// workspace lists it as a directory and the build stops on it by name.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeProjectUI.h"
#include "project/LprBytes.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

struct DirectoryEntry {
    std::string stored;   // as the project file holds it
    std::string relative; // as the entry holds it
    std::string shown;    // in the workspace tree
};

class DirectoryEntryTest : public testing::Test {
protected:
    // Opens Demo.lpr listing a.lua and then `stored`.
    void OpenWith(const std::string& stored)
    {
        const std::string lpr = dir / "Demo/Demo.lpr";
        WriteText(lpr, LprHeader(lpr, "Output", "Intermediate", "Demo", 0, 2) + LprRecord(".\\a.lua", 0, 0, {}) +
                           LprRecord(stored, 0, 0, {}));
        ASSERT_TRUE(project.OpenProjectFile(lpr));
    }

    TempDir dir;
    FakeProjectUI ui;
    CProject project{ui};
};

TEST_F(DirectoryEntryTest, KeptAndSavedListedAsADirectoryAndNamedByTheBuild)
{
    WriteText(dir / "Demo/a.lua", "x = 1\n");
    std::filesystem::create_directories(dir / "Demo/sub");
    const DirectoryEntry cases[] = {
        {"..", "..", ".. (directory)"},
        {".", ".", ". (directory)"},
        {"", "", "\"\" (directory)"},
        {".\\sub\\", "./sub/", "./sub/ (directory)"},
        {".\\sub", "./sub", "./sub (directory)"},
    };
    for (const DirectoryEntry& c : cases) {
        SCOPED_TRACE(c.stored);
        OpenWith(c.stored);
        ASSERT_EQ(project.GetFiles().size(), 2u);
        const CProjectFile& entry = *project.GetFiles()[1];
        EXPECT_EQ(entry.GetRelativePath(), c.relative);
        EXPECT_TRUE(entry.NamesDirectory());
        EXPECT_FALSE(project.GetFiles()[0]->NamesDirectory());
        EXPECT_EQ(ui.treeOps, (std::vector<std::string>{"RemoveAll", "Root Demo", "File a.lua", "File " + c.shown}));

        EXPECT_FALSE(project.BuildProject());
        EXPECT_EQ(ui.buildText, "------------------ Project Demo -------------------\n"
                                "Cannot build: the project entry \"" + c.relative + "\" names the directory " +
                                    entry.GetPath() + ", not a file; remove it from the project\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "Demo/Intermediate/a.out")) << "nothing compiled";

        ASSERT_TRUE(project.SaveProject());
        EXPECT_NE(ReadText(dir / "Demo/Demo.lpr").find(LprRecord(c.stored, 2147483647, 0, {})), std::string::npos);
        ui.treeOps.clear();
    }
}

} // namespace

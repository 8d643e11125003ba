// Symbolic links planted in a project's build folders (an unpacked archive or a clone can carry
// them): Build, Rebuild and Clean never write or delete what they lead to outside the project.
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "project/BuildTestProject.h"

namespace {

namespace fs = std::filesystem;

class BuildThroughLinksTest : public testing::Test {
protected:
    void SetUp() override
    {
        p.SetListing(true);
        source = p.AddSource("a.lua", "hits = 1\n");
        ASSERT_TRUE(FileSystem::EnsureDirectory(p.project.GetIntermediateDir()));
        ASSERT_TRUE(FileSystem::EnsureDirectory(p.project.GetOutputDir()));
    }

    std::vector<std::string> Outputs()
    {
        return {p.Entry(0).GetObjectPath(), p.project.GetDebugPath(), p.project.GetReleasePath(),
                p.project.GetListingPath()};
    }

    // Puts a link to a fresh file of the outside directory in each output's place.
    std::vector<std::string> PlantLinks(const FileSystem::FileTime& victimTime)
    {
        std::vector<std::string> victims;
        for (const std::string& output : Outputs()) {
            const std::string victim = outside / ("victim-" + Path::FileName(output));
            WriteText(victim, "keep");
            SetTime(victim, victimTime);
            FileSystem::RemoveFile(output);
            EXPECT_EQ(symlink(victim.c_str(), output.c_str()), 0) << output;
            victims.push_back(victim);
        }
        return victims;
    }

    // Names in `dir` that begin with a dot: temporaries left behind.
    static std::vector<std::string> Leftovers(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(dir))
            if (item.path().filename().string().starts_with("."))
                names.push_back(item.path().string());
        return names;
    }

    BuildTestProject p;
    TempDir outside;
    std::string source;
};

// A victim older than the source would be written through by luac's -o; a newer one would
// make the link look up to date and stay. Either way each link is replaced by a file of the
// build, with the mode luac itself would give a new file.
TEST_F(BuildThroughLinksTest, LinksInOutputsPlacesAreReplacedNeverWrittenThrough)
{
    const mode_t previousMask = umask(022);
    for (int64_t victimAge : {5000, -5000}) {
        SCOPED_TRACE(victimAge);
        SetTime(source, TimeAt(2000));
        const std::vector<std::string> victims = PlantLinks(TimeAt(victimAge));
        const bool built = p.project.BuildProject();
        EXPECT_TRUE(built) << p.ui.buildText;
        for (const std::string& victim : victims) {
            EXPECT_EQ(ReadText(victim), "keep") << victim;
        }
        for (const std::string& output : Outputs()) {
            struct stat st {};
            ASSERT_EQ(lstat(output.c_str(), &st), 0) << output;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << output;
            EXPECT_EQ(st.st_mode & 07777, 0644u) << output;
        }
        EXPECT_NE(ReadText(p.project.GetListingPath()).find("main <" + source + ":0>"), std::string::npos);
        EXPECT_EQ(Leftovers(p.project.GetIntermediateDir()), std::vector<std::string>());
        EXPECT_EQ(Leftovers(p.project.GetOutputDir()), std::vector<std::string>());
    }
    umask(previousMask);
}

TEST_F(BuildThroughLinksTest, DanglingLinksAreReplacedAndAFailedCompileLeavesNoTemporary)
{
    for (const std::string& output : Outputs())
        ASSERT_EQ(symlink((outside / "nothing-here").c_str(), output.c_str()), 0) << output;
    EXPECT_TRUE(p.project.BuildProject()) << p.ui.buildText;
    EXPECT_FALSE(FileSystem::Exists(outside / "nothing-here"));
    for (const std::string& output : Outputs())
        EXPECT_FALSE(FileSystem::IsSymbolicLink(output)) << output;

    WriteText(source, "hits = = 1\n");
    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\nluac: " + source +
                                  ":1: unexpected symbol near `='\n1 error(s), build terminated\n");
    EXPECT_EQ(Leftovers(p.project.GetIntermediateDir()), std::vector<std::string>());
}

TEST_F(BuildThroughLinksTest, CleanRemovesTheLinksAndKeepsWhatTheyLeadTo)
{
    ASSERT_TRUE(p.project.BuildProject());
    const std::vector<std::string> victims = PlantLinks(TimeAt(10));
    p.project.Clean();
    EXPECT_EQ(p.ui.buildText, "Deleting intermediate files\nDeleting output files\n");
    for (const std::string& victim : victims)
        EXPECT_EQ(ReadText(victim), "keep") << victim;
    for (const std::string& output : {p.Entry(0).GetObjectPath(), p.project.GetDebugPath(), p.project.GetReleasePath()})
        EXPECT_FALSE(FileSystem::IsSymbolicLink(output) || FileSystem::Exists(output)) << output;
}

// A build folder inside the project that a link takes outside is refused by Build and Clean,
// naming the folder and where it leads; one the settings place outside is used as given, and
// a link that stays inside the project is followed.
TEST_F(BuildThroughLinksTest, FoldersThatLeadOutsideTheProjectAreRefusedByName)
{
    const std::string realOutside = FileSystem::ResolvedPath(outside.Path());
    fs::remove_all(p.project.GetIntermediateDir());
    fs::remove_all(p.project.GetOutputDir());
    fs::create_directory(p.dir + "/real-build");
    fs::create_directory(outside / "obj");
    fs::create_symlink(realOutside, p.dir + "/escape");
    struct Case {
        std::string intermediate, output, refused, target;
    } cases[] = {
        {"Intermediate", "Output", p.dir + "/Intermediate", realOutside + "/obj"},
        {"Intermediate", "Output", p.dir + "/Output", realOutside},
        {"escape/deeper", "Output", p.dir + "/escape/deeper", realOutside + "/deeper"},
        {"Intermediate", "escape", p.dir + "/escape", realOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        CProjectSettings settings = p.project.GetSettings();
        settings.intermediate = c.intermediate;
        settings.output = c.output;
        p.project.ApplySettings(settings);
        fs::remove(p.dir + "/Intermediate");
        fs::remove(p.dir + "/Output");
        fs::create_symlink(c.refused == p.dir + "/Intermediate" ? realOutside + "/obj" : p.dir + "/real-build",
                           p.dir + "/Intermediate");
        fs::create_symlink(c.refused == p.dir + "/Output" ? realOutside : p.dir + "/real-build", p.dir + "/Output");
        WriteText(outside / "obj/a.out", "keep");
        WriteText(outside / "Demo.debug", "keep");

        EXPECT_FALSE(p.project.BuildProject());
        EXPECT_EQ(p.ui.buildText, p.Header() + "Cannot build: " + c.refused + " leads to " + c.target +
                                      ", outside the project, through a symbolic link; to build there, give " +
                                      c.target + " as the directory in the project settings\n");
        p.project.Clean();
        const std::string kind = c.refused == p.project.GetIntermediateDir() ? "Intermediate" : "Output";
        const std::string refusal = kind + " files not deleted: " + c.refused + " leads to " + c.target +
                                    ", outside the project, through a symbolic link\n";
        EXPECT_NE(p.ui.buildText.find(refusal), std::string::npos) << p.ui.buildText;
        EXPECT_EQ(ReadText(outside / "obj/a.out"), "keep");
        EXPECT_EQ(ReadText(outside / "Demo.debug"), "keep");
        EXPECT_FALSE(fs::exists(outside / "deeper"));
    }

    // Both links lead inside the project: followed.
    fs::remove(p.dir + "/Intermediate");
    fs::create_symlink(p.dir + "/real-build", p.dir + "/Intermediate");
    CProjectSettings settings = p.project.GetSettings();
    settings.intermediate = "Intermediate";
    settings.output = "Output";
    p.project.ApplySettings(settings);
    EXPECT_TRUE(p.project.BuildProject()) << p.ui.buildText;
    EXPECT_TRUE(FileSystem::IsRegularFile(p.dir + "/real-build/a.out"));
    EXPECT_TRUE(FileSystem::IsRegularFile(p.dir + "/real-build/Demo.debug"));

    // The settings name a folder outside, through the link: the user's choice.
    settings.intermediate = realOutside + "/obj";
    settings.output = outside.Path();
    p.project.ApplySettings(settings);
    EXPECT_TRUE(p.project.BuildProject()) << p.ui.buildText;
    EXPECT_NE(ReadText(outside / "Demo.debug"), "keep");
    p.project.Clean();
    EXPECT_FALSE(fs::exists(outside / "obj/a.out"));
}

} // namespace

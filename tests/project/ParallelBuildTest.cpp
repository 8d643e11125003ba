// A build of many files compiles them side by side and writes exactly what a build of one file
// after another writes: the same lines in project order, the same failures and error count,
// the same link and strip after.
#include <algorithm>

#include <gtest/gtest.h>

#include "project/BuildTestProject.h"
#include "project/COrderedJobs.h"

namespace {

const int kFiles = 400;

class ParallelBuildTest : public testing::Test {
protected:
    void TearDown() override { COrderedJobs::SetWorkerLimit(0); }

    // Files m0 .. m399; those named in `bad` do not compile, each with a message of its own.
    void AddFiles(const std::vector<int>& bad)
    {
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            const bool fails = std::find(bad.begin(), bad.end(), i) != bad.end();
            p.AddSource("src/m" + n + ".lua", fails ? "x" + n + " = = " + n + "\n" : "v" + n + " = " + n + "\n");
        }
    }

    // The Build tab of a build with all files out of date, run by `workers` at once.
    std::string CleanBuild(unsigned workers, bool expected)
    {
        COrderedJobs::SetWorkerLimit(workers);
        p.project.Clean();
        EXPECT_EQ(p.project.BuildProject(), expected);
        return p.ui.buildText;
    }

    BuildTestProject p;
};

TEST_F(ParallelBuildTest, FailingFilesInTheMiddleGiveTheSequentialTextAndEveryObjectIsMade)
{
    AddFiles({150, 151, 273});
    const std::string sequential = CleanBuild(1, false);
    ASSERT_NE(sequential.find("m150.lua\nluac: " + p.Entry(150).GetPath() + ":1: unexpected symbol near `='\n"
                              "m151.lua\nluac: "),
              std::string::npos);
    ASSERT_TRUE(sequential.ends_with("m399.lua\n3 error(s), build terminated\n"));
    const std::string parallel = CleanBuild(0, false);
    EXPECT_EQ(parallel, sequential);
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(FileSystem::Exists(p.Entry(i).GetObjectPath()), i != 150 && i != 151 && i != 273) << i;
    EXPECT_FALSE(FileSystem::Exists(p.project.GetDebugPath()));
}

TEST_F(ParallelBuildTest, AGoodProjectLinksAllObjectsInProjectOrderThenStripsAndLists)
{
    AddFiles({});
    p.SetListing(true);
    const std::string sequential = CleanBuild(1, true);
    ASSERT_TRUE(sequential.ends_with("m399.lua\nLinking\nLink complete\n"));
    const std::string parallel = CleanBuild(0, true);
    EXPECT_EQ(parallel, sequential);
    EXPECT_TRUE(FileSystem::Exists(p.project.GetReleasePath()));
    EXPECT_TRUE(FileSystem::Exists(p.project.GetListingPath()));

    // Two objects older than their sources: just those are compiled, in order, then linked.
    SetTime(p.Entry(7).GetObjectPath(), TimeAt(2000));
    SetTime(p.Entry(300).GetObjectPath(), TimeAt(2000));
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "m7.lua\nm300.lua\nLinking\nLink complete\n");
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
}

} // namespace

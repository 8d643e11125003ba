// The sources memo answers only for the stamp it was told, keeps what was remembered across a
// save and a reread, keeps only what the last build asked about, and drops a damaged file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "project/CChunkSourcesMemo.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Found(CChunkSourcesMemo& memo, const std::string& path, const std::string& stamp)
{
    std::vector<std::string_view> sources;
    if (!memo.Find(path, stamp, sources))
        return {"(not known)"};
    return std::vector<std::string>(sources.begin(), sources.end());
}

} // namespace

TEST(ChunkSourcesMemo, AnswersForItsStampAcrossSavesAndRereads)
{
    TempDir dir;
    const std::string file = dir / "memo";
    const std::vector<std::string> two = {"@/p/a.lua", "@/p/b:c\n.lua"};   // any byte in a name
    {
        CChunkSourcesMemo memo;
        memo.Use(file);
        memo.Remember("/p/a.out", "1 2 3", {"@/p/a.lua"});
        memo.Remember("/p/all.debug", "4 5 6", two);
        EXPECT_EQ(Found(memo, "/p/a.out", "1 2 4"), std::vector<std::string>{"(not known)"});
        memo.Remember("/p/a.out", "1 2 4", {"@/q/a.lua"});   // compiled again, elsewhere
        memo.Save();
        // Kept in memory after the save, as the next build of the same process finds it.
        memo.Use(file);
        EXPECT_EQ(Found(memo, "/p/a.out", "1 2 4"), std::vector<std::string>{"@/q/a.lua"});
        EXPECT_EQ(Found(memo, "/p/a.out", "1 2 3"), std::vector<std::string>{"(not known)"});
        memo.Save();   // all.debug was not asked about by this build
    }
    CChunkSourcesMemo reread;
    reread.Use(file);
    EXPECT_EQ(Found(reread, "/p/a.out", "1 2 4"), std::vector<std::string>{"@/q/a.lua"});
    EXPECT_EQ(Found(reread, "/p/all.debug", "4 5 6"), std::vector<std::string>{"(not known)"});
    reread.Remember("/p/all.debug", "4 5 6", two);
    reread.Save();

    CChunkSourcesMemo third;
    third.Use(file);
    EXPECT_EQ(Found(third, "/p/all.debug", "4 5 6"), two);
    EXPECT_EQ(Found(third, "/p/a.out", "1 2 4"), std::vector<std::string>{"@/q/a.lua"});

    // A damaged memo (cut short, or a length that runs past its end) is dropped whole.
    std::string text;
    ASSERT_TRUE(FileSystem::ReadFile(file, text));
    for (const std::string& damaged : {text.substr(0, text.size() - 2), "999999:" + text}) {
        ASSERT_TRUE(FileSystem::WriteFile(file, damaged));
        CChunkSourcesMemo memo;
        memo.Use(file);
        EXPECT_EQ(Found(memo, "/p/a.out", "1 2 4"), std::vector<std::string>{"(not known)"}) << damaged;
        EXPECT_EQ(Found(memo, "/p/all.debug", "4 5 6"), std::vector<std::string>{"(not known)"}) << damaged;
    }
}

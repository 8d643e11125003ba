// Replacing a file that may be a planted symbolic link, a file written by another program under a
// fresh name, where a path really leads, and telling one version of a file from another.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Checks what FileSystem does when one file takes the place of another, using real links and files
// in temporary directories. A second directory often stands for a place outside, so a write that
// went through a link would show there. Names sorts a directory's entries, because directory
// iteration has no fixed order, and comparing the full list also catches a temporary file left
// behind. The identity test works as a chain, in which each version is compared with the one
// before it.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileReplacementTest, ReplaceFileReplacesALinkItselfAndLeavesItsTarget)
{
    TempDir dir;
    TempDir outside;
    WriteText(outside / "victim", "keep");
    fs::create_symlink(outside / "victim", dir / "out");
    fs::create_symlink(outside / "missing", dir / "dangling");
    // With this mask a new file gets 0666 & ~027 = 0640, the owner and group bits expected below.
    // The mask belongs to the whole process, so both results are kept in variables and the mask is
    // put back before an ASSERT can leave the test.
    const mode_t previous = umask(027);
    const bool replaced = FileSystem::ReplaceFile(dir / "out", "new");
    const bool replacedDangling = FileSystem::ReplaceFile(dir / "dangling", "new");
    umask(previous);

    ASSERT_TRUE(replaced);
    ASSERT_TRUE(replacedDangling);
    EXPECT_EQ(ReadText(outside / "victim"), "keep");
    // Opening a dangling link for writing would create the file it names, so the target must still
    // be absent.
    EXPECT_FALSE(fs::exists(outside / "missing"));
    for (const char* name : {"out", "dangling"}) {
        EXPECT_FALSE(FileSystem::IsSymbolicLink(dir / name)) << name;
        EXPECT_EQ(ReadText(dir / name), "new") << name;
        EXPECT_EQ(fs::status(dir / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) << name;
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"dangling", "out"}));
}

// The way the build lets luac write an output: an empty file under a fresh name beside it,
// then a rename that replaces a link there (not a directory).
TEST(FileReplacementTest, AFileMadeBesideIsRenamedOverALinkButNotADirectory)
{
    TempDir dir;
    TempDir outside;
    WriteText(outside / "victim", "keep");
    fs::create_symlink(outside / "victim", dir / "a.out");
    WriteText(dir / "kept.out", "old");
    // In 0604 others may read but the group may not, which the usual umasks do not produce.
    // Finding it on the new file below therefore shows that it was taken over from the old one.
    ASSERT_EQ(chmod((dir / "kept.out").c_str(), 0604), 0);

    std::string temp;
    ASSERT_TRUE(FileSystem::CreateFileBeside(dir / "a.out", temp));
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir.Path()));
    EXPECT_EQ(ReadText(temp), "");
    WriteText(temp, "chunk");
    ASSERT_TRUE(FileSystem::RenameOver(temp, dir / "a.out"));
    EXPECT_EQ(ReadText(dir / "a.out"), "chunk");
    EXPECT_FALSE(FileSystem::IsSymbolicLink(dir / "a.out"));
    EXPECT_EQ(ReadText(outside / "victim"), "keep");

    // The first temporary file was renamed away, so temp can take a new name here. This second
    // file stays in place for the failing rename below.
    ASSERT_TRUE(FileSystem::CreateFileBeside(dir / "kept.out", temp));
    EXPECT_EQ(fs::status(temp).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read)
        << "a replaced file keeps its mode";

    fs::create_directory(dir / "taken");
    // Cleared so that the value checked comes from the call under test and not from an earlier
    // one.
    errno = 0;
    EXPECT_FALSE(FileSystem::RenameOver(temp, dir / "taken"));
    EXPECT_EQ(errno, EISDIR);
    errno = 0;
    EXPECT_FALSE(FileSystem::CreateFileBeside(dir / "missing/x.out", temp));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileReplacementTest, ResolvedPathFollowsEveryLinkOnTheWay)
{
    TempDir dir;
    TempDir outside;
    fs::create_directory(outside / "real");
    fs::create_symlink(outside.Path(), dir / "escape");
    // The temporary directory may itself lie behind a link, so the expected path has to be
    // resolved as well.
    const std::string realOutside = fs::canonical(outside.Path()).string();
    EXPECT_EQ(FileSystem::ResolvedPath(dir / "escape/real"), realOutside + "/real");
    EXPECT_EQ(FileSystem::ResolvedPath(dir / "escape/real/../real/."), realOutside + "/real");
    EXPECT_EQ(FileSystem::ResolvedPath(dir / "escape/none"), "");
    EXPECT_TRUE(FileSystem::IsSymbolicLink(dir / "escape"));
    // Only the last part of the path counts: this directory is reached through a link but is not
    // one.
    EXPECT_FALSE(FileSystem::IsSymbolicLink(dir / "escape/real"));
    EXPECT_FALSE(FileSystem::IsSymbolicLink(dir / "none"));
}

// Another program may rewrite a file in place (a new time or size) or replace it (a new inode
// with the same size and time): each is a new version.
TEST(FileReplacementTest, IdentityTellsRewrittenAndReplacedFilesApart)
{
    TempDir dir;
    WriteText(dir / "f.lua", "one\n");
    // A time far in the past cannot coincide with the time a later write gets from the clock.
    FileSystem::FileTime pinned{1000000000, 5};
    ASSERT_TRUE(FileSystem::SetLastWriteTime(dir / "f.lua", pinned));
    FileSystem::FileIdentity loaded;
    ASSERT_TRUE(FileSystem::GetIdentity(dir / "f.lua", loaded));
    FileSystem::FileIdentity now;
    ASSERT_TRUE(FileSystem::GetIdentity(dir / "f.lua", now));
    EXPECT_EQ(now, loaded);

    // The lambdas capture nothing, so they convert to the plain function pointer in apply.
    struct Change {
        const char* what;
        void (*apply)(const std::string& path);
        bool timePutBack;
    } changes[] = {
        {"same size, new time", [](const std::string& path) { WriteText(path, "two\n"); }, false},
        {"new size, time put back", [](const std::string& path) { WriteText(path, "three\n"); }, true},
        {"replaced, size and time put back",
         [](const std::string& path) {
             // The new file is written while the old one still exists, so the two cannot share an
             // inode; the rename then puts the new inode under the old name.
             WriteText(path + ".new", "one\n");
             fs::rename(path + ".new", path);
         },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(dir / "f.lua");
        if (change.timePutBack) {
            ASSERT_TRUE(FileSystem::SetLastWriteTime(dir / "f.lua", pinned));
        }
        ASSERT_TRUE(FileSystem::GetIdentity(dir / "f.lua", now));
        EXPECT_NE(now, loaded);
        loaded = now;
    }
    EXPECT_FALSE(FileSystem::GetIdentity(dir / "gone.lua", now));
}

} // namespace

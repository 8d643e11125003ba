// Path rules: normalising, joining, relative paths in the shell's form, the parts of a name,
// the stored backslash form, and the program's own directory.
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

// Drives the Path functions from tables of inputs and expected results, most of which are pure
// text and need no such files on disk. This pair serves the normalising test, while tests with
// more columns declare a row type of their own. The loops use EXPECT and print the input, so one
// bad row is named and the rest still run. Where a result depends on the process or the
// installation, the expected value is asked of the system at run time.
struct Case {
    const char* input;
    const char* expected;
};

// An empty result means that getcwd failed; the caller asserts against it before building paths
// from it.
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST(PathTest, Normalize)
{
    // A ".." above the root is dropped, so "/../a" gives "/a", but in a relative path it has to
    // stay: in "../a/../../b" the second ".." cancels "a" and "../../b" remains. A path that
    // cancels out completely becomes ".", whereas empty input stays empty. Backslashes and "..."
    // are ordinary name characters.
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a/b/c", "/a/b/c"},
        {"/a//b///c/", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../..", "/"},
        {"/../a", "/a"},
        {"a/b/..", "a"},
        {"a/..", "."},
        {"./main.lua", "main.lua"},
        {"../a/../../b", "../../b"},
        {"a/../../b", "../b"},
        {"/dir with space/x\\y.lua", "/dir with space/x\\y.lua"},
        {"/a/...", "/a/..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path::Normalize(c.input), c.expected) << c.input;
}

TEST(PathTest, Join)
{
    struct JoinCase {
        const char* dir;
        const char* rest;
        const char* expected;
    };
    // An absolute second part replaces the directory, and an empty directory leaves just the
    // normalised second part. The rows with "." and ".." inside the directory check that it is
    // normalised too, while ".demo" only begins with a dot and must survive.
    const JoinCase cases[] = {
        {"/work/demo", "./main.lua", "/work/demo/main.lua"},
        {"/work/demo", "../lib/util.lua", "/work/lib/util.lua"},
        {"/work/demo/", "sub//x.lua", "/work/demo/sub/x.lua"},
        {"/work/demo", "/etc/other.lua", "/etc/other.lua"},
        {"/work/demo", ".", "/work/demo"},
        {"/", "a", "/a"},
        {"", "a/./b", "a/b"},
        // A plain name joined to a directory that is normal, or nearly so.
        {"/work/demo", "x.out", "/work/demo/x.out"},
        {"/work/demo", "..", "/work"},
        {"/work/./demo", "x.out", "/work/demo/x.out"},
        {"/work/../demo", "x.out", "/demo/x.out"},
        {"/work//demo", "x.out", "/work/demo/x.out"},
        {"/work/demo/..", "x.out", "/work/x.out"},
        {"/work/.demo", "x.out", "/work/.demo/x.out"},
        {"work/demo", "x.out", "work/demo/x.out"},
        // Entries as a project file stores them: names after leading "./".
        {"/work/demo", "././sub/x.lua", "/work/demo/sub/x.lua"},
        {"/work/demo", "./sub/../x.lua", "/work/demo/x.lua"},
        {"/work/demo", ".//x.lua", "/work/demo/x.lua"},
        {"/work/demo", "./sub/", "/work/demo/sub"},
        {"/work/demo", "./", "/work/demo"},
        {"/", "./a/b", "/a/b"},
        {"/work/demo/.", "./x.lua", "/work/demo/x.lua"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(Path::Join(c.dir, c.rest), c.expected) << c.dir << " + " << c.rest;
}

TEST(PathTest, RelativeTakesTheShellsForm)
{
    struct RelativeCase {
        const char* dir;
        const char* target;
        const char* expected;
    };
    // Whole parts are compared, not characters: "demonstration.lua" begins like "demo" but is a
    // sibling, hence "../demonstration.lua". From "/work/demo/deep" to "/other/x.lua" no part is
    // shared, so three ".." come first. A target below the directory gets a leading "./".
    const RelativeCase cases[] = {
        {"/work/demo", "/work/demo/main.lua", "./main.lua"},
        {"/work/demo", "/work/demo/sub/x.lua", "./sub/x.lua"},
        {"/work/demo", "/work/lib/util.lua", "../lib/util.lua"},
        {"/work/demo/deep", "/other/x.lua", "../../../other/x.lua"},
        {"/work/demo", "/work/demo", "."},
        {"/work/demo/", "/work/demo/./", "."},
        {"/work/demo", "/work", ".."},
        {"/work/demo", "/work/demonstration.lua", "../demonstration.lua"},
        {"/", "/a.lua", "./a.lua"},
        {"/work/demo", "/work/demo/../demo/x/../main.lua", "./main.lua"},
    };
    for (const RelativeCase& c : cases)
        EXPECT_EQ(Path::Relative(c.dir, c.target), c.expected) << c.dir << " -> " << c.target;
}

TEST(PathTest, RelativeAndMakeAbsoluteUseTheCurrentDirectory)
{
    const std::string cwd = CurrentDirectory();
    ASSERT_FALSE(cwd.empty());
    // The "x/.." cancels out as text, so no directory x has to exist.
    EXPECT_EQ(Path::MakeAbsolute("x/../main.lua"), Path::Normalize(cwd + "/main.lua"));
    EXPECT_EQ(Path::MakeAbsolute("/a/./b"), "/a/b");
    EXPECT_EQ(Path::MakeAbsolute("."), Path::Normalize(cwd));
    // Both arguments may be relative, and the next line mixes an absolute directory with a
    // relative target; both are measured from the current directory.
    EXPECT_EQ(Path::Relative(".", "main.lua"), "./main.lua");
    EXPECT_EQ(Path::Relative(cwd, "sub/main.lua"), "./sub/main.lua");
}

TEST(PathTest, PartsOfAName)
{
    struct PartsCase {
        const char* path;
        const char* fileName;
        const char* baseName;
        const char* directory;
    };
    // The last dot of the file name ends the base name, so "archive.tar.gz" gives "archive.tar". A
    // leading dot starts no extension, and a dot in a directory, as in "/w.d/noext", does not
    // count. The directory is empty for a bare name but "/" for a file in the root.
    const PartsCase cases[] = {
        {"a/b/main.lua", "main.lua", "main", "a/b"},
        {"/main.lua", "main.lua", "main", "/"},
        {"main.lua", "main.lua", "main", ""},
        {"/w/archive.tar.gz", "archive.tar.gz", "archive.tar", "/w"},
        {"/w/.hidden", ".hidden", ".hidden", "/w"},
        {"/w/noext", "noext", "noext", "/w"},
        {"/w.d/noext", "noext", "noext", "/w.d"},
        {"/w//x.lua", "x.lua", "x", "/w"},
    };
    for (const PartsCase& c : cases) {
        EXPECT_EQ(Path::FileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(Path::BaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(Path::Directory(c.path), c.directory) << c.path;
    }
}

TEST(PathTest, AbsoluteAndEqual)
{
    EXPECT_TRUE(Path::IsAbsolute("/a"));
    EXPECT_FALSE(Path::IsAbsolute("a/b"));
    EXPECT_FALSE(Path::IsAbsolute(""));
    // Equality is decided on the normalised text, so neither ".." nor a doubled slash makes a
    // difference.
    EXPECT_TRUE(Path::Equal("/w/demo/../demo//main.lua", "/w/demo/main.lua"));
    EXPECT_FALSE(Path::Equal("/w/demo/Main.lua", "/w/demo/main.lua")) << "letter case counts";
    EXPECT_FALSE(Path::Equal("/w/demo/main.lua", "/w/demo/main.lua.bak"));
}

TEST(PathTest, StoredFormUsesBackslashes)
{
    // Only the separators change; the leading "./" or "../" is kept, so converting there and back
    // gives the same text.
    EXPECT_EQ(Path::ToStored("./main.lua"), ".\\main.lua");
    EXPECT_EQ(Path::ToStored("../lib/util.lua"), "..\\lib\\util.lua");
    EXPECT_EQ(Path::FromStored("..\\lib\\util.lua"), "../lib/util.lua");
    EXPECT_EQ(Path::FromStored(Path::ToStored("./a/b/c.lua")), "./a/b/c.lua");
}

TEST(PathTest, ModuleDirIsWhereTheTestsRun)
{
    // ModuleDir is expected to give a path without links, so the configured directory is resolved
    // before comparing. With a null buffer realpath allocates the result, which the test must
    // free.
    char* real = realpath(CORVEL_BIN_DIR, nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(Path::ModuleDir(), real);
    free(real);
}

} // namespace

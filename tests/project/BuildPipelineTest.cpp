// The build pipeline with the real luac: what reaches the Build tab, which compiler runs happen
// (seen through the file times of their outputs), and what the build leaves on disk.
#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lua/LuaApi.h"
#include "platform/FileStamp.h"
#include "project/BuildTestProject.h"
#include "project/BuildTools.h"

namespace {

// Runs builds, single-file compiles and cleans on a real project and checks the exact Build tab
// text and the files left on disk. Many tests share one pattern: build once so the products exist,
// call PinTimes to give them made-up times kept in `pinned`, change one thing, build again.
// Rewritten then tells from a changed time which files a compiler run replaced. PinTimes has to
// follow a successful build, because setting the time of a missing file fails the test.
// RunChunkForHits runs the linked result, which shows which sources went in and in what order.
class BuildPipelineTest : public testing::Test {
protected:
    // Sources oldest, then objects, then the debug chunk, then release and listing: a state in
    // which nothing is out of date, with times no compiler run could reproduce.
    void PinTimes()
    {
        pinned.clear();
        for (const auto& entry : p.project.GetFiles()) {
            Pin(entry->GetPath(), TimeAt(1000));
            Pin(entry->GetObjectPath(), TimeAt(900));
        }
        Pin(p.project.GetDebugPath(), TimeAt(800));
        Pin(p.project.GetReleasePath(), TimeAt(700));
        // The listing exists only when the setting is on, and SetTime reports a failure for a
        // missing file. It shares the release chunk's time, since both come after the debug chunk.
        if (FileSystem::Exists(p.project.GetListingPath()))
            Pin(p.project.GetListingPath(), TimeAt(700));
    }
    // Remembers the time asked for, not one read back, so Rewritten relies on the file system
    // storing it exactly. Pinning a path a second time replaces its entry.
    void Pin(const std::string& path, const FileSystem::FileTime& time)
    {
        SetTime(path, time);
        pinned[path] = time;
    }
    // `at` throws for a path that was never pinned, so a wrong path fails the test instead of
    // passing as unchanged. A file that has vanished fails inside GetTime.
    bool Rewritten(const std::string& path) { return GetTime(path) != pinned.at(path); }

    BuildTestProject p;
    std::map<std::string, FileSystem::FileTime> pinned;
};

// Runs a linked chunk in a bare state and returns the global `hits` it leaves.
double RunChunkForHits(const std::string& path)
{
    lua_State* L = lua_open();
    // Stays -1 if the chunk cannot be loaded or stops with an error. A chunk that runs but never
    // sets `hits` gives 0, because lua_tonumber turns nil into 0.
    double hits = -1;
    if (luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0) {
        lua_pushstring(L, "hits");
        lua_gettable(L, LUA_GLOBALSINDEX);
        hits = lua_tonumber(L, -1);
    }
    lua_close(L);
    return hits;
}

TEST_F(BuildPipelineTest, TwoFailingFilesOfThreeAreAllCompiledAndStopTheBuild)
{
    p.AddSource("a.lua", "x = 1\n");
    std::string b = p.AddSource("b.lua", "x = = 1\n");
    std::string c = p.AddSource("c.lua", "local function(\n");

    // The failure in b.lua must not keep c.lua from being compiled: all three names appear before
    // the closing count.
    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\n" + "b.lua\n" + "luac: " + b + ":1: unexpected symbol near `='\n" +
                                  "c.lua\n" + "luac: " + c + ":1: <name> expected near `('\n" +
                                  "2 error(s), build terminated\n");
    // The good file keeps its object although the build failed; only the link is held back.
    EXPECT_TRUE(FileSystem::Exists(p.Entry(0).GetObjectPath()));
    EXPECT_FALSE(FileSystem::Exists(p.project.GetDebugPath()));
    // The tab is brought forward once for the whole build, not once for each file or error.
    EXPECT_EQ(p.ui.buildTabActivations, 1);
}

TEST_F(BuildPipelineTest, FirstBuildMakesEveryProduct)
{
    p.AddSource("a.lua", "hits = (hits or 0) + 1\n");
    // Works only after a.lua: in project order hits becomes 0 + 1 = 1, then 1 * 10 = 10. The other
    // way round this line would multiply nil, the chunk would fail and RunChunkForHits would
    // return -1.
    p.AddSource("sub/b.lua", "hits = hits * 10\n");
    p.SetListing(true);

    ASSERT_TRUE(p.project.BuildProject());
    // The tab shows the bare file name, so sub/b.lua appears as b.lua.
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\nb.lua\nLinking\nLink complete\n");
    // Project order is run order.
    EXPECT_EQ(RunChunkForHits(p.project.GetDebugPath()), 10);
    EXPECT_EQ(RunChunkForHits(p.project.GetReleasePath()), 10);
    // rfind with position 0 can match only at the start, so this is a "begins with" test. luac
    // names the main function (luac) when it joins several files; a single file keeps its own
    // name, as the rebuild test below expects.
    EXPECT_EQ(ReadText(p.project.GetListingPath()).rfind("\nmain <(luac):0>", 0), 0u);
}

TEST_F(BuildPipelineTest, UpToDateBuildRunsNoCompiler)
{
    p.AddSource("a.lua", "x = 1\n");
    p.AddSource("b.lua", "y = 2\n");
    p.SetListing(true);
    ASSERT_TRUE(p.project.BuildProject());
    PinTimes();

    EXPECT_TRUE(p.project.BuildProject());
    // "Link complete" is printed even when there was nothing to do. The missing "Linking" line is
    // what tells that no link ran.
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
    for (const auto& [path, time] : pinned)
        EXPECT_FALSE(Rewritten(path)) << path;
}

TEST_F(BuildPipelineTest, TouchingOneSourceRecompilesOnlyItThenLinksStripsAndLists)
{
    std::string a = p.AddSource("a.lua", "x = 1\n");
    std::string b = p.AddSource("b.lua", "y = 2\n");
    p.SetListing(true);
    ASSERT_TRUE(p.project.BuildProject());
    PinTimes();
    // Moves b.lua from 1000 to 100 seconds ago, past its object at 900. SetTime leaves `pinned`
    // alone, which is fine because only outputs are asked about below.
    SetTime(b, TimeAt(100));

    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "b.lua\nLinking\nLink complete\n");
    EXPECT_FALSE(Rewritten(p.Entry(0).GetObjectPath()));
    EXPECT_TRUE(Rewritten(p.Entry(1).GetObjectPath()));
    // The change has to travel down the chain: the new object is newer than the debug chunk pinned
    // at 800 seconds ago, and the new debug chunk is newer than the release chunk and listing at
    // 700.
    EXPECT_TRUE(Rewritten(p.project.GetDebugPath()));
    EXPECT_TRUE(Rewritten(p.project.GetReleasePath()));
    EXPECT_TRUE(Rewritten(p.project.GetListingPath()));
}

TEST_F(BuildPipelineTest, ListingOnlyWhenSwitchedOn)
{
    p.AddSource("a.lua", "x = 1\n");
    ASSERT_TRUE(p.project.BuildProject());
    EXPECT_TRUE(FileSystem::Exists(p.project.GetReleasePath()));
    // SetListing was not called, so this also fixes the default of a new project: a release chunk
    // but no listing.
    EXPECT_FALSE(FileSystem::Exists(p.project.GetListingPath()));
}

TEST_F(BuildPipelineTest, OutOfDateComparesFullPrecisionAndEqualIsUpToDate)
{
    std::string source = p.AddSource("a.lua", "x = 1\n");
    ASSERT_TRUE(p.project.BuildProject());
    const std::string object = p.Entry(0).GetObjectPath();
    // The source has 500 nanoseconds, so an object at 500 or 501 is up to date and one at 499 is
    // not. All three share the same second, and a comparison of whole seconds could not tell them
    // apart.
    struct Case {
        int64_t objectNanoseconds;
        bool outOfDate;
    } cases[] = {{500, false}, {501, false}, {499, true}};
    // Taken once, before the loop: a second TimeAt call could fall in the next second and spoil a
    // comparison that must differ in nanoseconds only.
    FileSystem::FileTime sourceTime = TimeAt(50, 500);
    for (const Case& c : cases) {
        FileSystem::FileTime objectTime = sourceTime;
        objectTime.nanoseconds = c.objectNanoseconds;
        SetTime(source, sourceTime);
        SetTime(object, objectTime);
        EXPECT_EQ(p.Entry(0).IsOutOfDate(), c.outOfDate) << c.objectNanoseconds;
        EXPECT_EQ(IsNewer(source, object), c.outOfDate) << c.objectNanoseconds;
    }
    // The same time stamp: Build does not recompile the file.
    PinTimes();
    // 850 seconds ago is still older than the debug chunk's 800, so the object does not make the
    // link due and the tab shows only "Link complete".
    FileSystem::FileTime same = TimeAt(850, 5);
    Pin(source, same);
    Pin(object, same);
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
    EXPECT_FALSE(Rewritten(object));
}

TEST_F(BuildPipelineTest, MissingFilesAreOutOfDateAndNewer)
{
    std::string source = p.AddSource("a.lua", "x = 1\n");
    const std::string object = p.Entry(0).GetObjectPath();
    EXPECT_TRUE(p.Entry(0).IsOutOfDate()); // no object yet
    EXPECT_TRUE(IsNewer(source, object));
    // Now the missing file is the first argument. IsNewer says true whichever of the two is
    // missing, so a missing file leads to work being done, not skipped.
    EXPECT_TRUE(IsNewer(object, source));
    ASSERT_TRUE(p.project.BuildProject());
    ASSERT_TRUE(FileSystem::RemoveFile(source));
    // The object is still there, but without its source it does not count as up to date. The next
    // test shows what a build then reports.
    EXPECT_TRUE(p.Entry(0).IsOutOfDate());
}

TEST_F(BuildPipelineTest, MissingSourceIsCompiledAndTheCompilersComplaintIsItsError)
{
    std::string gone = Path::Join(p.dir, "gone.lua");
    // AddFile takes a path with nothing behind it. AddSource would have written the file first.
    p.project.AddFile(gone);
    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "gone.lua\nluac: cannot read " + gone +
                                  ": No such file or directory\n1 error(s), build terminated\n");
}

TEST_F(BuildPipelineTest, ListingSurvivesCleanAndRebuildAllRewritesIt)
{
    std::string a = p.AddSource("a.lua", "x = 1\n");
    p.SetListing(true);
    ASSERT_TRUE(p.project.BuildProject());
    const std::string listing = p.project.GetListingPath();
    // Text no compiler would write, so the checks below can tell a kept listing from a new one.
    ASSERT_TRUE(FileSystem::WriteFile(listing, "stale"));
    SetTime(listing, TimeAt(10));
    // The build above has already activated the tab, so Clean is checked against this count and
    // not against 0.
    int activations = p.ui.buildTabActivations;

    p.project.Clean();
    // Clean starts the text afresh and prints no project header.
    EXPECT_EQ(p.ui.buildText, "Deleting intermediate files\nDeleting output files\n");
    EXPECT_EQ(p.ui.buildTabActivations, activations);
    EXPECT_FALSE(FileSystem::Exists(p.Entry(0).GetObjectPath()));
    EXPECT_FALSE(FileSystem::Exists(p.project.GetDebugPath()));
    EXPECT_FALSE(FileSystem::Exists(p.project.GetReleasePath()));
    EXPECT_EQ(ReadText(listing), "stale");

    // Clean removed the debug chunk, so everything is made again, and the listing dated 10 seconds
    // ago is older than the new chunk.
    ASSERT_TRUE(p.project.BuildProject());
    std::string rewritten = ReadText(listing);
    EXPECT_NE(rewritten.find("main <" + a + ":0>"), std::string::npos) << rewritten;
}

TEST_F(BuildPipelineTest, CompileIgnoresUpToDateAndDoesNotLink)
{
    p.AddSource("a.lua", "x = 1\n");
    p.AddSource("b.lua", "y = 2\n");
    ASSERT_TRUE(p.project.BuildProject());
    PinTimes();

    // The object, pinned at 900 seconds ago, is newer than its source at 1000, so a build would
    // skip this file. CompileFile compiles it regardless.
    EXPECT_TRUE(p.project.CompileFile(p.Entry(1)));
    EXPECT_EQ(p.ui.buildText, p.Header() + "b.lua\n");
    EXPECT_FALSE(Rewritten(p.Entry(0).GetObjectPath()));
    EXPECT_TRUE(Rewritten(p.Entry(1).GetObjectPath()));
    // The debug chunk is now older than the object of b.lua; bringing it up to date is left to the
    // next build.
    EXPECT_FALSE(Rewritten(p.project.GetDebugPath()));
    EXPECT_FALSE(Rewritten(p.project.GetReleasePath()));
}

TEST_F(BuildPipelineTest, CompileShowsTheCompilersMessage)
{
    std::string bad = p.AddSource("bad.lua", "x = = 1\n");
    EXPECT_FALSE(p.project.CompileFile(p.Entry(0)));
    // Unlike a build, a single compile adds no error count after the compiler's message.
    EXPECT_EQ(p.ui.buildText, p.Header() + "bad.lua\nluac: " + bad + ":1: unexpected symbol near `='\n");
}

TEST_F(BuildPipelineTest, DirectoriesThatCannotBeMadeEndTheBuild)
{
    p.AddSource("a.lua", "x = 1\n");
    ASSERT_TRUE(FileSystem::WriteFile(Path::Join(p.dir, "taken"), "a file, not a directory"));
    // The first case needs two new levels, Build and Obj, and only one is ever made. The second
    // finds a file in the way. In the third the intermediate directory is fine and the output
    // directory fails.
    struct Case {
        std::string intermediate, output, message;
    } cases[] = {
        {"Build/Obj", "Output", "Cannot create intermediate directory\n"},
        {"taken", "Output", "Cannot create intermediate directory\n"},
        {"Intermediate", "taken", "Cannot create output directory\n"},
    };
    for (const Case& c : cases) {
        // Starts from the current settings so that only the two directories change from case to
        // case.
        CProjectSettings settings = p.project.GetSettings();
        settings.intermediate = c.intermediate;
        settings.output = c.output;
        p.project.ApplySettings(settings);
        EXPECT_FALSE(p.project.BuildProject()) << c.intermediate;
        EXPECT_EQ(p.ui.buildText, p.Header() + c.message) << c.intermediate;
        // Both directories are dealt with before the first compile, so even the third case, whose
        // intermediate directory is usable, leaves no object.
        EXPECT_FALSE(FileSystem::Exists(p.Entry(0).GetObjectPath())) << c.intermediate;
    }
    EXPECT_FALSE(FileSystem::Exists(Path::Join(p.dir, "Build")));
}

TEST_F(BuildPipelineTest, TwoEntriesSharingAnObjectFileStopTheBuild)
{
    std::string first = p.AddSource("a/util.lua", "hits = (hits or 0) + 1\n");
    std::string second = p.AddSource("b/util.lua", "hits = (hits or 0) + 100\n");
    // The premise of the test: objects are named after the file alone, so the folders a and b do
    // not keep them apart.
    ASSERT_EQ(p.Entry(0).GetObjectPath(), p.Entry(1).GetObjectPath());

    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Cannot build: " + first + " and " + second + " would both compile to " +
                                  p.Entry(0).GetObjectPath() + "; rename one of them\n");
    // The clash is found before anything is compiled, so not even the first entry's object
    // appears.
    EXPECT_FALSE(FileSystem::Exists(p.Entry(0).GetObjectPath()));
    EXPECT_FALSE(FileSystem::Exists(p.project.GetDebugPath()));
}

TEST_F(BuildPipelineTest, LinkThatPrintsFailsWithoutLinkComplete)
{
    p.AddSource("a.lua", "x = 1\n");
    ASSERT_TRUE(p.project.BuildProject());
    PinTimes();
    // A debug path that cannot be written: the link complains.
    const std::string debugPath = p.project.GetDebugPath();
    // A directory in the chunk's place exists and is newer than the pinned object, yet the link
    // must still be tried.
    ASSERT_TRUE(FileSystem::RemoveFile(debugPath));
    ASSERT_TRUE(FileSystem::EnsureDirectory(debugPath));
    p.ui.buildText.clear();

    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Linking\nluac: cannot open output file " + debugPath +
                                  ": Is a directory\n");
    // A failed link ends the build there: the release chunk of the earlier build is not touched.
    EXPECT_FALSE(Rewritten(p.project.GetReleasePath()));
}

TEST_F(BuildPipelineTest, HostileSourceNameIsOneArgumentAndRunsNothing)
{
    const std::string name = "q\"uo te $(touch PWNED) `touch PWNED2` 'x'\nnl.lua";
    std::string source = p.AddSource(name, "hits = 7\n");
    std::string previous = std::filesystem::current_path().string();
    // A `touch` run by a shell would create its file in the current directory, so this makes it
    // land where the last two checks look.
    std::filesystem::current_path(p.dir);

    bool built = p.project.BuildProject();
    // Restored before any check, so the process does not stay in a directory that is removed with
    // the project.
    std::filesystem::current_path(previous);

    EXPECT_TRUE(built) << p.ui.buildText;
    EXPECT_EQ(p.ui.buildText, p.Header() + name + "\nLinking\nLink complete\n");
    EXPECT_EQ(RunChunkForHits(p.project.GetDebugPath()), 7);
    EXPECT_FALSE(FileSystem::Exists(Path::Join(p.dir, "PWNED")));
    EXPECT_FALSE(FileSystem::Exists(Path::Join(p.dir, "PWNED2")));
}

TEST_F(BuildPipelineTest, FailedCompileLeavesNoObjectAndADamagedObjectIsCompiledAgain)
{
    const std::string source = p.AddSource("a.lua", "hits = 1\n");
    ASSERT_TRUE(p.project.BuildProject());
    const std::string object = p.Entry(0).GetObjectPath();

    // What a full disk leaves: a truncated object, newer than its source.
    const std::string whole = ReadText(object);
    ASSERT_TRUE(FileSystem::WriteFile(object, whole.substr(0, whole.size() / 2)));
    // By time alone the half-written object is now up to date, so only its content can make the
    // build compile it again.
    SetTime(source, TimeAt(100));
    p.ui.buildText.clear();
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\nLinking\nLink complete\n");
    // Compiling the same source again gives the same bytes, so the object is whole once more.
    EXPECT_EQ(ReadText(object), whole);

    ASSERT_TRUE(FileSystem::WriteFile(source, "hits = = 1\n"));
    EXPECT_FALSE(p.project.BuildProject());
    // The object of the earlier good build has to go as well, or a later link could pick up code
    // that no longer matches the source.
    EXPECT_FALSE(FileSystem::Exists(object));
}

// The memo beside the objects holds what each chunk named when it had its stamp: an up-to-date
// build believes it (seen by a memo that says the object came from elsewhere), and a damaged or
// cut short memo is dropped or read as fewer entries.
TEST_F(BuildPipelineTest, WhatAnUnchangedChunkNamesIsRemembered)
{
    p.AddSource("a.lua", "hits = 1\n");
    ASSERT_TRUE(p.project.BuildProject());
    // Only chunks that have settled are remembered.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    p.ui.buildText.clear();
    ASSERT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
    const std::string memo = Path::Join(p.project.GetIntermediateDir(), "chunk-sources.memo");
    ASSERT_TRUE(FileSystem::Exists(memo));
    // The memo is written without waiting for the disk: whatever prefix of it a crash leaves
    // is read as fewer entries or dropped, never as another answer.
    const std::string whole = ReadText(memo);
    // Tries every shorter length from 0, an empty file, to one byte less than the whole. None of
    // them may cost a recompile, since the object itself is sound.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        ASSERT_TRUE(FileSystem::WriteFile(memo, whole.substr(0, cut)));
        p.ui.buildText.clear();
        ASSERT_TRUE(p.project.BuildProject());
        ASSERT_EQ(p.ui.buildText, p.Header() + "Link complete\n") << "cut at " << cut;
    }

    // Writes a field as its length, a colon and the text: "@/elsewhere/a.lua" becomes
    // "17:@/elsewhere/a.lua". The length lets a path hold any character.
    auto field = [](const std::string& text) { return std::to_string(text.size()) + ":" + text; };
    const std::string object = p.Entry(0).GetObjectPath();
    // Carries the object's real stamp, so the entry counts as current and its false source name is
    // believed. The leading @ is how Lua marks a chunk name that is a file name.
    const std::string forged = field(object) + field(FileStamp::Of(object)) + field("1") + field("@/elsewhere/a.lua");
    ASSERT_TRUE(FileSystem::WriteFile(memo, forged));
    p.ui.buildText.clear();
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\nLinking\nLink complete\n");

    // Cuts the final "lua": the last field still promises 17 characters but only 14 follow, so the
    // entry is not believed and nothing is recompiled.
    ASSERT_TRUE(FileSystem::WriteFile(memo, forged.substr(0, forged.size() - 3)));
    p.ui.buildText.clear();
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
    EXPECT_EQ(RunChunkForHits(p.project.GetDebugPath()), 1);
}

TEST_F(BuildPipelineTest, ChangedFileListRelinks)
{
    p.AddSource("a.lua", "hits = (hits or 0) + 1\n");
    p.AddSource("b.lua", "hits = (hits or 0) + 100\n");
    ASSERT_TRUE(p.project.BuildProject());
    ASSERT_EQ(RunChunkForHits(p.project.GetDebugPath()), 101);
    PinTimes();

    // By their times the objects and the chunk are still up to date; only the list of files has
    // changed, and that alone must cause a link.
    p.project.RemoveFile(&p.Entry(1));
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Linking\nLink complete\n");
    EXPECT_EQ(RunChunkForHits(p.project.GetDebugPath()), 1);

    // AddFile and not AddSource, which would write b.lua again. Its old object stays valid, so the
    // tab shows a link but no compile.
    p.project.AddFile(Path::Join(p.dir, "b.lua"));
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Linking\nLink complete\n");
    EXPECT_EQ(RunChunkForHits(p.project.GetDebugPath()), 101);
    // A further build finds nothing to do, so the changed list causes one link and not one on
    // every build.
    EXPECT_TRUE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "Link complete\n");
}

// The chunks name the folder they were compiled in; breakpoints match the names, so a moved
// folder's outputs are out of date however new they look.
TEST_F(BuildPipelineTest, MovedProjectFolderIsCompiledAgain)
{
    p.AddSource("a.lua", "hits = 1\n");
    // Writes the project file that is opened from the new place below.
    ASSERT_TRUE(p.project.SaveProject());
    ASSERT_TRUE(p.project.BuildProject());
    TempDir elsewhere;
    const std::string moved = elsewhere / "moved";
    // A rename keeps the file times, so every output still looks up to date after the move.
    std::filesystem::rename(p.dir, moved);

    FakeProjectUI ui;
    CProject project(ui);
    ASSERT_TRUE(project.OpenProjectFile(moved + "/Demo.lpr"));
    EXPECT_TRUE(project.BuildProject());
    EXPECT_EQ(ui.buildText, p.Header() + "a.lua\nLinking\nLink complete\n");
    // Puts the folder back where p and its TempDir expect it.
    std::filesystem::rename(moved, p.dir);
}

// The compiler would wait for ever on a FIFO, as a source or as an output.
TEST_F(BuildPipelineTest, FifosAreNeitherCompiledNorWritten)
{
    const std::string source = p.AddSource("a.lua", "x = 1\n");
    ASSERT_TRUE(FileSystem::RemoveFile(source));
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    EXPECT_FALSE(p.project.BuildProject());
    EXPECT_EQ(p.ui.buildText, p.Header() + "a.lua\nCannot compile " + source + ": it is not a regular file\n" +
                                  "1 error(s), build terminated\n");

    ASSERT_TRUE(FileSystem::RemoveFile(source));
    ASSERT_TRUE(FileSystem::WriteFile(source, "x = 1\n"));
    p.SetListing(true);
    // In the order a build makes them, so each round gets one step further before it meets the
    // FIFO.
    const std::string outputs[] = {p.Entry(0).GetObjectPath(), p.project.GetDebugPath(), p.project.GetReleasePath(),
                                   p.project.GetListingPath()};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        // The result is ignored because the file may not exist yet, but a file left by an earlier
        // round has to go or mkfifo would fail.
        FileSystem::RemoveFile(output);
        ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
        SetTime(output, TimeAt(5000)); // older than everything: due to be written
        EXPECT_FALSE(p.project.BuildProject());
        // Searches instead of comparing the whole text, because the lines before the message
        // differ with how far the round got.
        EXPECT_NE(p.ui.buildText.find("Cannot write " + output + ": it is not a regular file\n"), std::string::npos)
            << p.ui.buildText;
        ASSERT_TRUE(FileSystem::RemoveFile(output));
    }
    // With the last FIFO gone the same project builds, so the refusals left nothing behind that
    // blocks it.
    EXPECT_TRUE(p.project.BuildProject()) << p.ui.buildText;
}

// A prefix is joined to the output directory: one with a separator, or "." or "..", is refused
// by the build and by Clean, so nothing outside the build's directories is written or deleted.
TEST_F(BuildPipelineTest, PrefixThatLeavesTheOutputDirectoryIsRefused)
{
    p.AddSource("a.lua", "x = 1\n");
    const std::string victim = Path::Join(p.dir, "victim");
    // These are the files the first prefix would reach: Output joined with ../victim leads to
    // victim.debug and victim.release in the project folder.
    WriteText(victim + ".debug", "keep");
    WriteText(victim + ".release", "keep");
    for (const std::string prefix : {"../victim", "..", ".", "sub/x", "a\\b"}) {
        SCOPED_TRACE(prefix);
        CProjectSettings settings = p.project.GetSettings();
        settings.prefix = prefix;
        p.project.ApplySettings(settings);
        EXPECT_FALSE(p.project.BuildProject());
        EXPECT_EQ(p.ui.buildText, p.Header() + "Cannot build: the output file prefix \"" + prefix +
                                      "\" holds a / or \\ or is . or ..\n");
        // Only the output half of Clean is refused; the intermediate files are still dealt with.
        p.project.Clean();
        EXPECT_EQ(p.ui.buildText, "Deleting intermediate files\nDeleting output files\nOutput files not deleted: "
                                  "the output file prefix \"" + prefix + "\" holds a / or \\ or is . or ..\n");
    }
    EXPECT_EQ(ReadText(victim + ".debug"), "keep");
    EXPECT_EQ(ReadText(victim + ".release"), "keep");
    // Compares lists of names, not a count, so a failure shows which file was written. The
    // iterator throws if Output does not exist, so the directory has to be there even though the
    // builds were refused.
    EXPECT_EQ(std::vector<std::string>(), [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path::Join(p.dir, "Output")))
            names.push_back(e.path().string());
        return names;
    }());
}

} // namespace

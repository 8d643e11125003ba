// Tests of one project entry: the breakpoint set and its bounds, the file record's bytes,
// reading damaged records, valid lines read from chunks compiled by the real luac, and relocation.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/FakeBuildLog.h"
#include "project/FakeProjectPrompts.h"
#include "project/IBreakpointMarkers.h"
#include "project/LprBytes.h"
#include "project/LuacChunk.h"
#include "support/TempDir.h"

namespace {

// Project "Demo" in a temp directory with one entry, main.lua.
class CProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NewProject takes no arguments and gets its answers from the prompts, so they must be set
        // first.
        ui.newProject = CNewProjectAnswers{"Demo", dir.Path(), PROJECT_TYPE_EMPTY};
        ASSERT_TRUE(project.NewProject());
        project.AddFile(dir / "main.lua");
        ASSERT_EQ(project.GetFiles().size(), 1u);
        // The project owns the entry; this plain pointer is good only as long as the project keeps
        // it in its list.
        entry = project.GetFiles()[0].get();
        project.AddBreakpointListener([this] { ++notifications; });
        // Saving last clears the modified flag that adding the file set, so each test starts from
        // an unmodified project.
        SaveClean();
    }

    void SaveClean() { ASSERT_TRUE(project.SaveProject()); }

    // This goes through the entry's public operations, so it marks the project modified and raises
    // notifications. Tests that check either must save or take their count afterwards.
    void SetBreakpoints(const std::vector<int>& lines)
    {
        entry->ClearBreakpoints();
        for (int line : lines)
            entry->AddBreakpoint(line);
    }

    // The chunk is written to the object path, which is where LoadValidLines and
    // RelocateBreakpoints look for it.
    bool CompileEntry(const std::string& source, bool stripped = false)
    {
        return CompileWithLuac(entry->GetPath(), source, entry->GetObjectPath(), stripped);
    }

    TempDir dir;
    // No workspace: the project runs without a tree or editors to tell.
    FakeProjectPrompts ui;
    FakeBuildLog log;
    // The project is given ui and log, so it is declared after them: it is built once they exist
    // and destroyed before they are.
    CProject project{ui, log};
    CProjectFile* entry = nullptr;
    int notifications = 0;
};

class RecordingMarkers : public IBreakpointMarkers {
public:
    void ClearBreakpointMarkers() override { calls.push_back(0); }
    void AddBreakpointMarker(int line) override { calls.push_back(line); }
    std::vector<int> calls; // 0 for a clear
};

TEST_F(CProjectFileTest, DerivedPaths)
{
    EXPECT_EQ(entry->GetPath(), dir / "main.lua");
    EXPECT_EQ(entry->GetRelativePath(), "./main.lua");
    EXPECT_EQ(entry->GetFileName(), "main.lua");
    EXPECT_EQ(entry->GetBaseName(), "main");
    EXPECT_EQ(entry->GetObjectPath(), dir / "Intermediate/main.out");
}

TEST_F(CProjectFileTest, MatchesPathByNormalisedOrCurrentDirectoryForm)
{
    EXPECT_TRUE(entry->MatchesPath(dir / "main.lua"));
    EXPECT_TRUE(entry->MatchesPath(dir / "./sub/../main.lua"));
    EXPECT_FALSE(entry->MatchesPath(dir / "Main.lua"));
    EXPECT_FALSE(entry->MatchesPath("main.lua")); // resolved against the current directory

    // The current directory belongs to the whole process, so it is put back before the temp
    // directory goes. The checks in between are EXPECT, which lets a failure still reach the
    // restoring line.
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    EXPECT_TRUE(entry->MatchesPath("main.lua"));
    EXPECT_TRUE(entry->MatchesPath("./main.lua"));
    std::filesystem::current_path(cwd);
}

TEST_F(CProjectFileTest, EveryBreakpointOperationMarksTheProjectModified)
{
    struct Step {
        const char* what;
        std::function<void(CProjectFile&)> apply;
        std::vector<int> after;
        int low;
        int high;
    };
    // Each row starts from the set the row above left, so the order matters. Adding 7 twice or
    // removing the absent 5 leaves the set alone but still counts as an operation. An empty set
    // has the bounds NO_LOW and 0.
    const std::vector<Step> steps = {
        {"add 7", [](CProjectFile& e) { e.AddBreakpoint(7); }, {7}, 7, 7},
        {"add 3", [](CProjectFile& e) { e.AddBreakpoint(3); }, {3, 7}, 3, 7},
        {"add 7 again", [](CProjectFile& e) { e.AddBreakpoint(7); }, {3, 7}, 3, 7},
        {"add 12", [](CProjectFile& e) { e.AddBreakpoint(12); }, {3, 7, 12}, 3, 12},
        {"remove 12", [](CProjectFile& e) { e.RemoveBreakpoint(12); }, {3, 7}, 3, 7},
        {"remove absent 5", [](CProjectFile& e) { e.RemoveBreakpoint(5); }, {3, 7}, 3, 7},
        {"remove 3", [](CProjectFile& e) { e.RemoveBreakpoint(3); }, {7}, 7, 7},
        {"remove 7", [](CProjectFile& e) { e.RemoveBreakpoint(7); }, {}, CProjectFile::NO_LOW, 0},
        {"add 4", [](CProjectFile& e) { e.AddBreakpoint(4); }, {4}, 4, 4},
        {"clear", [](CProjectFile& e) { e.ClearBreakpoints(); }, {}, CProjectFile::NO_LOW, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Saving resets the modified flag, so a true value below can only come from this step. The
        // notification count is read after the save for the same reason.
        SaveClean();
        int before = notifications;
        step.apply(*entry);
        EXPECT_TRUE(project.IsModified());
        EXPECT_EQ(notifications, before + 1);
        EXPECT_EQ(entry->GetBreakpoints(), step.after);
        // Bounds shrink as well as grow: removing 12 from {3, 7, 12} brings the high one back to
        // 7, and removing 3 raises the low one to 7.
        EXPECT_EQ(entry->GetBreakpointLow(), step.low);
        EXPECT_EQ(entry->GetBreakpointHigh(), step.high);
        for (int line : step.after)
            EXPECT_TRUE(entry->HasBreakpoint(line));
    }
}

TEST_F(CProjectFileTest, MarkersAreClearedThenAddedPerBreakpoint)
{
    SetBreakpoints({9, 1, 4});
    RecordingMarkers markers;
    entry->ApplyBreakpointMarkers(markers);
    EXPECT_EQ(markers.calls, (std::vector<int>{0, 1, 4, 9}));
}

TEST_F(CProjectFileTest, RecordBytes)
{
    struct Case {
        std::vector<int> breakpoints;
        std::string bytes;
    };
    // The path is stored with backslashes although GetRelativePath gives forward slashes. Lines
    // set as 9, 2, 30 are written in ascending order, after their bounds 2 and 30.
    const Case cases[] = {
        {{}, LprRaw("\x0A.\\main.lua\xFF\xFF\xFF\x7F\0\0\0\0\0\0\0\0")},
        {{9, 2, 30}, LprRecord(".\\main.lua", 2, 30, {2, 9, 30})},
    };
    for (const Case& c : cases) {
        SetBreakpoints(c.breakpoints);
        CArchiveWriter writer;
        entry->Store(writer);
        EXPECT_EQ(writer.Bytes(), c.bytes);
    }
}

TEST_F(CProjectFileTest, LoadResolvesStoredPathAndRecomputesBounds)
{
    // Stored bounds are nonsense on purpose; repeated lines merge; the following byte stays unread.
    CArchiveReader reader(LprRecord("..\\lib\\util.lua", 100, -5, {8, 2, 8}) + "Z");
    CProjectFile loaded(&project);
    ASSERT_TRUE(loaded.Load(reader, "/work/demo"));
    EXPECT_EQ(loaded.GetPath(), "/work/lib/util.lua");
    EXPECT_EQ(loaded.GetRelativePath(), "../lib/util.lua");
    EXPECT_EQ(loaded.GetBreakpoints(), (std::vector<int>{2, 8}));
    EXPECT_EQ(loaded.GetBreakpointLow(), 2);
    EXPECT_EQ(loaded.GetBreakpointHigh(), 8);
    // Load stops exactly at the end of its record, so whatever follows in the archive can be read
    // next.
    EXPECT_EQ(reader.Remaining(), 1u);

    CArchiveReader negative(LprString(".\\a.lua") + LprInt(1) + LprInt(1) + LprInt(-3));
    ASSERT_TRUE(loaded.Load(negative, "/work/demo"));
    EXPECT_EQ(loaded.GetPath(), "/work/demo/a.lua");
    EXPECT_TRUE(loaded.GetBreakpoints().empty());
    EXPECT_EQ(loaded.GetBreakpointLow(), CProjectFile::NO_LOW);
}

TEST_F(CProjectFileTest, DamagedRecordsAreRefused)
{
    const std::string whole = LprRecord(".\\main.lua", 2, 9, {2, 9});
    // The record is cut at every length short of the whole, so the end falls inside the path, the
    // bounds, the count and the lines in turn.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        CArchiveReader reader(whole.substr(0, size));
        CProjectFile loaded(&project);
        EXPECT_FALSE(loaded.Load(reader, dir.Path()));
    }
    // The count announces 2000000000 lines but only one follows, so the load has to fail when the
    // data runs out.
    CArchiveReader hostile(LprString(".\\main.lua") + LprInt(1) + LprInt(1) + LprInt(2000000000) + LprInt(1));
    CProjectFile loaded(&project);
    EXPECT_FALSE(loaded.Load(hostile, dir.Path()));
}

TEST_F(CProjectFileTest, ValidLineSearches)
{
    ASSERT_TRUE(CompileEntry(kLines349));
    ASSERT_TRUE(entry->LoadValidLines());
    struct Case {
        int line, next, prev, nearest;
    };
    // The valid lines are 3, 4 and 9. Next and previous exclude the line itself, and 0 means there
    // is none. Nearest is the first valid line at or after the given one, or else the last: 6
    // gives 9 although 4 is closer, and 10 gives 9. At INT_MAX and INT_MIN, stepping to line + 1
    // or line - 1 would overflow.
    const Case cases[] = {
        {1, 3, 0, 3},   {3, 4, 0, 3},  {4, 9, 3, 4},         {6, 9, 4, 9},         {9, 0, 4, 9},
        {10, 0, 9, 9},  {0, 3, 0, 3},  {INT_MAX, 0, 9, 9},   {INT_MIN, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(entry->NextValidLine(c.line), c.next);
        EXPECT_EQ(entry->PrevValidLine(c.line), c.prev);
        EXPECT_EQ(entry->NearestValidLine(c.line), c.nearest);
    }
    for (int line = 0; line <= 10; ++line)
        EXPECT_EQ(entry->IsValidLine(line), line == 3 || line == 4 || line == 9) << line;
}

TEST_F(CProjectFileTest, RelocationMovesAndMergesOntoValidLines)
{
    ASSERT_TRUE(CompileEntry(kLines349));
    SetBreakpoints({1, 5, 9, 12});
    SaveClean();
    EXPECT_TRUE(entry->RelocateBreakpoints());
    EXPECT_EQ(entry->GetBreakpoints(), (std::vector<int>{3, 9}));
    EXPECT_EQ(entry->GetBreakpointLow(), 3);
    EXPECT_EQ(entry->GetBreakpointHigh(), 9);
    EXPECT_FALSE(project.IsModified()); // the project's part

    // The result tells whether the set changed, so a second run over the same object returns
    // false.
    EXPECT_FALSE(entry->RelocateBreakpoints()); // already on valid lines
    EXPECT_EQ(entry->GetBreakpoints(), (std::vector<int>{3, 9}));
}

// A run's start reads no object of a file without breakpoints; its lines are those of the
// object as it is when they are next asked for.
TEST_F(CProjectFileTest, AFileWithoutBreakpointsReadsItsLinesWhenAsked)
{
    ASSERT_TRUE(CompileEntry(kLines349));
    ASSERT_TRUE(entry->LoadValidLines());
    ASSERT_TRUE(CompileEntry("local a = 1\nlocal b = 2\n"));
    EXPECT_FALSE(entry->RelocateBreakpoints());
    EXPECT_EQ(entry->NearestValidLine(9), 2);
    EXPECT_TRUE(entry->IsValidLine(1));
    EXPECT_FALSE(entry->IsValidLine(3));
}

TEST_F(CProjectFileTest, NestedFunctionLinesAreValid)
{
    ASSERT_TRUE(CompileEntry("local x = 1\nlocal function f(a)\n  local y = a * 2\n  return y\nend\nprint(f(x))\n"));
    ASSERT_TRUE(entry->LoadValidLines());
    for (int line : {1, 3, 4, 5, 6})
        EXPECT_TRUE(entry->IsValidLine(line)) << line;
    EXPECT_FALSE(entry->IsValidLine(2));
}

TEST_F(CProjectFileTest, MissingOrDamagedChunkChangesNothing)
{
    SetBreakpoints({1, 5});
    EXPECT_FALSE(entry->RelocateBreakpoints()); // no .out yet
    EXPECT_EQ(entry->GetBreakpoints(), (std::vector<int>{1, 5}));

    // A failed load keeps the valid lines of the last good one.
    ASSERT_TRUE(CompileEntry(kLines349));
    ASSERT_TRUE(entry->LoadValidLines());
    // The text begins with the Lua signature, so looking at that alone would not be enough to
    // reject it.
    dir.Write("Intermediate/main.out", "\x1bLua\x50 this is not a chunk");
    EXPECT_FALSE(entry->LoadValidLines());
    EXPECT_TRUE(entry->IsValidLine(9));
    // Relocation goes by the object file, not by the lines still held from the last good load;
    // with those, 1 and 5 would have moved to 3 and 9.
    EXPECT_FALSE(entry->RelocateBreakpoints());
    EXPECT_EQ(entry->GetBreakpoints(), (std::vector<int>{1, 5}));
}

TEST_F(CProjectFileTest, StrippedChunkDropsEveryBreakpoint)
{
    // Stripping removes the line information, so the chunk loads but has no valid lines. With
    // nowhere to move to, the breakpoints are dropped and the result is true, unlike a failed
    // load, which keeps them.
    ASSERT_TRUE(CompileEntry(kLines349, true));
    SetBreakpoints({3, 9});
    EXPECT_TRUE(entry->RelocateBreakpoints());
    EXPECT_TRUE(entry->GetBreakpoints().empty());
    EXPECT_EQ(entry->GetBreakpointLow(), CProjectFile::NO_LOW);
    EXPECT_EQ(entry->GetBreakpointHigh(), 0);
}

} // namespace

// A program file is loaded once in a child before the IDE loads it: a child that dies (Lua
// 5.0's loader crashes on some damaged chunks) or never finishes means no run and a message
// naming the file; a chunk the loader refuses cleanly still goes the usual way.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "DebugSession.h"
#include "debugger/ChunkCheck.h"
#include "debugger/DebugTexts.h"
#include "platform/FileStamp.h"
#include "platform/Path.h"
#include "support/TestFiles.h"

namespace {

const std::string kRunner = Path::ModuleDir() + "/lua";

// A checker that dies as the crashing loader does.
std::string CrashingChecker(const std::string& dir)
{
    const std::string path = Path::Join(dir, "crashing-check");
    WriteText(path, "#!/bin/sh\nkill -SEGV $$\n");
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST(ChunkCheck, TellsLoadableRefusedAndDamagedChunksApart)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    const std::string chunk = s.build.project.GetDebugPath();
    std::string reason;
    EXPECT_EQ(ChunkCheck::Run(kRunner, chunk, reason), ChunkCheck::kLoads);
    const std::string bytes = ReadText(chunk);
    const std::string truncated = chunk + ".truncated";
    WriteText(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(ChunkCheck::Run(kRunner, truncated, reason), ChunkCheck::kRefused);
    EXPECT_EQ(ChunkCheck::Run(CrashingChecker(s.build.dir), chunk, reason), ChunkCheck::kDamaged);
    EXPECT_NE(reason.find("crashed"), std::string::npos) << reason;
    EXPECT_EQ(ChunkCheck::Run(s.build.dir + "/no-such-checker", chunk, reason), ChunkCheck::kUnchecked);
}

// A chunk that loaded is not checked again until it changes: counted by a checker that notes
// each of its runs before it loads the chunk.
TEST(ChunkCheck, AnUnchangedChunkThatLoadedIsCheckedOnce)
{
    DebugSession s;
    s.Add("main.lua", "local a = 1\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    const std::string chunk = s.build.project.GetDebugPath();
    const std::string runs = Path::Join(s.build.dir, "runs");
    const std::string checker = Path::Join(s.build.dir, "counting-check");
    // The build's directory name holds a quote.
    auto word = [](const std::string& text) {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    WriteText(checker, "#!/bin/sh\necho x >> " + word(runs) + "\nexec " + word(kRunner) + " \"$@\"\n");
    chmod(checker.c_str(), 0755);
    const std::string memo = Path::Join(s.build.dir, "memo");
    auto checks = [&] {
        std::string text;
        return TryReadText(runs, text) ? text.size() / 2 : 0;
    };
    std::string reason;
    // Just written (as a build has just linked it): remembered by its bytes too.
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(checks(), 1u);
    // Other bytes of the same length written in place within the clock's tick may keep the
    // stamp (here the memo is given the new one): they are still checked anew.
    const std::string bytes = ReadText(chunk);
    std::string other = bytes;
    other.back() = static_cast<char>(other.back() ^ 1);
    WriteText(chunk, other);
    const std::string rewritten = ReadText(memo);
    WriteText(memo, rewritten.substr(0, rewritten.find('\n') + 1) + FileStamp::Of(chunk) +
                        rewritten.substr(rewritten.find('\n', rewritten.find('\n') + 1)));
    ChunkCheck::RunRemembered(checker, chunk, memo, reason);
    EXPECT_EQ(checks(), 2u);
    WriteText(chunk, bytes);
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(checks(), 3u);
    // Settled: the stamp alone answers, the chunk is not read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(checks(), 3u);
    EXPECT_NE(ReadText(memo).find("\nsettled\n"), std::string::npos);
    // Another checker, and the same bytes written again, are checked anew.
    EXPECT_EQ(ChunkCheck::RunRemembered(CrashingChecker(s.build.dir), chunk, memo, reason), ChunkCheck::kDamaged);
    WriteText(chunk, ReadText(chunk));
    EXPECT_EQ(ChunkCheck::RunRemembered(checker, chunk, memo, reason), ChunkCheck::kLoads);
    EXPECT_EQ(checks(), 4u);
}

TEST(ChunkCheck, ADamagedChunkStartsNoRunAndNoExecute)
{
    DebugSession s;
    s.Add("main.lua", "_ALERT('ran')\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    s.debugger.SetCheckerPath(CrashingChecker(s.build.dir));
    EXPECT_FALSE(s.debugger.PrepareRun());
    EXPECT_FALSE(s.debugger.GetEngine().IsOpen());
    EXPECT_FALSE(s.debugger.StartWorker() && s.WaitStop());
    ASSERT_FALSE(s.frame.messages.empty());
    const std::string expected = DebugTexts::kDamagedChunk + s.build.project.GetDebugPath() +
                                 DebugTexts::kDamagedChunkMiddle;
    EXPECT_EQ(s.frame.messages.back().rfind(expected, 0), 0u) << s.frame.messages.back();
    EXPECT_EQ(s.frame.output.find("ran"), std::string::npos);

    const std::string marker = s.build.dir + "/executed";
    const std::string interpreter = s.build.dir + "/fake-lua";
    WriteText(interpreter, "#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
    chmod(interpreter.c_str(), 0755);
    s.debugger.SetInterpreterPath(interpreter);
    const size_t before = s.frame.messages.size();
    s.debugger.ExecuteProgram();
    EXPECT_EQ(s.frame.messages.size(), before + 1);
    std::string text;
    EXPECT_FALSE(TryReadText(marker, text));
}

// Starting programs from argument vectors: detached starts that leave no child behind, the
// PATH search, and the words used for a child's wait status.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "support/TempDir.h"

namespace {

// Starts real programs through Process and checks the outcome from the parent's side: the error
// text, the wait status and whether a child remains. Detached programs cannot be waited for, so
// they leave a file in the fixture's directory, and the test polls for it with AppearsSoon.
// Programs started with Spawn are collected with Wait, whose status then goes to
// DescribeWaitStatus.
class ProcessTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // The detached program runs on its own; give it a generous while to leave its mark.
    static bool AppearsSoon(const std::string& path)
    {
        // Waits at most 1000 times 10 ms, about ten seconds, and stops as soon as the file exists.
        for (int i = 0; i < 1000 && !FileSystem::Exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FileSystem::Exists(path);
    }

    TempDir temp{"corvel-process-"};
    const std::string dir = temp.Path();
};

TEST_F(ProcessTest, DetachedProgramRunsWithItsArgumentsAndLeavesNoChild)
{
    const std::string mark = dir + "/mark";
    std::string error;
    // After the script, "sh" becomes $0, the odd text $1 and the mark's path $2. The quotes and
    // "$(b)" arrive unchanged only if no further shell reads the arguments on the way.
    ASSERT_TRUE(Process::SpawnDetached({"sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", "a $(b) \"c\"", mark}, true, error))
        << error;
    int ignored;
    // ECHILD means that there is no child at all, neither running nor ended and uncollected; a
    // child still running would give 0.
    EXPECT_EQ(waitpid(-1, &ignored, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(AppearsSoon(mark));
    std::string text;
    // The shell creates the file for the redirection before printf writes to it, so the file may
    // exist and still be empty.
    for (int i = 0; i < 1000 && text.empty(); ++i) {
        FileSystem::ReadFile(mark, text);
        if (text.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(text, "a $(b) \"c\"");
}

TEST_F(ProcessTest, DetachedStartThatFailsSaysWhy)
{
    struct Case {
        std::vector<std::string> argv;
        bool searchPath;
        std::string error;
    } cases[] = {
        {{dir + "/missing"}, false, "No such file or directory"},
        {{"corvel-no-such-program"}, true, "corvel-no-such-program was not found on PATH"},
        {{}, false, "no program given"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Process::SpawnDetached(c.argv, c.searchPath, error));
        EXPECT_EQ(error, c.error);
    }
    // A start that fails must not leave an uncollected child either.
    int ignored;
    EXPECT_EQ(waitpid(-1, &ignored, WNOHANG), -1);
}

TEST_F(ProcessTest, FindOnPath)
{
    std::string found;
    ASSERT_TRUE(Process::FindOnPath("sh", found));
    EXPECT_EQ(std::filesystem::path(found).filename(), "sh");
    EXPECT_FALSE(Process::FindOnPath("corvel-no-such-program", found));
    EXPECT_FALSE(Process::FindOnPath("", found));
    // A name with a '/' is taken as it is; a file that cannot be executed is no program.
    EXPECT_TRUE(Process::FindOnPath("/bin/sh", found));
    // The file is written without execute permission. The directory tried after it usually has
    // that bit, so the bit alone cannot make something a program.
    ASSERT_TRUE(FileSystem::WriteFile(dir + "/plain", "text"));
    EXPECT_FALSE(Process::FindOnPath(dir + "/plain", found));
    EXPECT_FALSE(Process::FindOnPath(dir, found));
}

TEST_F(ProcessTest, SpawnAndWaitGiveTheStatusWords)
{
    struct Case {
        const char* script;
        // In the last row the shell sends SIGTERM to itself, so the status reports signal 15 and
        // not an exit code.
        const char* words;
    } cases[] = {{"exit 0", "exit code 0"}, {"exit 7", "exit code 7"}, {"kill -TERM $$", "signal 15"}};
    for (const Case& c : cases) {
        int error = 0;
        pid_t pid = Process::Spawn({"/bin/sh", "-c", c.script}, -1, -1, -1, false, error);
        ASSERT_GT(pid, 0) << error;
        EXPECT_EQ(Process::DescribeWaitStatus(Process::Wait(pid)), c.words);
    }
    int error = 0;
    // A program that cannot be run is reported by Spawn itself, through -1 and the error number,
    // so there is no process to wait for.
    EXPECT_EQ(Process::Spawn({dir + "/missing"}, -1, -1, -1, false, error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(Process::Spawn({}, -1, -1, -1, false, error), -1);
    EXPECT_EQ(error, EINVAL);
}

} // namespace

// The process runner with real child processes: one stream for output and error in write
// order, the NUL rule, large output, failures that are reported, hostile arguments, reaping.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ApiError.h"
#include "platform/FileSystem.h"
#include "project/CExecutor.h"
#include "support/TempDir.h"

namespace {

// Collects the error reports made while it lives.
class ReportCollector {
public:
    ReportCollector()
    {
        // SetApiErrorReporter hands back the reporter it replaces, which the destructor installs
        // again. The lambda holds `this`, so the collector must stay in place until then.
        m_previous = SetApiErrorReporter([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_lock);
            reports.push_back(text);
        });
    }
    ~ReportCollector() { SetApiErrorReporter(m_previous); }
    std::vector<std::string> reports;

private:
    std::mutex m_lock;
    ApiErrorReporter m_previous;
};

class CExecutorTest : public testing::Test {
protected:
    // A failed assertion here skips the test body. With an empty dir, a path such as dir +
    // "/out.txt" would point at the root directory.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    static std::string Shell(CExecutor& executor, const std::string& script)
    {
        executor.Execute({"/bin/sh", "-c", script});
        return executor.GetOutput();
    }

    TempDir temp{"corvel-exec-"};
    // Members are built in the order declared, so temp must stay above dir, whose value comes from
    // it.
    const std::string dir = temp.Path();
    ReportCollector collector;
};

TEST_F(CExecutorTest, OutputAndErrorArriveInOneStreamInWriteOrder)
{
    CExecutor executor;
    // The writes alternate between the two streams, so "abcdef" needs one shared pipe. Two pipes
    // read one after the other could give "abefcd".
    EXPECT_EQ(Shell(executor, "printf ab; printf cd >&2; printf ef"), "abcdef");
    EXPECT_TRUE(executor.HasStarted());
    EXPECT_TRUE(collector.reports.empty());
}

TEST_F(CExecutorTest, SilentChildGivesEmptyTextAndSaveWritesAnEmptyFile)
{
    std::string path = dir + "/out.txt";
    // The old contents show that saving empty output truncates the file instead of leaving it as
    // it was.
    ASSERT_TRUE(FileSystem::WriteFile(path, "previous contents"));
    CExecutor executor;
    // Execute also returns 1 for a program that can't be started, so callers must ask HasStarted
    // to tell the two apart.
    EXPECT_EQ(executor.Execute({"/bin/true"}), 1);
    EXPECT_EQ(executor.GetOutput(), "");
    EXPECT_TRUE(executor.SaveOutput(path));
    std::string saved = "x";
    ASSERT_TRUE(FileSystem::ReadFile(path, saved));
    EXPECT_EQ(saved, "");
}

TEST_F(CExecutorTest, NulByteEndsTheText)
{
    std::string path = dir + "/out.txt";
    CExecutor executor;
    // The doubled backslash leaves \000 for the shell's printf, which writes five bytes; the text
    // stops after the first two.
    EXPECT_EQ(Shell(executor, "printf 'ab\\000cd'"), "ab");
    EXPECT_TRUE(executor.SaveOutput(path));
    std::string saved;
    ASSERT_TRUE(FileSystem::ReadFile(path, saved));
    EXPECT_EQ(saved, "ab");
}

TEST_F(CExecutorTest, SaveOutputIntoAMissingDirectoryFailsQuietly)
{
    CExecutor executor;
    Shell(executor, "printf listing");
    EXPECT_FALSE(executor.SaveOutput(dir + "/missing/out.txt"));
    EXPECT_TRUE(collector.reports.empty());
}

TEST_F(CExecutorTest, OutputLargerThanAPipeIsCapturedWhole)
{
    // Both streams, well past the 64 KiB a pipe holds, with the error part last.
    CExecutor executor;
    // tr turns the zero bytes into letters because a NUL would end the captured text. The second
    // pipeline starts only after the first has ended, so the size is 700000 + 3000 = 703000.
    std::string text = Shell(executor, "head -c 700000 /dev/zero | tr '\\000' x; head -c 3000 /dev/zero | tr '\\000' y >&2");
    ASSERT_EQ(text.size(), 703000u);
    EXPECT_EQ(text.find_first_not_of('x'), 700000u);
    EXPECT_EQ(text.substr(700000), std::string(3000, 'y'));
}

TEST_F(CExecutorTest, MissingProgramIsReportedOnceAndGivesNoOutput)
{
    CExecutor executor;
    EXPECT_EQ(executor.Execute({dir + "/no-such-program", "arg"}), 1);
    EXPECT_EQ(executor.GetOutput(), "");
    EXPECT_FALSE(executor.HasStarted());
    // With no child to wait for, the start error carries the errno and the wait status stays at
    // -1.
    EXPECT_EQ(executor.GetStartError(), ENOENT);
    EXPECT_EQ(executor.GetWaitStatus(), -1);
    ASSERT_EQ(collector.reports.size(), 1u);
    EXPECT_EQ(collector.reports[0], FormatApiError("CExecutor::PrepAndLaunchRedirectedChild::CreateProcess", ENOENT));
}

TEST_F(CExecutorTest, ScriptWithoutInterpreterLineIsNotHandedToAShell)
{
    // A script without "#!" would run under a shell if the runner fell back to one.
    std::string script = dir + "/script";
    ASSERT_TRUE(FileSystem::WriteFile(script, "touch '" + dir + "/ran'\n"));
    // Without execute permission the start would fail with EACCES and never reach the ENOEXEC
    // case.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    CExecutor executor;
    executor.Execute({script});
    EXPECT_FALSE(executor.HasStarted());
    EXPECT_EQ(executor.GetStartError(), ENOEXEC);
    EXPECT_FALSE(FileSystem::Exists(dir + "/ran"));
    EXPECT_EQ(collector.reports.size(), 1u);
}

TEST_F(CExecutorTest, HostileArgumentsArriveAsExactlyOneArgumentEach)
{
    const std::string marker = dir + "/PWNED";
    const std::vector<std::string> hostile = {
        "with space", "double\"quote", "single'quote", "$(touch " + marker + ")",
        "`touch " + marker + "`", "new\nline", "back\\slash", "", "*",
    };
    // printf repeats its format for each remaining argument, so every argument comes back in its
    // own brackets. If "with space" were split it would read "<with><space>", and a dropped empty
    // argument would lose its "<>".
    std::vector<std::string> argv = {"/usr/bin/printf", "<%s>"};
    std::string expected;
    for (const std::string& arg : hostile) {
        argv.push_back(arg);
        expected += "<" + arg + ">";
    }
    CExecutor executor;
    executor.Execute(argv);
    EXPECT_EQ(executor.GetOutput(), expected);
    EXPECT_FALSE(FileSystem::Exists(marker));
}

TEST_F(CExecutorTest, ChildIsCalledByTheGivenNameWhileTheProgramIsTheFullPath)
{
    CExecutor executor;
    // This overload takes the program's path apart from the argument list. luac starts its
    // messages with argv[0], hence "luac:" and not the full path.
    executor.Execute(std::string(CORVEL_BIN_DIR) + "/luac", {"luac", dir + "/absent.lua"});
    EXPECT_EQ(executor.GetOutput(), "luac: cannot read " + dir + "/absent.lua: No such file or directory\n");
}

TEST_F(CExecutorTest, ChildIsReapedAndItsWaitStatusKept)
{
    struct Case {
        std::string script;
        bool exited;
        // value is an exit code when exited is true and a signal number otherwise; in the last
        // script the shell kills itself.
        int value;
    } cases[] = {{"exit 0", true, 0}, {"exit 3", true, 3}, {"kill -9 $$", false, 9}};
    for (const Case& c : cases) {
        CExecutor executor;
        Shell(executor, c.script);
        int status = executor.GetWaitStatus();
        if (c.exited) {
            ASSERT_TRUE(WIFEXITED(status)) << c.script;
            EXPECT_EQ(WEXITSTATUS(status), c.value) << c.script;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.script;
            EXPECT_EQ(WTERMSIG(status), c.value) << c.script;
        }
        // No child of ours is left, not even a zombie.
        int ignored;
        // A result of 0 would mean a child still running, and a process id one that had ended
        // unreaped. Only -1 with ECHILD means there are none.
        EXPECT_EQ(waitpid(-1, &ignored, WNOHANG), -1) << c.script;
        EXPECT_EQ(errno, ECHILD) << c.script;
    }
}

TEST_F(CExecutorTest, RunEndsWhenTheOutputEndsAndNotBefore)
{
    // The grandchild keeps the output open after the child has exited; its text still counts.
    CExecutor executor;
    // The background subshell inherits the pipe, so end of file comes only when it ends too.
    // Stopping at the shell's exit would give just "early".
    EXPECT_EQ(Shell(executor, "(sleep 0.2; printf late) & printf early"), "earlylate");
}

TEST_F(CExecutorTest, StandardInputIsAPipeWithNothingInIt)
{
    CExecutor executor;
    EXPECT_EQ(Shell(executor, "if [ -p /dev/stdin ]; then printf pipe; fi"), "pipe");
}

TEST_F(CExecutorTest, ChildInheritsNoOtherDescriptorOfOurs)
{
    // A descriptor some other part of the process opened without close-on-exec stays ours too.
    int stray = open("/dev/null", O_RDONLY);
    // If a standard descriptor were closed, open would return a number below 3, which the child
    // has anyway, and the listing would prove nothing.
    ASSERT_GE(stray, 3);
    CExecutor executor;
    // $$ is the process id of the shell that the runner started, so the listing shows that shell's
    // descriptors. stray is closed only afterwards, so it is open while the child is launched.
    std::string listing = Shell(executor, "ls /proc/$$/fd");
    close(stray);
    EXPECT_EQ(listing, "0\n1\n2\n") << listing;
}

} // namespace

// The IDE ended as the out-of-memory killer (SIGKILL) or a log-out (SIGTERM) ends it, and started
// again, as a user does: the real corvel under the test's X server, driven by xdotool. The text
// typed before the end comes back from the start-up question and is saved with Ctrl+S, with the
// file's own code page and line ends; nothing is left in the recovery folder afterwards. The
// end by a log-out keeps the session as a close does.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/GuiTest.h"
#include "support/IdeFixture.h"

extern char** environ;

namespace {

struct Ending {
    const char* name;
    int signal;
    // SIGKILL cannot be caught: the copy written after the typing rested is all there is.
    bool waitForCopy;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

const Ending kEndings[] = {
    {"KilledOnceTheCopyIsWritten", SIGKILL, true},
    {"TerminatedRightAfterTyping", SIGTERM, false},
};

// Its output, without the last line end.
std::string Xdotool(const std::string& args)
{
    std::string output;
    if (FILE* pipe = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class RecoveryAfterKillTest : public testing::TestWithParam<Ending> {
protected:
    void TearDown() override
    {
        if (m_nPid > 0) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
    }

    std::string StateDir() const { return m_dir.File("state"); }
    std::string RecoveryDir() const { return StateDir() + "/Corvel/recovery"; }

    // corvel with settings and state in the scratch directory; its output is not wanted.
    void StartIde(const std::vector<std::string>& args)
    {
        const std::string program = std::string(CORVEL_BIN_DIR) + "/corvel";
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + m_dir.File("config"), "XDG_STATE_HOME=" + StateDir()};
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string(*entry).rfind("XDG_", 0) != 0)
                env.push_back(*entry);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        m_nPid = 0;
        posix_spawn(&m_nPid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
    }

    std::vector<std::string> ShownWindows()
    {
        return Lines(Xdotool("search --onlyvisible --pid " + std::to_string(m_nPid) + " --name ."));
    }
    // A shown window of the IDE whose name passes `wanted`; empty when none came in time.
    std::string WaitForWindow(const std::function<bool(const std::string&, const std::string&)>& wanted)
    {
        std::string found;
        WaitUntil(
            [&] {
                for (const std::string& id : ShownWindows())
                    if (wanted(id, Xdotool("getwindowname " + id)))
                        found = id;
                return !found.empty();
            },
            30000);
        return found;
    }
    bool IsShown(const std::string& window)
    {
        const std::vector<std::string> shown = ShownWindows();
        return std::find(shown.begin(), shown.end(), window) != shown.end();
    }
    std::string WaitForMainWindow()
    {
        return WaitForWindow([](const std::string&, const std::string& name) { return name.rfind("Corvel v1.0", 0) == 0; });
    }

    // The status of the IDE's end; -1 when it did not end in time.
    int WaitForEnd()
    {
        int status = -1;
        WaitUntil([&] { return waitpid(m_nPid, &status, WNOHANG) == m_nPid; }, 15000);
        m_nPid = 0;
        return status;
    }

    bool CopyHolds(const std::string& text) const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(RecoveryDir(), error))
            if (entry.path().extension() == ".recovery" &&
                ReadFileBytes(entry.path().string()).find(text) != std::string::npos)
                return true;
        return false;
    }

    bool RecoveryDirIsEmpty() const
    {
        std::error_code error;
        return std::filesystem::is_empty(RecoveryDir(), error) || !std::filesystem::exists(RecoveryDir());
    }

    // A click into the editor's empty space below the text, then the end of the text.
    void ClickIntoEditor(const std::string& window)
    {
        Xdotool("windowfocus --sync " + window);
        Xdotool("mousemove --window " + window + " 500 300 click 1");
        Xdotool("key ctrl+End");
    }

    CScratchDir m_dir;
    pid_t m_nPid = 0;
};

} // namespace

TEST_P(RecoveryAfterKillTest, TheTypedTextComesBackAtTheNextStart)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool was not found: run scripts/setup.sh";
    const std::string file = m_dir.File("work.lua");
    WriteFileBytes(file, "-- caf\xe9\r\nprint(1)\r\n");

    StartIde({file});
    const std::string first = WaitForMainWindow();
    ASSERT_FALSE(first.empty()) << "the IDE's window did not appear";
    ClickIntoEditor(first);
    Xdotool("type --delay 20 'x = 42\ny = 7'");
    if (GetParam().waitForCopy)
        ASSERT_TRUE(WaitUntil([&] { return CopyHolds("x = 42\r\ny = 7"); }, 20000)) << "no copy was written";
    else
        Xdotool("getwindowname " + first); // every key has reached the X server
    kill(m_nPid, GetParam().signal);
    const int status = WaitForEnd();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal) << "the signal's own end, after the copies";

    StartIde({});
    const std::string main = WaitForMainWindow();
    ASSERT_FALSE(main.empty());
    const std::string question =
        WaitForWindow([&](const std::string& id, const std::string& name) { return id != main && name == "Corvel"; });
    ASSERT_FALSE(question.empty()) << "no restore question";
    Xdotool("windowfocus --sync " + question);
    Xdotool("key Return");
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(question); }, 10000)) << "the question stayed";
    // The restored document is the active one: Ctrl+S writes it.
    Xdotool("windowfocus --sync " + main);
    Xdotool("key ctrl+s");
    const std::string typed = "-- caf\xe9\r\nprint(1)\r\nx = 42\r\ny = 7";
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(file) == typed; }, 10000)) << ReadFileBytes(file);

    // Nothing modified any more: even this end leaves nothing, and the copies of the first run
    // went with the restore.
    kill(m_nPid, SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(WaitForEnd()));
    EXPECT_TRUE(RecoveryDirIsEmpty());
}

// A log-out's SIGTERM keeps the session, so the next start without arguments reopens the
// project; a kill keeps nothing, and the next start is like a first one.
TEST_P(RecoveryAfterKillTest, TheOpenProjectIsReopenedAfterALogOutButNotAfterAKill)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool was not found: run scripts/setup.sh";
    ASSERT_EQ(RunCli({"new", "Demo", m_dir.Path(), "--hello"}), 0);
    StartIde({m_dir.File("Demo.lpr")});
    const auto named = [](const std::string& title) {
        return [title](const std::string&, const std::string& name) { return name == title; };
    };
    ASSERT_FALSE(WaitForWindow(named("Demo - Corvel v1.0 Beta")).empty()) << "the project did not open";
    kill(m_nPid, GetParam().signal);
    ASSERT_TRUE(WIFSIGNALED(WaitForEnd()));

    StartIde({});
    const bool kept = GetParam().signal != SIGKILL;
    EXPECT_FALSE(WaitForWindow(named(kept ? "Demo - Corvel v1.0 Beta" : "Corvel v1.0 Beta - [Lua1]")).empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, RecoveryAfterKillTest, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

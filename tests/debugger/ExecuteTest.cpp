// Execute: the built chunk runs in the stand-alone interpreter beside the program, detached,
// inside a terminal emulator when one is on PATH, else directly; a failure to start is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "DebugSession.h"
#include "debugger/DebugTexts.h"
#include "support/TestFiles.h"

namespace {

// Waits (bounded) for a file a detached child writes.
std::string WaitForFile(const std::string& path)
{
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        if (TryReadText(path, text) && !text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

// PATH set for the test, restored after.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

void WriteScript(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(FileSystem::WriteFile(path, text));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

TEST(Execute, RunsTheInterpreterInATerminalEmulator)
{
    for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
        SCOPED_TRACE(terminal);
        DebugSession s;
        s.Add("main.lua", "_ALERT(1)\n");
        ASSERT_TRUE(s.build.project.BuildProject());
        const std::string bin = s.build.dir + "/bin";
        std::filesystem::create_directories(bin);
        const std::string record = s.build.dir + "/args";
        // The recording path holds a quote, so it reaches the script through the environment.
        setenv("CORVEL_TEST_RECORD", record.c_str(), 1);
        WriteScript(bin + "/" + terminal, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$CORVEL_TEST_RECORD.tmp\"\n"
                                          "echo >> \"$CORVEL_TEST_RECORD.tmp\"\n"
                                          "/bin/mv \"$CORVEL_TEST_RECORD.tmp\" \"$CORVEL_TEST_RECORD\"\n");
        ScopedPath path(bin);
        s.debugger.ExecuteProgram();
        EXPECT_EQ(WaitForFile(record), "-e|" CORVEL_BIN_DIR "/lua|" + s.build.project.GetDebugPath() + "|\n");
        EXPECT_TRUE(s.frame.messages.empty());
    }
}

TEST(Execute, RunsTheInterpreterDirectlyWithoutATerminal)
{
    DebugSession s;
    const std::string record = s.build.dir + "/ran";
    s.Add("main.lua", "loadlib(\"stdlib.dll\")\nlocal f = io.open(\"" + record + "\", \"w\")\nf:write(\"ran\\n\")\nf:close()\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    ScopedPath path(s.build.dir + "/no-terminals-here");
    s.debugger.ExecuteProgram();
    EXPECT_EQ(WaitForFile(record), "ran\n");
    EXPECT_TRUE(s.frame.messages.empty());
}

TEST(Execute, AnInterpreterThatCannotBeStartedIsReported)
{
    DebugSession s;
    s.Add("main.lua", "_ALERT(1)\n");
    s.debugger.SetInterpreterPath(s.build.dir + "/missing/lua");
    s.debugger.ExecuteProgram();
    EXPECT_EQ(s.frame.messages, std::vector<std::string>{std::string(DebugTexts::kCannotExecute) + s.build.dir +
                                                         "/missing/lua: No such file or directory"});
}

// Execute: the built chunk runs in the stand-alone interpreter beside the program, detached,
// inside a terminal emulator that stays open to show the exit status; with no terminal, or an
// interpreter that cannot start, a message is shown instead.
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

// A stand-in terminal: records its arguments, then runs the command after its `skip` options
// with Enter on its input in the record's directory, writing what the window would show to
// $CORVEL_TEST_RECORD.
std::string StandInTerminal(int skip)
{
    return "#!/bin/sh\nprintf '%s|' \"$@\" > \"$CORVEL_TEST_RECORD.args\"\nshift " + std::to_string(skip) +
           "\ncd \"$(dirname \"$CORVEL_TEST_RECORD\")\"\necho | \"$@\" > \"$CORVEL_TEST_RECORD.tmp\" 2>&1\n"
           "/bin/mv \"$CORVEL_TEST_RECORD.tmp\" \"$CORVEL_TEST_RECORD\"\n";
}

// Each known terminal, alone on PATH, gets the command after its own options; the window shows
// the program's output and its exit status. A chunk path with a quote and "$(...)" stays data.
TEST(Execute, RunsTheInterpreterInATerminalThatStaysOpen)
{
    struct Case {
        const char* terminal;
        std::string options;
        const char* program;
        const char* status;
    };
    const Case cases[] = {
        {"x-terminal-emulator", "-e|", "_ALERT(\"hi\\n\")\n", "0"},
        {"xterm", "-e|", "_ALERT(\"hi\\n\")\nlocal t = nil\nt.x = 1\n", "1"},
        {"gnome-terminal", "--|", "_ALERT(\"hi\\n\")\n", "0"},
        {"konsole", "-e|", "_ALERT(\"hi\\n\")\n", "0"},
        {"xfce4-terminal", "-x|", "_ALERT(\"hi\\n\")\n", "0"},
        {"lxterminal", "-e|", "_ALERT(\"hi\\n\")\n", "0"},
        {"mate-terminal", "-x|", "_ALERT(\"hi\\n\")\n", "0"},
        {"alacritty", "-e|", "_ALERT(\"hi\\n\")\n", "0"},
        {"kitty", "", "_ALERT(\"hi\\n\")\n", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        DebugSession s;
        s.Add("main.lua", c.program);
        s.build.project.ApplySettings(CProjectSettings{"Intermediate", "Out'$(touch x)", "Demo", 0});
        ASSERT_TRUE(s.build.project.BuildProject());
        const std::string bin = s.build.dir + "/bin";
        std::filesystem::create_directories(bin);
        const std::string record = s.build.dir + "/window";
        // The recording path holds a quote, so it reaches the script through the environment.
        setenv("CORVEL_TEST_RECORD", record.c_str(), 1);
        WriteScript(bin + "/" + c.terminal, StandInTerminal(c.options.empty() ? 0 : 1));
        ScopedPath path(bin);
        s.debugger.ExecuteProgram();
        const std::string window = WaitForFile(record);
        EXPECT_EQ(window.rfind("hi\n", 0), 0u) << window;
        EXPECT_NE(window.find("\nThe program ended with status " + std::string(c.status) + ". Press Enter to close.\n"),
                  std::string::npos)
            << window;
        const std::string args = ReadText(record + ".args");
        EXPECT_EQ(args.rfind(c.options + "/bin/sh|-c|", 0), 0u) << args;
        EXPECT_NE(args.find("|" CORVEL_BIN_DIR "/lua|" + s.build.project.GetDebugPath() + "|"), std::string::npos)
            << args;
        EXPECT_FALSE(std::filesystem::exists(s.build.dir + "/x"));
        EXPECT_TRUE(s.frame.messages.empty());
    }
}

// The desktop's own terminal comes first.
TEST(Execute, PrefersTheDesktopsTerminal)
{
    DebugSession s;
    s.Add("main.lua", "_ALERT(1)\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    const std::string bin = s.build.dir + "/bin";
    std::filesystem::create_directories(bin);
    const std::string record = s.build.dir + "/window";
    setenv("CORVEL_TEST_RECORD", record.c_str(), 1);
    WriteScript(bin + "/x-terminal-emulator", StandInTerminal(1));
    WriteScript(bin + "/xterm", "#!/bin/sh\necho xterm > \"$CORVEL_TEST_RECORD\"\n");
    ScopedPath path(bin);
    s.debugger.ExecuteProgram();
    EXPECT_NE(WaitForFile(record).find("Press Enter to close."), std::string::npos);
}

TEST(Execute, WithoutATerminalSaysWhatToInstallAndRunsNothing)
{
    DebugSession s;
    const std::string record = s.build.dir + "/ran";
    s.Add("main.lua", "loadlib(\"stdlib.dll\")\nlocal f = io.open(\"" + record + "\", \"w\")\nf:write(\"ran\\n\")\nf:close()\n");
    ASSERT_TRUE(s.build.project.BuildProject());
    ScopedPath path("");
    s.debugger.ExecuteProgram();
    EXPECT_EQ(s.frame.messages, std::vector<std::string>{"No terminal program was found to run the program in. "
                                                         "Install one, for example xterm (apt install xterm)."});
    EXPECT_FALSE(std::filesystem::exists(record));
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

// The IDE's attached session against the real example host and its agent: the project's
// breakpoints sent by path (and again when they change), a stop told as the IDE's own runs tell
// it (rows, locals, watches, then the mode), values opened and set, steps, Break, run to cursor,
// Detach with the host running on to its end, a host that closes its state, and attaches the
// agent refuses.
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dap/CAttachedSession.h"
#include "debugger/DebugSession.h"
#include "platform/Process.h"
#include "project/BuildTestProject.h"
#include "support/ExampleHostScript.h"
#include "support/TestFiles.h"

namespace {

// The example host on a socket of the project's directory, its output in files there.
class CHost {
public:
    CHost(const std::string& dir, const std::string& script, const std::vector<std::string>& options)
        : m_dir(dir), address(dir + "/agent.sock")
    {
        std::vector<std::string> argv = {CORVEL_EXAMPLE_HOST, "-a", address};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(script);
        const int out = open((dir + "/host.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = open((dir + "/host.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int error = 0;
        m_pid = Process::Spawn(argv, -1, out, err, false, error);
        close(out);
        close(err);
        EXPECT_GT(m_pid, 0) << "cannot start the host: " << error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Err().find("debugger address") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(Err().find("debugger address"), std::string::npos) << Err();
    }
    ~CHost()
    {
        if (m_pid > 0 && !m_bWaited) {
            kill(m_pid, SIGKILL);
            Process::Wait(m_pid);
        }
    }
    std::string Out() const { return Read("/host.out"); }
    std::string Err() const { return Read("/host.err"); }
    // The host's exit status, once it has ended by itself (-1 after 30 s).
    int WaitExit()
    {
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_bWaited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    std::string Read(const char* name) const
    {
        std::string text;
        TryReadText(m_dir + name, text);
        return text;
    }

    std::string m_dir;
    pid_t m_pid = -1;
    bool m_bWaited = false;

public:
    const std::string address;
};

class AttachedSessionTest : public testing::Test {
protected:
    // Serves the session until `done` holds; false after `milliseconds`.
    bool ServeUntil(const std::function<bool()>& done, int milliseconds = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            session.Serve();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool WaitStop() { return ServeUntil([this] { return view.uiMode == UIMODE_BREAK; }); }
    std::string Top() const
    {
        return view.rows.empty() ? "" : Path::FileName(view.rows[0].file) + ":" + std::to_string(view.rows[0].line);
    }
    bool HasLocal(const std::string& text) const
    {
        return std::find(view.locals.begin(), view.locals.end(), text) != view.locals.end();
    }
    int LocalReference(const std::string& name) const
    {
        for (const DebugLocalRow& local : session.GetLocals())
            if (local.name == name)
                return local.reference;
        return 0;
    }

    BuildTestProject build;
    const std::string script = build.AddSource("frames.lua", ExampleHostScript(50));
    CProjectFile& entry = *build.project.FindFile(script);
    CRecordingView view;
    CAttachedSession session{build.project, view, {"frame.name", "sum * 10"}};
};

TEST_F(AttachedSessionTest, StopsAtTheProjectsBreakpointsStepsAndDetachesWhileTheHostRunsOn)
{
    CHost host(build.dir, script, {"-w", "-n", "300", "-d", "2"});
    entry.AddBreakpoint(5);
    std::string problem;
    ASSERT_TRUE(session.Attach(host.address, true, problem)) << problem;
    EXPECT_TRUE(session.IsActive());
    EXPECT_NE(view.output.find("Attached to " + host.address), std::string::npos) << view.output;

    // The stop: rows with the project's paths, the top row selected, locals and watches.
    ASSERT_TRUE(WaitStop()) << view.output;
    EXPECT_EQ(Top(), "frames.lua:5");
    ASSERT_GE(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].file, script) << "the agent's path is the project's";
    EXPECT_EQ(view.rows[1].line, 11);
    EXPECT_EQ(view.selection, 0);
    EXPECT_TRUE(HasLocal("sum|number|0.000000")) << testing::PrintToString(view.locals);
    EXPECT_TRUE(HasLocal("i|number|1.000000")) << testing::PrintToString(view.locals);
    EXPECT_EQ(view.watchResults, (std::vector<std::string>{"string : frame", "number : 0.000000"}));
    EXPECT_TRUE(session.IsPaused());

    // A table opens; a value is set and the locals and watches follow it.
    std::vector<DebugVariable> fields;
    ASSERT_TRUE(session.ListChildren(LocalReference("frame"), fields));
    std::vector<std::string> names;
    for (const DebugVariable& field : fields)
        names.push_back(field.name + "=" + field.value);
    EXPECT_NE(std::find(names.begin(), names.end(), "tick=1.000000"), names.end()) << testing::PrintToString(names);
    std::string text, error;
    EXPECT_TRUE(session.GetHoverText("frame", text));
    EXPECT_NE(text.find("name = \"frame\""), std::string::npos) << text;
    EXPECT_FALSE(session.GetHoverText("", text));
    int sumIndex = -1;
    std::vector<DebugVariable> locals;
    ASSERT_TRUE(session.ListChildren(session.GetLocalsScope(), locals));
    for (size_t i = 0; i < locals.size(); ++i)
        if (locals[i].name == "sum")
            sumIndex = static_cast<int>(i);
    ASSERT_GE(sumIndex, 0);
    EXPECT_TRUE(session.SetVariable(session.GetLocalsScope(), sumIndex, "40 + 2", error)) << error;
    EXPECT_TRUE(HasLocal("sum|number|42.000000")) << testing::PrintToString(view.locals);
    EXPECT_EQ(view.watchResults[1], "number : 420.000000");
    EXPECT_FALSE(session.SetVariable(session.GetLocalsScope(), sumIndex, "nosuch(", error));
    EXPECT_EQ(error.find("Cannot set"), std::string::npos) << "the pane says that part: " << error;

    // The caller's row: its position and its locals.
    view.positions.clear();
    ASSERT_TRUE(session.SelectRow(1));
    EXPECT_EQ(view.positions, (std::vector<std::string>{"frames.lua:11"}));
    EXPECT_TRUE(HasLocal("tick|number|1.000000")) << testing::PrintToString(view.locals);
    EXPECT_FALSE(session.SelectRow(99));

    // A step: the mode leaves the stop and comes back with the loop's next line.
    session.StepOver();
    ASSERT_TRUE(WaitStop());
    EXPECT_EQ(view.rows[0].file, script);
    EXPECT_NE(view.rows[0].line, 5);

    // Breakpoints changed while attached are sent: 5 goes, 12 comes.
    entry.RemoveBreakpoint(5);
    entry.AddBreakpoint(12);
    view.modes.clear();
    session.Resume();
    ASSERT_TRUE(WaitStop()) << view.output;
    // The run is shown before the stop, however soon the host reaches it.
    EXPECT_EQ(view.modes, (std::vector<int>{UIMODE_RUN, UIMODE_BREAK}));
    EXPECT_EQ(Top(), "frames.lua:12");

    // Run to cursor stops once at the caret's line; the breakpoint it used is gone after.
    entry.RemoveBreakpoint(12);
    view.cursorEntry = &entry;
    view.cursorLine = 7;
    session.RunToCursor();
    ASSERT_TRUE(WaitStop());
    EXPECT_EQ(Top(), "frames.lua:7");
    session.Resume();
    EXPECT_FALSE(ServeUntil([this] { return view.uiMode == UIMODE_BREAK; }, 300)) << "stopped again at " << Top();

    // Break pauses the running host; Detach lets it run to its end.
    session.Break();
    ASSERT_TRUE(WaitStop());
    session.Detach();
    EXPECT_FALSE(session.IsActive());
    EXPECT_EQ(view.uiMode, UIMODE_PROJECT);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_NE(view.output.find("Detached from " + host.address + "; the program runs on."), std::string::npos)
        << view.output;
    EXPECT_EQ(host.WaitExit(), 0) << host.Err();
    EXPECT_NE(host.Out().find("[host] tick 300 total 1842"), std::string::npos) << "the 42 set stays: " << host.Out();
    EXPECT_NE(host.Out().find("host: done"), std::string::npos);
    EXPECT_EQ(session.GetWatchExpressions(), (std::vector<std::string>{"frame.name", "sum * 10"}));
}

TEST_F(AttachedSessionTest, AHostThatClosesItsStateEndsTheSessionWithAMessage)
{
    CHost host(build.dir, script, {"-n", "40", "-d", "5"});
    std::string problem;
    ASSERT_TRUE(session.Attach(host.address, true, problem)) << problem;
    ASSERT_TRUE(ServeUntil([this] { return !session.IsActive(); })) << view.output;
    EXPECT_EQ(view.uiMode, UIMODE_PROJECT);
    EXPECT_NE(view.output.find("The host closed its Lua state."), std::string::npos) << view.output;
    EXPECT_NE(view.output.find("The host ended the session"), std::string::npos) << view.output;
    EXPECT_EQ(host.WaitExit(), 0);
}

TEST_F(AttachedSessionTest, AttachesTheAgentRefusesSayWhy)
{
    CHost host(build.dir, script, {"-n", "0", "-d", "5"});
    std::string problem;
    ASSERT_TRUE(session.Attach(host.address, true, problem)) << problem;
    const struct {
        std::string address;
        std::string reason;
    } cases[] = {
        {host.address, "has a debugger attached already"},
        {build.dir + "/nobody.sock", "cannot attach to " + build.dir + "/nobody.sock: No such file or directory"},
        {"nohost", "neither HOST:PORT nor a socket path"},
    };
    for (const auto& c : cases) {
        CRecordingView otherView;
        CAttachedSession other(build.project, otherView);
        std::string why;
        EXPECT_FALSE(other.Attach(c.address, true, why)) << c.address;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.address << ": " << why;
        EXPECT_FALSE(other.IsActive());
        EXPECT_TRUE(otherView.output.empty()) << "a failed attach tells the view nothing";
    }
    session.Detach();
}

} // namespace

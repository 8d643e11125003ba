// One corvel-cli run or debug session: the project, the terminal's view and the core's debug
// session, whose carrier the CLI's main thread serves, with the command loop of `debug`.
#pragma once

#include <string>

#include "cli/CCliDebugView.h"
#include "cli/CCliQuietBuildUI.h"
#include "debugger/CDebugSession.h"
#include "project/BreakpointOptions.h"
#include "project/CProject.h"

class CProjectFile;

class CCliDebugSession {
public:
    // `debugging`: breakpoints are asked of the project; otherwise (run) none is.
    explicit CCliDebugSession(bool debugging);

    bool Open(const std::string& projectPath);
    // corvel-cli debug --no-error-stop: an uncaught error ends the run without a stop first.
    void SetBreakOnErrors(bool on) { m_session.SetBreakOnErrors(on); }
    // corvel-cli run: 0 when the program ended without a run-time error.
    int Run();
    // corvel-cli debug: commands read from `commandFd` until quit or their end.
    int Debug(int commandFd);

private:
    // Go, with the Build text printed when the build fails.
    bool Go();
    // Executes one command line; false for quit.
    bool Execute(const std::string& line);
    // `options`: a break with --if, --hits or --log sets exactly those.
    void ToggleBreakpoint(const std::string& file, const std::string& line, bool set,
                          const BreakpointOptions* options = nullptr);
    void SaveToggle(const std::string& file, int line, bool set, const BreakpointOptions* options = nullptr);
    bool SelectFrame(const std::string& rest);
    void AddWatch(const std::string& expression);
    void PrintHover(const std::string& name);
    void SetVariable(const std::string& rest);
    void PrintFields(const std::string& expression);
    void PrintUpvalues();

    CCliQuietBuildUI m_ui;
    CProject m_project{m_ui};
    // Before the session, which still tells it of a run it stops as it goes.
    CCliDebugView m_view;
    CDebugSession m_session;
};

// One corvel-cli run or debug session: the project, the CLI frame, the carrier its main
// thread serves, and the debugger, with the command loop of `debug`.
#pragma once

#include <string>

#include "cli/CCliDebugFrame.h"
#include "cli/CCliQuietBuildUI.h"
#include "debugger/CDebugger.h"
#include "platform/CMessageCarrier.h"
#include "project/CProject.h"

class CCliCommandReader;

class CCliDebugSession {
public:
    // `debugging`: breakpoints are asked of the project; otherwise (run) none is.
    explicit CCliDebugSession(bool debugging);

    bool Open(const std::string& projectPath);
    // Builds as Go does; a failed build prints the Build text and is false.
    bool Build();
    // corvel-cli run: 0 when the program ended without a run-time error.
    int Run();
    // corvel-cli debug: commands read from `commandFd` until quit or their end.
    int Debug(int commandFd);

private:
    bool Go();
    void Serve();
    void ReportEnd();
    bool IsPaused() const;
    // Executes one command line; false for quit.
    bool Execute(const std::string& line);
    CProjectFile* FindEntry(const std::string& file);
    void SaveToggle(const std::string& file, int line, bool set);
    void ToggleBreakpoint(const std::string& file, const std::string& line, bool set);

    bool m_bDebugging;
    bool m_bRunStarted = false;   // a run was started and its end not yet reported
    CCliQuietBuildUI m_ui;
    CProject m_project{m_ui};
    CCliDebugFrame m_frame;
    CMessageCarrier m_carrier{m_frame};
    CDebugger m_debugger;
};

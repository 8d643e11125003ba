// One debug session behind every front end (the IDE's frame, corvel-cli, the DAP server): the
// one receiver of a run's notifications (1025-1039), what the paused program shows (stop
// position, call stack rows and selection, the selected level's locals, watches and their
// results), the commands of a run and the end-of-run check. It tells its view in batches.
// Everything runs on the thread that made it, which must serve its carrier.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/CDebugger.h"
#include "debugger/CVariableTree.h"
#include "debugger/DebugMessages.h"
#include "debugger/IDebugNotifications.h"
#include "debugger/IDebugSessionView.h"
#include "debugger/IDebuggerUI.h"
#include "debugger/IPausedSession.h"
#include "platform/CMessageCarrier.h"

class CProject;
class CProjectFile;

class CDebugSession : public IMessageReceiver, public IDebugNotifications, public IDebuggerUI, public IPausedSession {
public:
    // `receiver` gets the carrier's messages first (a frame or a test that forwards them to
    // WindowProc); by default they come straight here. A front end that starts without a
    // project starts in UIMODE_NOPROJECT.
    CDebugSession(CProject& project, IDebugSessionView& view, IMessageReceiver* receiver = nullptr,
                  int initialMode = UIMODE_PROJECT);
    // Stops a run that is still going while the view can still hear of it.
    ~CDebugSession() override;
    CDebugSession(const CDebugSession&) = delete;
    CDebugSession& operator=(const CDebugSession&) = delete;

    CDebugger& GetDebugger() { return m_debugger; }
    CMessageCarrier& GetCarrier() { return m_carrier; }
    // Serves every queued message of the run.
    void Serve();

    // Mode 1 or 0, for a front end that opens and closes projects.
    void SetProjectOpen(bool open);
    // A run without debugging (corvel-cli run, DAP noDebug): the worker is told of no
    // breakpoint and every breakpoint query is answered 0.
    void SetIgnoreBreakpoints(bool ignore);
    // Whether an error about to end the program stops it first where it was raised (on unless
    // turned off; a run that ignores breakpoints never stops at one).
    void SetBreakOnErrors(bool on);
    bool GetBreakOnErrors() const { return m_bBreakOnErrors; }

    // Go: build, prepare, start. False when a run is active, the build failed or the run could
    // not start. Build and Start are its halves, for a front end that starts later. Every run
    // starts in the start directory.
    bool Go();
    bool Build();
    bool Start(bool stopAtFirstLine = false);
    // A run over a state a host program made and runs on its own thread (the agent): nothing
    // is built or prepared, and the run ends when the debugger detaches or the host closes it.
    bool StartHosted(lua_State* L, bool stopAtFirstLine = false);
    // Where breakpoint queries are answered when no project holds the files (the agent's
    // sessions); empty: the project answers.
    void SetBreakpointAnswer(std::function<bool(const char* file, int line)> answer)
    {
        m_breakpointAnswer = std::move(answer);
    }
    void Resume();
    void StepInto();
    void StepOver();
    void StepOut();
    void RunToCursor();
    void Break();
    // Ends the run and waits for it, serving the carrier. With `mayDefer`, a stop asked from
    // inside a handler of the worker's own messages is requested and completed later.
    void Stop(bool mayDefer = false);
    // Asks the run to end without waiting; the caller's loop serves the exit path.
    void RequestStop();
    // A stop was requested and the run's worker has not ended yet.
    bool IsStopPending() const { return m_debugger.IsStopRequested(); }
    // Gives up waiting for a stop requested of a run whose program does not return from a C
    // call: the front end goes back to UIMODE_PROJECT at once, and its next run starts once
    // the worker has ended (at the program's next return to Lua), which CheckRunEnd reports
    // as always.
    void AbandonRun();
    // Stop, end of run, Go.
    bool Restart();
    // Once a started run's worker has ended and its messages are served: the worker released,
    // the process back in the start directory, the view told, true. False while the run goes
    // on or when none was started.
    bool CheckRunEnd();

    // The process's working directory when the session was made. The program runs in this
    // process and may move it (a plug-in's chdir); the session's paths do not move with it.
    const std::string& GetStartDirectory() const { return m_strStartDirectory; }
    // A path a user typed, made absolute against the start directory.
    std::string MakeAbsolute(const std::string& path) const;

    // One predicate for "a run is active": a worker exists and has not ended.
    bool IsRunActive() const { return m_debugger.IsRunActive(); }
    // The worker waits in a stop and the session has been told so (mode 3).
    bool IsPaused() const override;
    bool IsRunStarted() const { return m_bRunStarted; }
    int GetMode() const { return m_nMode; }
    int GetExitStatus() const { return m_debugger.GetExitStatus(); }
    // Whether the stop just reported was made by a breakpoint.
    bool StoppedAtBreakpoint() const { return m_bBreakpointHit; }
    // Whether the stop just reported is an error's, and its message (the error value's text).
    bool StoppedAtError() const { return m_bErrorStop; }
    const std::string& GetErrorMessage() const { return m_strErrorMessage; }

    // The line a breakpoint toggle at `line` of `entry` acts on. During a run a line without a
    // breakpoint moves to the nearest line with code (0 when the file has none); a breakpoint
    // that is there already is cleared where it is. Outside a run the line stays.
    int BreakpointToggleLine(const CProjectFile& entry, int line) const;

    // The paused program.
    const std::string& GetStopFile() const { return m_strStopFile; }
    int GetStopLine() const { return m_nStopLine; }
    const std::vector<DebugStackRow>& GetRows() const { return m_arrRows; }
    int GetSelection() const { return m_nSelection; }
    // Selects a row as the call stack pane does: its position shown, its locals listed and
    // the watches evaluated once, each told to the view. False when there is no such row.
    bool SelectRow(int row) override;
    // Makes a row (-1: none) the level that inspection sees, telling the view nothing.
    bool SetSelection(int row);
    // The selected level's locals: as last listed, or listed afresh.
    const std::vector<DebugLocalRow>& GetLocals() const { return m_arrLocals; }
    const std::vector<DebugLocalRow>& ListLocals();

    // The selected level's values as a tree (CVariableTree): the references of its locals and
    // of its upvalues (0 when it has none), the children of any reference, and assignments.
    // An assignment lists the locals and evaluates the watches again, and tells the view.
    int GetLocalsScope() const override { return m_nLocalsScope; }
    int GetUpvaluesScope() const override { return m_nUpvaluesScope; }
    bool ListChildren(int reference, std::vector<DebugVariable>& children, int limit = CVariableTree::kPaneFields) override;
    // Child `index` of `reference` gets the value of `expression`; false with the reason.
    bool SetVariable(int reference, int index, const std::string& expression, std::string& error) override;
    // A name of the selected level (or a global), with any .field or [expr] parts.
    bool SetVariable(const std::string& target, const std::string& expression, std::string& error);
    CVariableTree& GetVariables() { return m_variables; }
    // The stack level of the selected row, -1 for none.
    int SelectedLevel() const;

    // Watches: kept across runs, evaluated at every stop; editing one while paused evaluates
    // it at once. Indexes are 0-based; out of range is false.
    void AddWatch(const std::string& expression) override;
    bool EditWatch(int index, const std::string& expression) override;
    bool RemoveWatch(int index) override;
    const std::vector<DebugWatchRow>& GetWatches() const { return m_arrWatches; }
    // A watch expression's result at the selected level (empty unless paused).
    std::string Evaluate(const std::string& expression);
    // The same, with the reference of a result that opens (else 0).
    int Evaluate(const std::string& expression, std::string& result);
    // The value tip of a name; false when it names nothing or the program is not paused.
    bool GetHoverText(const std::string& name, std::string& text) override;

    // IMessageReceiver
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override;

    // IDebugNotifications
    void OnDebugOutput(const char* text, size_t length) override;
    bool OnQueryBreakpoint(const char* file, int line) override;
    void OnShowPosition(const char* file, int line) override;
    void OnDebugRunning() override;
    void OnDebugPaused() override;
    void OnDebugExited() override;
    void OnClearCallStack() override;
    void OnAddCallStack(const CallStackEntry& entry) override;
    void OnSelectCallStack(int row) override;
    int OnGetLevel() override;
    void OnClearLocals() override;
    void OnAddLocal(const LocalVariableEntry& entry) override;
    void OnRefreshWatches() override;

private:
    // IDebuggerUI, forwarded to the view.
    void ActivateDebugTab() override { m_view.ActivateDebugTab(); }
    void ClearDebugTab() override { m_view.ClearDebugTab(); }
    void ShowMessage(const std::string& text) override { m_view.ShowMessage(text); }
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override
    {
        return m_view.GetCursorTarget(entry, caretLine);
    }

    void SetMode(int mode);
    void ClearRows();
    // Before the program runs on: the references of the stop end.
    void ReleaseVariables();
    void ListVariableScopes();
    void ShowAssigned();
    DebugWatchRow MakeWatch(const std::string& expression);
    void EvaluateWatches();
    void EvaluateWatch(size_t index);
    DebugOutputKind KindOf(const char* text, size_t length) const;

    bool ReturnToStartDirectory() const;

    CProject& m_project;
    IDebugSessionView& m_view;
    const std::string m_strStartDirectory;
    // Before the debugger, whose destructor may still serve it.
    CMessageCarrier m_carrier;
    CDebugger m_debugger;
    CVariableTree m_variables{m_debugger};

    bool m_bAnswerBreakpoints = true;
    std::function<bool(const char* file, int line)> m_breakpointAnswer;
    bool m_bRunStarted = false;    // a run was started and its end not yet checked
    bool m_bInStop = false;        // between a stop's first message and its 1029
    bool m_bBreakpointHit = false;
    bool m_bBreakOnErrors = true;
    bool m_bErrorStop = false;
    std::string m_strErrorMessage;
    bool m_bAbandoned = false;     // the run's end is no longer waited for: its exit changes no mode
    int m_nMode;
    std::string m_strStopFile;
    int m_nStopLine = 0;
    std::vector<DebugStackRow> m_arrRows;
    int m_nSelection = -1;
    std::vector<DebugLocalRow> m_arrLocals;
    int m_nLocalsScope = 0;
    int m_nUpvaluesScope = 0;
    std::vector<DebugWatchRow> m_arrWatches;
    // Per watch: taken while the program ran, not evaluated since.
    std::vector<bool> m_arrPending;
};

// The main frame's part in corvel-cli dap: receives the debugger's notifications on the
// session's thread, answers its questions from the project and keeps what a stop lists (the
// call stack rows, the selected row, the locals of the last listing) for the protocol's
// requests. Output and state changes go on to the session.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "debugger/IDebugNotifications.h"
#include "debugger/IDebuggerUI.h"
#include "platform/CMessageCarrier.h"

class CDebugger;
class CProject;
class IDapRunListener;

class CDapDebugFrame : public IMessageReceiver, public IDebugNotifications, public IDebuggerUI {
public:
    struct Row {
        std::string text;
        std::string file;
        int line;
    };
    struct Local {
        std::string name;
        std::string type;
        std::string value;
    };

    CDapDebugFrame(CProject& project, IDapRunListener& listener);

    void SetDebugger(CDebugger* debugger) { m_pDebugger = debugger; }
    // corvel-cli run's rule for a run without debugging: no breakpoint query is answered.
    void SetAnswerBreakpoints(bool answer) { m_bAnswerBreakpoints = answer; }
    // The text of _ERRORMESSAGE being written now (it goes out as the run's error output).
    void SetErrorText(const char* text) { m_pErrorText = text; }
    int GetUIMode() const { return m_nUIMode; }
    // Whether the stop just reported was made by a breakpoint.
    bool StoppedAtBreakpoint() const { return m_bBreakpointHit; }

    const std::vector<Row>& GetRows() const { return m_arrRows; }
    // Selects a row as the call stack pane does (no listing); false when there is no such row.
    bool SelectRow(int row);
    // The locals of the selected row, listed afresh by the engine.
    const std::vector<Local>& ListLocals();

    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override;

    // IDebugNotifications
    void OnDebugOutput(const char* text) override;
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
    void OnRefreshWatches() override {}

    // IDebuggerUI: the Debug tab is the client's output; there is no editor caret.
    void ActivateDebugTab() override {}
    void ClearDebugTab() override {}
    void ShowMessage(const std::string& text) override;
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override;

private:
    CProject& m_project;
    IDapRunListener& m_listener;
    CDebugger* m_pDebugger = nullptr;
    bool m_bAnswerBreakpoints = true;
    std::atomic<const char*> m_pErrorText{nullptr};
    int m_nUIMode = 1;
    bool m_bBreakpointHit = false;
    std::vector<Row> m_arrRows;
    int m_nSelection = -1;
    std::vector<Local> m_arrLocals;
};

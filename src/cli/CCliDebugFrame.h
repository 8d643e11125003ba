// The main frame's part in corvel-cli run and debug: the receiver of the debugger's
// notifications and the debugger's user interface, on the CLI's main thread. The Debug tab is
// stdout; a stop is reported as a block of lines (stopped, the call stack rows, the selected
// row's locals, the watches, paused).
#pragma once

#include <string>
#include <vector>

#include "debugger/IDebugNotifications.h"
#include "debugger/IDebuggerUI.h"
#include "platform/CMessageCarrier.h"

class CDebugger;
class CProject;

class CCliDebugFrame : public IMessageReceiver, public IDebugNotifications, public IDebuggerUI {
public:
    // With `answerBreakpoints` false (corvel-cli run) every breakpoint query is answered 0.
    CCliDebugFrame(CProject& project, bool answerBreakpoints);

    void SetDebugger(CDebugger* debugger) { m_pDebugger = debugger; }
    int GetUIMode() const { return m_nUIMode; }

    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override
    {
        return DispatchDebugMessage(*this, msg, wParam, lParam);
    }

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
    void OnRefreshWatches() override;

    // IDebuggerUI: message boxes go to stderr; the cursor is the one the command named.
    void ActivateDebugTab() override {}
    void ClearDebugTab() override {}
    void ShowMessage(const std::string& text) override;
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override;
    void SetCursorTarget(CProjectFile* entry, int caretLine);

    // Commands of a paused program. False when the row does not exist.
    bool SelectFrame(int row);
    void AddWatch(const std::string& expression);
    bool RemoveWatch(int number);
    void PrintHover(const std::string& name);

private:
    struct Row {
        std::string text;
        std::string file;
        int line;
    };

    void ClearRows();
    void RefreshWatches();
    void PrintRow(int row) const;
    void PrintLocals() const;
    void PrintWatch(size_t index) const;
    void PrintStop() const;

    CProject& m_project;
    bool m_bAnswerBreakpoints;
    CDebugger* m_pDebugger = nullptr;
    int m_nUIMode = 1;
    std::string m_strStopPosition;
    std::vector<Row> m_arrRows;
    int m_nSelection = -1;
    std::vector<std::string> m_arrLocals;   // "NAME | TYPE | VALUE"
    std::vector<std::string> m_arrWatches;
    std::vector<std::string> m_arrWatchResults;
    CProjectFile* m_pCursorEntry = nullptr;
    int m_nCursorLine = 0;
};

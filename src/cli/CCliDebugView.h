// The terminal's view of corvel-cli run and debug: the Debug tab is stdout, a stop is printed as
// a block of lines (stopped, the call stack rows, the selected row's locals, the watches,
// paused), message boxes go to stderr, and the Run To Cursor target is the one a command named.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "debugger/DebugVariable.h"
#include "debugger/IDebugSessionView.h"

class CDebugSession;

class CCliDebugView : public IDebugSessionView {
public:
    // `reportEnd`: the end of a run prints "exited" (debug; run prints only the program's text).
    explicit CCliDebugView(bool reportEnd);

    // The session whose paused program a stop prints; it must outlive the view's use.
    void SetSession(const CDebugSession& session) { m_pSession = &session; }
    void SetCursorTarget(CProjectFile* entry, int caretLine);

    // What the commands of a paused program print, from the session as it is now.
    void PrintFrame(int row) const;
    void PrintWatch(size_t index) const;
    static void PrintLine(const std::string& text);
    // "KIND NAME | TYPE | VALUE" for each variable, as the locals are printed.
    static void PrintVariables(const char* kind, const std::vector<DebugVariable>& variables);

    // IDebugSessionView: only a stop and the end of a run print; the panes' other updates
    // (a selected row, an added watch) are printed by the command that made them.
    void OnModeChanged(int mode, int previous) override;
    void OnShowPosition(const std::string&, int) override {}
    void OnCallStack(const std::vector<DebugStackRow>&, int) override {}
    void OnLocals(const std::vector<DebugLocalRow>&) override {}
    void OnWatches(const std::vector<DebugWatchRow>&) override {}
    void OnOutput(const char* text, size_t length, DebugOutputKind kind) override;
    void OnRunEnded(int status) override;
    void ShowMessage(const std::string& text) override;
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override;

private:
    void PrintRow(size_t row) const;
    void PrintLocals() const;
    void PrintWatches() const;
    void PrintStop() const;

    bool m_bReportEnd;
    const CDebugSession* m_pSession = nullptr;
    CProjectFile* m_pCursorEntry = nullptr;
    int m_nCursorLine = 0;
};

// The IDE's debug session over a host's agent: a DAP client of the agent that feeds the same
// view calls as the IDE's own runs (modes, stop position, call stack, locals, watches, output),
// so the panes show an attached host as they show any run. The open project's breakpoints are
// sent by path when it attaches and whenever they change. Stop detaches: the host runs on.
// Everything runs on the thread that made it; the agent's messages are read by the channel's
// own thread, which only tells the arrival function that something came (Serve handles it).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "debugger/DebugMessages.h"
#include "debugger/IDebugSessionView.h"
#include "debugger/IPausedSession.h"

class CDapClient;
class CProject;

class CAttachedSession : public IPausedSession {
public:
    // `watches` are the expressions the session starts with (the IDE keeps its own list).
    CAttachedSession(CProject& project, IDebugSessionView& view, std::vector<std::string> watches = {});
    // Detaches from a host still attached.
    ~CAttachedSession() override;
    CAttachedSession(const CAttachedSession&) = delete;
    CAttachedSession& operator=(const CAttachedSession&) = delete;

    // Connects to the agent at `address`, attaches, sends the project's breakpoints and the
    // error stop, and lets the host go on (mode 2). False with the reason; the view is told
    // nothing then.
    bool Attach(const std::string& address, bool breakOnErrors, std::string& problem);
    // Called on the reading thread whenever the agent's messages arrive (a window posts
    // itself a call of Serve); set after Attach.
    void SetArrival(std::function<void()> arrival);
    // Handles what has arrived: stops, output, the host's end.
    void Serve();
    // How long a request waits for the agent before the connection counts as lost.
    void SetRequestTimeout(int milliseconds);

    // Attached, and the session has not ended.
    bool IsActive() const { return m_bActive; }
    // UIMODE_RUN or UIMODE_BREAK while attached, else the project's mode.
    int GetMode() const;
    const std::string& GetAddress() const { return m_strAddress; }
    bool StoppedAtError() const { return m_bErrorStop; }
    const std::string& GetErrorMessage() const { return m_strErrorMessage; }
    const std::vector<DebugStackRow>& GetRows() const { return m_arrRows; }
    int GetSelection() const { return m_nSelection; }
    const std::vector<DebugLocalRow>& GetLocals() const { return m_arrLocals; }
    const std::vector<DebugWatchRow>& GetWatches() const { return m_arrWatches; }
    std::vector<std::string> GetWatchExpressions() const;

    // The commands of a paused host (ignored while it runs), Break of a running one.
    void Resume();
    void StepInto();
    void StepOver();
    void StepOut();
    // Runs to the caret line of the view's cursor target (a breakpoint there until the next stop).
    void RunToCursor();
    void Break();
    // Stop Debugging: the agent removes its breakpoints and the host runs on.
    void Detach();
    void SetBreakOnErrors(bool on);

    // IPausedSession
    bool SelectRow(int row) override;
    bool IsPaused() const override { return m_bActive && m_nMode == UIMODE_BREAK; }
    int GetLocalsScope() const override { return m_nLocalsScope; }
    int GetUpvaluesScope() const override { return m_nUpvaluesScope; }
    bool ListChildren(int reference, std::vector<DebugVariable>& children,
                      int limit = CVariableTree::kPaneFields) override;
    bool SetVariable(int reference, int index, const std::string& expression, std::string& error) override;
    void AddWatch(const std::string& expression) override;
    bool EditWatch(int index, const std::string& expression) override;
    bool RemoveWatch(int index) override;
    bool GetHoverText(const std::string& name, std::string& text) override;

private:
    void HandleEvent(const nlohmann::json& event);
    void OnStopped(const std::string& reason, const std::string& text);
    void Continue(const char* request);
    void End(const std::string& message);
    void SetMode(int mode);
    long long SelectedFrame() const;
    void ListLocals();
    DebugWatchRow MakeWatch(const std::string& expression);
    void EvaluateWatches();
    // The breakpoints of every file the project has (or had, while attached) that differ from
    // what the agent holds, the run-to-cursor target among them.
    void SendBreakpoints();

    CProject& m_project;
    IDebugSessionView& m_view;
    std::unique_ptr<CDapClient> m_pClient;
    std::string m_strAddress;
    bool m_bActive = false;
    int m_nMode;
    int m_nListener = -1;
    bool m_bErrorStop = false;
    std::string m_strErrorMessage;
    std::vector<long long> m_arrFrameIds;
    std::vector<DebugStackRow> m_arrRows;
    int m_nSelection = -1;
    std::vector<DebugLocalRow> m_arrLocals;
    int m_nLocalsScope = 0;
    int m_nUpvaluesScope = 0;
    std::vector<DebugWatchRow> m_arrWatches;
    // What the agent holds per file (the request's text), and the run-to-cursor target.
    std::map<std::string, std::string> m_sent;
    std::string m_strCursorFile;
    int m_nCursorLine = 0;
};

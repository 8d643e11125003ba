// One corvel-cli dap session: the Debug Adapter Protocol over a channel, driving the IDE's
// project and build pipeline and the core's debug session, whose view it is: what a run shows
// is read from the debug session, and only the protocol's own state is kept here. Everything
// runs on the thread that calls Run, which serves the debugger's messages and the client's
// requests in turn.
#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap/CDapProjectUI.h"
#include "dap/IDapHost.h"
#include "debugger/CDebugSession.h"
#include "debugger/IDebugSessionView.h"
#include "project/BreakpointOptions.h"
#include "project/CProject.h"

class CDapChannel;

class CDapSession : public IDebugSessionView {
public:
    using Json = nlohmann::json;

    // With `host`, the session attaches to the host's Lua states (the agent); without, an
    // attach request connects to an agent and relays the client to it (corvel-cli dap).
    explicit CDapSession(CDapChannel& channel, IDapHost* host = nullptr);
    ~CDapSession() override;
    CDapSession(const CDapSession&) = delete;
    CDapSession& operator=(const CDapSession&) = delete;

    // Serves the client until it disconnects or goes away; the process's exit status.
    int Run();

    // IDebugSessionView: a stop, a resume and the exit path are the mode's changes; the panes'
    // contents are read from the debug session when a request asks.
    void OnModeChanged(int mode, int previous) override;
    void OnShowPosition(const std::string&, int) override {}
    void OnCallStack(const std::vector<DebugStackRow>&, int) override {}
    void OnLocals(const std::vector<DebugLocalRow>&) override {}
    void OnWatches(const std::vector<DebugWatchRow>&) override {}
    void OnOutput(const char* text, size_t length, DebugOutputKind kind) override;
    void OnRunEnded(int status) override;
    void ShowMessage(const std::string& text) override;

private:
    enum class Phase { New, Initialized, Launched, Running, Ended };
    using Handler = void (CDapSession::*)(const Json& request, const Json& args);

    // The loop.
    bool ServeDebugger();
    bool HandleInput();
    void HandleMessage(const std::string& body);
    void Dispatch(const Json& request);
    void BeginQuit(int status);
    bool MayQuit() const;
    // Asks the run to end without waiting for it; its end is reported by OnRunEnded.
    void RequestStop();

    // Messages to the client.
    void Send(Json message);
    void SendResponse(const Json& request, Json body = Json::object());
    void SendError(const Json& request, const std::string& message);
    void SendEvent(const char* event, Json body = Json::object());
    void SendOutput(const std::string& text, const char* category);

    // Request checks: false after answering with the error.
    bool RequirePaused(const Json& request);
    bool RequireProject(const Json& request);
    bool IsPaused() const;
    bool IsRunning();
    int ClientLine(int line) const { return m_bLinesStartAt1 ? line : line - 1; }
    int SourceLine(int line) const { return m_bLinesStartAt1 ? line : line + 1; }
    Json SourceOf(const std::string& path) const;

    // Requests (CDapSession.cpp: the session and the run).
    void OnInitialize(const Json& request, const Json& args);
    void OnLaunch(const Json& request, const Json& args);
    void OnSetBreakpoints(const Json& request, const Json& args);
    void OnSetExceptionBreakpoints(const Json& request, const Json& args);
    void OnExceptionInfo(const Json& request, const Json& args);
    void OnConfigurationDone(const Json& request, const Json& args);
    void OnContinue(const Json& request, const Json& args);
    void OnStep(const Json& request, const Json& args);
    void OnPause(const Json& request, const Json& args);
    void OnTerminate(const Json& request, const Json& args);
    void OnDisconnect(const Json& request, const Json& args);
    // Attaching (CDapSessionAttach.cpp): to a claimed state of the host, or through a relay.
    void OnAttach(const Json& request, const Json& args);
    void AttachRelay(const Json& request, const Json& args);
    void OnSetHostBreakpoints(const Json& request, const Json& args, const std::string& path);
    void PublishHostBreakpoints();
    bool IsHostBreakpoint(const char* file, int line) const;
    bool StartHostRun();
    int RunRelay();
    // Requests of a paused program (CDapSessionPausedViews.cpp).
    void OnThreads(const Json& request, const Json& args);
    void OnStackTrace(const Json& request, const Json& args);
    void OnScopes(const Json& request, const Json& args);
    void OnVariables(const Json& request, const Json& args);
    void OnEvaluate(const Json& request, const Json& args);
    void OnSetVariable(const Json& request, const Json& args);
    Json VariableOf(const DebugVariable& variable) const;
    bool SelectFrameOf(const Json& args);

    // The run's notifications, by the mode they change to.
    void OnRunPaused();
    void OnRunResumed();
    void OnRunExited();

    bool BuildProject(const Json& request);
    Json BreakpointAnswer(CProjectFile* entry, int line, bool active, int& stored);
    static bool ReadBreakpointOptions(const Json& breakpoint, BreakpointOptions& options);

    CDapChannel& m_channel;
    IDapHost* m_pHost = nullptr;
    // Attached to a host's state: its breakpoints (line, options) by normalized absolute path.
    lua_State* m_pHostState = nullptr;
    std::map<std::string, std::map<int, BreakpointOptions>> m_hostBreakpoints;
    // corvel-cli dap after an attach: the agent's socket, and what the client said first.
    int m_nRelayFd = -1;
    std::string m_strInitialize;
    std::string m_strAttach;
    CDapProjectUI m_ui;
    CProject m_project{m_ui};
    CDebugSession m_session{m_project, *this};
    std::map<std::string, Handler> m_handlers;

    Phase m_phase = Phase::New;
    int m_nSeq = 1;
    bool m_bLinesStartAt1 = true;
    bool m_bColumnsStartAt1 = true;
    bool m_bStopOnEntry = false;
    bool m_bNoDebug = false;

    // Why the next stop happens, as far as the client asked for it.
    bool m_bEntryPending = false;
    bool m_bPauseRequested = false;

    bool m_bStopping = false;     // a stop was requested; its resume is no "continued"
    bool m_bExitSeen = false;     // the worker has begun its exit path
    bool m_bQuitting = false;
    bool m_bClientGone = false;
    int m_nExitStatus = 0;
    Json m_pendingDisconnect;     // answered once the run has ended
    std::chrono::steady_clock::time_point m_quitDeadline{};
};

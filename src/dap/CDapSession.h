// One corvel-cli dap session: the Debug Adapter Protocol over a channel, driving the IDE's
// project, build pipeline and debugger with a frame of its own. Everything runs on the thread
// that calls Run, which serves the debugger's messages and the client's requests in turn.
#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "dap/CDapBuiltinHost.h"
#include "dap/CDapDebugFrame.h"
#include "dap/CDapProjectUI.h"
#include "dap/CDapVariables.h"
#include "dap/IDapRunListener.h"
#include "debugger/CDebugger.h"
#include "platform/CMessageCarrier.h"
#include "project/CProject.h"

class CDapChannel;

class CDapSession : public IDapRunListener {
public:
    using Json = nlohmann::json;

    explicit CDapSession(CDapChannel& channel);
    ~CDapSession() override;
    CDapSession(const CDapSession&) = delete;
    CDapSession& operator=(const CDapSession&) = delete;

    // Serves the client until it disconnects or goes away; the process's exit status.
    int Run();

    // IDapRunListener
    void OnRunOutput(const std::string& text, OutputKind kind) override;
    void OnRunPaused() override;
    void OnRunResumed() override;
    void OnRunExited() override;
    void OnUserMessage(const std::string& text) override;

private:
    enum class Phase { New, Initialized, Launched, Running, Ended };
    using Handler = void (CDapSession::*)(const Json& request, const Json& args);

    // The loop.
    bool ServeDebugger();
    void CheckRunEnd();
    bool HandleInput();
    void HandleMessage(const std::string& body);
    void Dispatch(const Json& request);
    void BeginQuit(int status);
    bool MayQuit() const;
    // Asks the run to end without waiting for it; its end is reported by CheckRunEnd.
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
    bool IsRunning() const;
    int ClientLine(int line) const { return m_bLinesStartAt1 ? line : line - 1; }
    int SourceLine(int line) const { return m_bLinesStartAt1 ? line : line + 1; }
    Json SourceOf(const std::string& path) const;

    // Requests (CDapSession.cpp: the session and the run).
    void OnInitialize(const Json& request, const Json& args);
    void OnLaunch(const Json& request, const Json& args);
    void OnSetBreakpoints(const Json& request, const Json& args);
    void OnSetExceptionBreakpoints(const Json& request, const Json& args);
    void OnConfigurationDone(const Json& request, const Json& args);
    void OnContinue(const Json& request, const Json& args);
    void OnStep(const Json& request, const Json& args);
    void OnPause(const Json& request, const Json& args);
    void OnTerminate(const Json& request, const Json& args);
    void OnDisconnect(const Json& request, const Json& args);
    // Requests of a paused program (CDapSessionPausedViews.cpp).
    void OnThreads(const Json& request, const Json& args);
    void OnStackTrace(const Json& request, const Json& args);
    void OnScopes(const Json& request, const Json& args);
    void OnVariables(const Json& request, const Json& args);
    void OnEvaluate(const Json& request, const Json& args);
    Json LocalsOf(int row);
    bool SelectFrameOf(const Json& args);

    bool BuildProject(const Json& request);
    Json BreakpointAnswer(CProjectFile* entry, int line, bool active, int& stored);

    CDapChannel& m_channel;
    CDapProjectUI m_ui;
    CProject m_project{m_ui};
    CDapDebugFrame m_frame{m_project, *this};
    CMessageCarrier m_carrier{m_frame};
    CDebugger m_debugger;
    CDapBuiltinHost m_host{m_debugger.GetEngine(), m_frame};
    CDapVariables m_variables{m_debugger.GetEngine()};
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

    bool m_bRunStarted = false;   // a run was started and its end not yet reported
    bool m_bStopping = false;     // a stop was requested; its resume is no "continued"
    bool m_bExitSeen = false;     // the worker has begun its exit path
    bool m_bQuitting = false;
    bool m_bClientGone = false;
    int m_nExitStatus = 0;
    Json m_pendingDisconnect;     // answered once the run has ended
    std::chrono::steady_clock::time_point m_quitDeadline{};
};

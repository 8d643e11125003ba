// The DAP session: its loop, the messages to the client, and the requests that launch, run,
// step and end the program.
#include "dap/CDapSession.h"

#include <cstdio>
#include <unistd.h>

#include "dap/CDapChannel.h"
#include "dap/ClientText.h"
#include "dap/DapTexts.h"
#include "debugger/DebugMessages.h"
#include "platform/Path.h"
#include "project/CProjectFile.h"

namespace {

// How long a session that is ending waits for a program stuck in a C function.
constexpr std::chrono::seconds kQuitGrace{5};
// Debugger messages served before the client's next request is looked at.
constexpr int kMessagesPerTurn = 64;

bool GetBool(const nlohmann::json& object, const char* key, bool fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool GetString(const nlohmann::json& object, const char* key, std::string& value)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    value = it->get<std::string>();
    return true;
}

bool GetInt(const nlohmann::json& object, const char* key, long long& value)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return false;
    value = it->get<long long>();
    return true;
}

std::string LastLine(const std::string& text)
{
    std::size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return std::string();
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start + 1);
}

} // namespace

CDapSession::CDapSession(CDapChannel& channel, IDapHost* host) : m_channel(channel), m_pHost(host)
{
    m_session.GetCarrier().SetWakeUp([this] { m_channel.Poke(); });
    m_ui.SetBuildSink([this](const std::string& text) { SendOutput(text, "console"); });
    m_ui.SetMessageSink([this](const std::string& text) { SendOutput(text + "\n", "console"); });
    m_handlers = {
        {"initialize", &CDapSession::OnInitialize},
        {"launch", &CDapSession::OnLaunch},
        {"attach", &CDapSession::OnAttach},
        {"setBreakpoints", &CDapSession::OnSetBreakpoints},
        {"setExceptionBreakpoints", &CDapSession::OnSetExceptionBreakpoints},
        {"exceptionInfo", &CDapSession::OnExceptionInfo},
        {"configurationDone", &CDapSession::OnConfigurationDone},
        {"threads", &CDapSession::OnThreads},
        {"stackTrace", &CDapSession::OnStackTrace},
        {"scopes", &CDapSession::OnScopes},
        {"variables", &CDapSession::OnVariables},
        {"setVariable", &CDapSession::OnSetVariable},
        {"evaluate", &CDapSession::OnEvaluate},
        {"continue", &CDapSession::OnContinue},
        {"next", &CDapSession::OnStep},
        {"stepIn", &CDapSession::OnStep},
        {"stepOut", &CDapSession::OnStep},
        {"pause", &CDapSession::OnPause},
        {"terminate", &CDapSession::OnTerminate},
        {"disconnect", &CDapSession::OnDisconnect},
    };
}

CDapSession::~CDapSession()
{
    m_session.GetCarrier().SetWakeUp(nullptr);
}

// ---- the loop -------------------------------------------------------------------------------

int CDapSession::Run()
{
    for (;;) {
        if (m_nRelayFd >= 0)
            return RunRelay();
        bool busy = ServeDebugger();
        m_session.CheckRunEnd();
        if (m_bQuitting) {
            if (MayQuit())
                break;
        } else {
            busy = HandleInput() || busy;
        }
        // A quitting session reads no more input, and an ended input would wake every wait.
        if (!busy && m_bQuitting)
            m_session.GetCarrier().WaitMessage(5);
        else if (!busy)
            m_channel.Wait(50);
    }
    // The host's thread leaves the controller before the client hears the detach is done.
    if (m_pHostState != nullptr)
        m_pHost->Release(m_session.GetCarrier());
    if (!m_pendingDisconnect.is_null())
        SendResponse(m_pendingDisconnect);
    // A worker stuck in a C function cannot be joined; the process ends without it. A host's
    // thread is no worker: the host releases it (IDapHost::Release).
    if (m_session.IsRunActive() && m_pHostState == nullptr) {
        std::fflush(stderr);
        _exit(m_nExitStatus);
    }
    return m_nExitStatus;
}

bool CDapSession::ServeDebugger()
{
    int served = 0;
    while (served < kMessagesPerTurn && m_session.GetCarrier().PumpMessage())
        ++served;
    return served > 0;
}

bool CDapSession::HandleInput()
{
    std::string body, problem;
    switch (m_channel.Take(body, problem)) {
    case CDapChannel::Input::Message:
        HandleMessage(body);
        return true;
    case CDapChannel::Input::End:
        m_bClientGone = true;
        BeginQuit(0);
        return true;
    case CDapChannel::Input::Broken:
        // A host's standard error is the host's own.
        if (m_pHost == nullptr)
            std::fprintf(stderr, "corvel-cli dap: %s; ending the session\n", problem.c_str());
        BeginQuit(1);
        return true;
    case CDapChannel::Input::None:
        break;
    }
    return false;
}

void CDapSession::HandleMessage(const std::string& body)
{
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        SendError(Json(), DapTexts::kNotJson);
        return;
    }
    long long seq = 0;
    std::string type, command;
    if (!message.is_object() || !GetInt(message, "seq", seq) || !GetString(message, "type", type)) {
        SendError(message, DapTexts::kNotRequest);
        return;
    }
    // Responses and events from a client answer nothing this server asked.
    if (type == "response" || type == "event")
        return;
    if (type != "request" || !GetString(message, "command", command)) {
        SendError(message, DapTexts::kNotRequest);
        return;
    }
    Dispatch(message);
}

void CDapSession::Dispatch(const Json& request)
{
    const std::string command = request["command"].get<std::string>();
    auto handler = m_handlers.find(command);
    if (handler == m_handlers.end()) {
        // A name of any length is named only by its start.
        SendError(request, DapTexts::UnknownCommand(command.substr(0, 200)));
        return;
    }
    if (m_phase == Phase::New && command != "initialize" && command != "disconnect") {
        SendError(request, DapTexts::kInitializeFirst);
        return;
    }
    auto args = request.find("arguments");
    static const Json kNoArguments = Json::object();
    (this->*handler->second)(request, args != request.end() && args->is_object() ? *args : kNoArguments);
}

void CDapSession::BeginQuit(int status)
{
    if (m_bQuitting)
        return;
    m_bQuitting = true;
    m_nExitStatus = status;
    m_quitDeadline = std::chrono::steady_clock::now() + kQuitGrace;
    RequestStop();
}

bool CDapSession::MayQuit() const
{
    // A host's thread is never waited for: the release detaches it wherever it is.
    if (m_pHostState != nullptr)
        return true;
    return !m_session.IsRunStarted() || std::chrono::steady_clock::now() >= m_quitDeadline;
}

// What StopDebugging does before its wait; the loop goes on serving the worker's exit path.
void CDapSession::RequestStop()
{
    // A worker on its exit path needs no stop, and no resume after its exit notification.
    if (!m_session.IsRunStarted() || !m_session.IsRunActive() || m_bStopping || m_bExitSeen)
        return;
    m_bStopping = true;
    m_session.RequestStop();
}

// ---- messages to the client -----------------------------------------------------------------

void CDapSession::Send(Json message)
{
    if (m_bClientGone)
        return;
    message["seq"] = m_nSeq++;
    // Texts from the program went through ClientText; anything else that slipped through
    // becomes U+FFFD rather than a failure.
    if (!m_channel.Write(message.dump(-1, ' ', false, Json::error_handler_t::replace))) {
        m_bClientGone = true;
        BeginQuit(0);
    }
}

void CDapSession::SendResponse(const Json& request, Json body)
{
    Json response = {{"type", "response"}, {"success", true}};
    long long seq = 0;
    std::string command;
    response["request_seq"] = request.is_object() && GetInt(request, "seq", seq) ? seq : 0;
    response["command"] = request.is_object() && GetString(request, "command", command) ? command : "";
    if (!body.empty())
        response["body"] = std::move(body);
    Send(std::move(response));
}

void CDapSession::SendError(const Json& request, const std::string& message)
{
    Json response = {{"type", "response"}, {"success", false}, {"message", message}};
    long long seq = 0;
    std::string command;
    response["request_seq"] = request.is_object() && GetInt(request, "seq", seq) ? seq : 0;
    response["command"] = request.is_object() && GetString(request, "command", command) ? command : "";
    response["body"] = {{"error", {{"id", 1}, {"format", message}, {"showUser", false}}}};
    Send(std::move(response));
}

void CDapSession::SendEvent(const char* event, Json body)
{
    Json message = {{"type", "event"}, {"event", event}};
    if (!body.empty())
        message["body"] = std::move(body);
    Send(std::move(message));
}

void CDapSession::SendOutput(const std::string& text, const char* category)
{
    if (!text.empty())
        SendEvent("output", {{"category", category}, {"output", ClientText(text)}});
}

// ---- the run's notifications ----------------------------------------------------------------

// Every byte, NUL included (JSON carries it as \u0000).
void CDapSession::OnOutput(const char* text, size_t length, DebugOutputKind kind)
{
    const char* category = "stdout";
    if (kind == DebugOutputKind::Error)
        category = "stderr";
    else if (kind == DebugOutputKind::Exit)
        category = "console";
    SendOutput(std::string(text, length), category);
}

void CDapSession::OnModeChanged(int mode, int previous)
{
    if (mode == UIMODE_BREAK)
        OnRunPaused();
    else if (mode == UIMODE_RUN && previous == UIMODE_BREAK)
        OnRunResumed();
    else if (mode == UIMODE_PROJECT)
        OnRunExited();
}

// Once the worker has ended and all its messages are served: the exit status and the end.
void CDapSession::OnRunEnded(int status)
{
    const bool detached = m_bStopping;
    m_bStopping = false;
    m_phase = Phase::Ended;
    if (m_pHostState != nullptr) {
        // The host goes on after a detach; otherwise it closed the state (its status is its own).
        if (!detached)
            SendOutput(DapTexts::kHostClosedState, "console");
        SendEvent("terminated");
        m_pHost->Ended();
        return;
    }
    SendEvent("exited", {{"exitCode", status}});
    SendEvent("terminated");
}

void CDapSession::OnRunPaused()
{
    if (m_session.StoppedAtError()) {
        m_bEntryPending = false;
        m_bPauseRequested = false;
        SendEvent("stopped", {{"reason", "exception"},
                              {"description", DapTexts::kExceptionDescription},
                              {"text", ClientText(m_session.GetErrorMessage())},
                              {"threadId", 1},
                              {"allThreadsStopped", true}});
        return;
    }
    const char* reason = "step";
    if (m_session.StoppedAtBreakpoint())
        reason = "breakpoint";
    else if (m_bEntryPending)
        reason = "entry";
    else if (m_bPauseRequested)
        reason = "pause";
    m_bEntryPending = false;
    m_bPauseRequested = false;
    SendEvent("stopped", {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}});
}

void CDapSession::OnRunResumed()
{
    if (!m_bStopping)
        SendEvent("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
}

void CDapSession::OnRunExited()
{
    m_bExitSeen = true;
}

void CDapSession::ShowMessage(const std::string& text)
{
    SendOutput(text + "\n", "console");
}

// ---- checks ---------------------------------------------------------------------------------

bool CDapSession::IsPaused() const
{
    return m_session.IsRunStarted() && m_session.IsPaused() && !m_bStopping;
}

bool CDapSession::IsRunning()
{
    // The worker's own state: a pause is refused from the moment it waits, before its stop is told.
    return m_session.IsRunStarted() && m_session.IsRunActive() && !m_session.GetDebugger().IsPaused() && !m_bStopping;
}

bool CDapSession::RequirePaused(const Json& request)
{
    if (IsPaused())
        return true;
    SendError(request, m_phase == Phase::Ended ? DapTexts::kSessionEnded : DapTexts::kNotPaused);
    return false;
}

bool CDapSession::RequireProject(const Json& request)
{
    if (m_phase == Phase::Launched || m_phase == Phase::Running || (m_phase == Phase::Ended && m_project.IsOpen()))
        return true;
    SendError(request, m_phase == Phase::Ended ? DapTexts::kSessionEnded : DapTexts::kLaunchFirst);
    return false;
}

CDapSession::Json CDapSession::SourceOf(const std::string& path) const
{
    // A host names its chunks as it loaded them, often relative to its directory.
    if (m_pHostState != nullptr && !path.empty() && !Path::IsAbsolute(path)) {
        const std::string absolute = Path::Normalize(Path::MakeAbsolute(path));
        return {{"name", ClientText(Path::FileName(absolute))}, {"path", ClientText(absolute)}};
    }
    return {{"name", ClientText(Path::FileName(path))}, {"path", ClientText(path)}};
}

// ---- session requests -----------------------------------------------------------------------

void CDapSession::OnInitialize(const Json& request, const Json& args)
{
    if (m_phase != Phase::New) {
        SendError(request, DapTexts::kAlreadyInitialized);
        return;
    }
    m_strInitialize = request.dump();
    m_bLinesStartAt1 = GetBool(args, "linesStartAt1", true);
    m_bColumnsStartAt1 = GetBool(args, "columnsStartAt1", true);
    m_phase = Phase::Initialized;
    const Json uncaught = {{"filter", DapTexts::kUncaughtFilter},
                           {"label", DapTexts::kUncaughtLabel},
                           {"description", DapTexts::kUncaughtDescription},
                           {"default", true}};
    SendResponse(request, {{"supportsConfigurationDoneRequest", true},
                           {"supportsConditionalBreakpoints", true},
                           {"supportsHitConditionalBreakpoints", true},
                           {"supportsLogPoints", true},
                           {"supportsEvaluateForHovers", true},
                           {"supportsSetVariable", true},
                           {"supportsTerminateRequest", true},
                           {"supportsExceptionInfoRequest", true},
                           {"exceptionBreakpointFilters", Json::array({uncaught})}});
}

// The build as Go does it: its text goes out as console output while it runs.
bool CDapSession::BuildProject(const Json& request)
{
    if (m_project.GetFiles().empty()) {
        SendError(request, DapTexts::kNoFiles);
        return false;
    }
    if (m_project.BuildProject())
        return true;
    SendError(request, DapTexts::BuildFailed(m_project.GetProjectName(), LastLine(m_ui.GetBuildText())));
    return false;
}

void CDapSession::OnLaunch(const Json& request, const Json& args)
{
    if (m_phase != Phase::Initialized) {
        SendError(request, m_phase == Phase::Ended ? DapTexts::kSessionEnded : DapTexts::kAlreadyLaunched);
        return;
    }
    std::string project;
    if (!GetString(args, "project", project) || project.empty()) {
        SendError(request, DapTexts::kNeedProject);
        return;
    }
    m_bStopOnEntry = GetBool(args, "stopOnEntry", false);
    m_bNoDebug = GetBool(args, "noDebug", false);
    const std::string path = m_session.MakeAbsolute(project);
    m_phase = Phase::Ended;   // unless all goes well
    if (!m_project.OpenProjectFile(path)) {
        SendError(request, DapTexts::CannotOpen(m_ui.GetLastMessage().empty() ? "cannot open the project"
                                                                                 : m_ui.GetLastMessage(),
                                                path));
        SendEvent("terminated");
        return;
    }
    if (!BuildProject(request)) {
        SendEvent("terminated");
        return;
    }
    m_phase = Phase::Launched;
    SendResponse(request);
    SendEvent("initialized");
}

// condition, hitCondition and logMessage of a source breakpoint; false for a hit condition
// that is not one of the forms a breakpoint takes.
bool CDapSession::ReadBreakpointOptions(const Json& breakpoint, BreakpointOptions& options)
{
    GetString(breakpoint, "condition", options.condition);
    GetString(breakpoint, "logMessage", options.log);
    std::string hits;
    return !GetString(breakpoint, "hitCondition", hits) || options.SetHitText(hits);
}

// The answer for one requested line, and the line stored for it (0: none). During a run the
// line is snapped to code as a toggle in the editor is; before it, the line is stored as
// given and answered with the line the run's relocation will move it to.
CDapSession::Json CDapSession::BreakpointAnswer(CProjectFile* entry, int line, bool active, int& stored)
{
    const int snapped = line >= 1 ? entry->NearestValidLine(line) : 0;
    stored = active ? snapped : (line >= 1 ? line : 0);
    if (snapped == 0)
        return {{"verified", false}, {"line", ClientLine(line)}, {"message", DapTexts::kNoCode}};
    return {{"verified", true}, {"line", ClientLine(snapped)}, {"source", SourceOf(entry->GetPath())}};
}

void CDapSession::OnSetBreakpoints(const Json& request, const Json& args)
{
    if (!RequireProject(request))
        return;
    std::string path;
    auto source = args.find("source");
    if (source == args.end() || !source->is_object() || !GetString(*source, "path", path)) {
        SendError(request, DapTexts::kNeedSourcePath);
        return;
    }
    if (m_pHostState != nullptr) {
        OnSetHostBreakpoints(request, args, path);
        return;
    }
    // Lines from `breakpoints`, else from the older `lines`; an unusable entry keeps its place.
    std::vector<int> lines;
    std::vector<BreakpointOptions> options;
    std::vector<bool> badHits;
    auto usable = [](long long line) { return line > -2 && line < 1000000000; };
    auto breakpoints = args.find("breakpoints");
    auto legacy = args.find("lines");
    if (breakpoints != args.end() && breakpoints->is_array()) {
        for (const Json& breakpoint : *breakpoints) {
            long long line = 0;
            const bool ok = breakpoint.is_object() && GetInt(breakpoint, "line", line) && usable(line);
            lines.push_back(ok ? SourceLine(static_cast<int>(line)) : 0);
            options.emplace_back();
            badHits.push_back(ok && !ReadBreakpointOptions(breakpoint, options.back()));
        }
    } else if (legacy != args.end() && legacy->is_array()) {
        for (const Json& line : *legacy) {
            const bool ok = line.is_number_integer() && usable(line.get<long long>());
            lines.push_back(ok ? SourceLine(static_cast<int>(line.get<long long>())) : 0);
        }
    }
    Json answers = Json::array();
    // Against the session's start: the program may have moved the process's directory.
    CProjectFile* entry = m_project.FindFile(m_session.MakeAbsolute(path));
    if (entry == nullptr) {
        for (int line : lines)
            answers.push_back({{"verified", false}, {"line", ClientLine(line)}, {"message", DapTexts::kNotInProject}});
        SendResponse(request, {{"breakpoints", answers}});
        return;
    }
    const bool active = m_session.IsRunActive();
    if (!active)
        entry->LoadValidLines();   // the launch's build compiled it
    std::vector<std::pair<int, BreakpointOptions>> stored;
    options.resize(lines.size());
    badHits.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        int keep = 0;
        if (badHits[i]) {
            answers.push_back({{"verified", false}, {"line", ClientLine(lines[i])}, {"message", DapTexts::kBadHitCondition}});
            continue;
        }
        answers.push_back(BreakpointAnswer(entry, lines[i], active, keep));
        if (keep > 0)
            stored.emplace_back(keep, options[i]);
    }
    entry->ClearBreakpoints();
    for (const auto& [line, kept] : stored)
        entry->SetBreakpointOptions(line, kept);
    m_project.SetModified();
    m_project.SaveProject();
    SendResponse(request, {{"breakpoints", answers}});
}

// The one filter: whether an uncaught error stops the run. The filters come as `filters` (ids)
// and `filterOptions` (objects with a filterId), as clients send them; a request with neither
// leaves it as it is; an unknown filter is answered as not verified.
void CDapSession::OnSetExceptionBreakpoints(const Json& request, const Json& args)
{
    Json answers = Json::array();
    std::vector<Json> ids;
    bool given = false;
    if (auto filters = args.find("filters"); filters != args.end() && filters->is_array()) {
        given = true;
        ids.insert(ids.end(), filters->begin(), filters->end());
    }
    if (auto options = args.find("filterOptions"); options != args.end() && options->is_array()) {
        given = true;
        for (const Json& option : *options)
            ids.push_back(option.is_object() && option.contains("filterId") ? option["filterId"] : Json());
    }
    if (!given) {
        SendResponse(request, {{"breakpoints", answers}});
        return;
    }
    bool uncaught = false;
    for (const Json& filter : ids) {
        const bool known = filter.is_string() && filter.get<std::string>() == DapTexts::kUncaughtFilter;
        uncaught = uncaught || known;
        if (known)
            answers.push_back({{"verified", true}});
        else
            answers.push_back({{"verified", false}, {"message", DapTexts::kUnknownFilter}});
    }
    m_session.SetBreakOnErrors(uncaught);
    SendResponse(request, {{"breakpoints", answers}});
}

void CDapSession::OnExceptionInfo(const Json& request, const Json&)
{
    if (!RequirePaused(request))
        return;
    if (!m_session.StoppedAtError()) {
        SendError(request, DapTexts::kNoException);
        return;
    }
    const std::string message = ClientText(m_session.GetErrorMessage());
    SendResponse(request, {{"exceptionId", DapTexts::kExceptionId},
                           {"description", message},
                           {"breakMode", "unhandled"},
                           {"details", {{"message", message}}}});
}

void CDapSession::OnConfigurationDone(const Json& request, const Json&)
{
    if (m_phase != Phase::Launched) {
        SendError(request, m_phase == Phase::Running ? DapTexts::kAlreadyStarted
                           : m_phase == Phase::Ended ? DapTexts::kSessionEnded
                                                     : DapTexts::kLaunchFirst);
        return;
    }
    if (m_pHostState != nullptr) {
        if (!StartHostRun()) {
            SendError(request, DapTexts::kCannotStart);
            return;
        }
        m_bEntryPending = m_bStopOnEntry;
        m_bExitSeen = false;
        m_phase = Phase::Running;
        SendResponse(request);
        return;
    }
    m_session.SetIgnoreBreakpoints(m_bNoDebug);
    const bool stopOnEntry = m_bStopOnEntry && !m_bNoDebug;
    if (!m_session.Start(stopOnEntry)) {
        SendError(request, DapTexts::kCannotStart);
        return;
    }
    if (stopOnEntry)
        m_bEntryPending = true;
    m_bExitSeen = false;
    m_phase = Phase::Running;
    SendResponse(request);
}

void CDapSession::OnContinue(const Json& request, const Json&)
{
    if (!RequirePaused(request))
        return;
    SendResponse(request, {{"allThreadsContinued", true}});
    m_session.Resume();
}

void CDapSession::OnStep(const Json& request, const Json&)
{
    if (!RequirePaused(request))
        return;
    SendResponse(request);
    const std::string command = request["command"].get<std::string>();
    if (command == "next")
        m_session.StepOver();
    else if (command == "stepIn")
        m_session.StepInto();
    else
        m_session.StepOut();
}

void CDapSession::OnPause(const Json& request, const Json&)
{
    if (!IsRunning()) {
        SendError(request, m_phase == Phase::Ended ? DapTexts::kSessionEnded : DapTexts::kNotRunning);
        return;
    }
    m_bPauseRequested = true;
    m_session.Break();
    SendResponse(request);
}

void CDapSession::OnTerminate(const Json& request, const Json&)
{
    if (m_phase == Phase::Initialized) {
        SendError(request, DapTexts::kLaunchFirst);
        return;
    }
    SendResponse(request);
    if (m_phase == Phase::Launched) {
        m_phase = Phase::Ended;
        SendEvent("terminated");
        return;
    }
    // A host's program is never ended by its debugger: terminating detaches.
    if (m_pHostState != nullptr) {
        m_phase = Phase::Ended;
        SendEvent("terminated");
        BeginQuit(0);
        return;
    }
    RequestStop();
}

void CDapSession::OnDisconnect(const Json& request, const Json&)
{
    m_pendingDisconnect = request;
    BeginQuit(0);
}

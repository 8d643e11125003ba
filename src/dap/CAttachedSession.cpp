// The attached session: the agent's events turned into the view's batches, the commands of a
// run turned into requests, and the project's breakpoints kept in step with the agent's.
#include "dap/CAttachedSession.h"

#include <algorithm>
#include <cstdlib>

#include "dap/CDapClient.h"
#include "dap/DapJson.h"
#include "debugger/DebugTexts.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

using namespace DapJson;
using Json = nlohmann::json;

namespace {

// The agent says "Cannot set NAME: WHY"; the panes put their own "Cannot set NAME: " before.
std::string ReasonOf(const std::string& error, const std::string& name)
{
    // The prefix is cut only when the error really starts with it: "Cannot set x: WHY" for x
    // becomes "WHY". An error shorter than the prefix compares unequal and comes back whole, as
    // does one that names another variable.
    const std::string prefix = DebugTexts::kCannotSet + name + ": ";
    return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
}

// The one spelling of a path that serves as key in `wanted`, `m_sent` and `m_strCursorFile`. All
// three must go through here, or one file under two spellings would count as two.
std::string FileKey(const std::string& path)
{
    return Path::Normalize(Path::MakeAbsolute(path));
}

// One file's breakpoints as the agent takes them, options included; disabled ones stay here.
Json BreakpointsOf(const CProjectFile& entry)
{
    // Starts as an array, not as JSON null: SendBreakpoints compares the dumped text, and a file
    // without breakpoints has to be an empty list there.
    Json list = Json::array();
    for (int line : entry.GetBreakpoints()) {
        Json breakpoint = {{"line", line}};
        // A line without options goes out as its number alone, and an empty option is left out
        // rather than sent as an empty string.
        if (const BreakpointOptions* options = entry.FindBreakpointOptions(line)) {
            if (!options->condition.empty())
                breakpoint["condition"] = options->condition;
            if (!options->GetHitText().empty())
                breakpoint["hitCondition"] = options->GetHitText();
            if (!options->log.empty())
                breakpoint["logMessage"] = options->log;
        }
        list.push_back(std::move(breakpoint));
    }
    return list;
}

} // namespace

CAttachedSession::CAttachedSession(CProject& project, IDebugSessionView& view, std::vector<std::string> watches)
    : m_project(project), m_view(view), m_pClient(std::make_unique<CDapClient>())
{
    // `m_bActive` is still false here, so this takes the project's own mode; the first SetMode
    // then has a true previous mode to report.
    m_nMode = GetMode();
    // The rows hold no result and reference 0 until the first stop evaluates them.
    for (const std::string& expression : watches)
        m_arrWatches.push_back({expression, std::string(), 0});
}

// Tells the view nothing, unlike End. The listener goes first because its lambda holds `this`; End
// has already set the index to -1 if the session ended earlier, so it isn't removed twice.
CAttachedSession::~CAttachedSession()
{
    if (m_nListener >= 0)
        m_project.RemoveBreakpointListener(m_nListener);
    if (m_bActive)
        m_pClient->Disconnect();
}

bool CAttachedSession::Attach(const std::string& address, bool breakOnErrors, std::string& problem)
{
    if (m_bActive || !m_pClient->Attach(address, 0, "corvel", problem))
        return false;
    m_strAddress = address;
    // Must be set before the calls below: SendBreakpoints and SetBreakOnErrors do nothing while
    // the session is inactive.
    m_bActive = true;
    m_view.ClearDebugTab();
    m_view.ActivateDebugTab();
    const std::string text = "Attached to " + address + ".\n";
    m_view.OnOutput(text.data(), text.size(), DebugOutputKind::Program);
    SendBreakpoints();
    SetBreakOnErrors(breakOnErrors);
    // Added after the first SendBreakpoints; from here on each change in the project compares all
    // its files with `m_sent` and sends just those that differ.
    m_nListener = m_project.AddBreakpointListener([this] { SendBreakpoints(); });
    SetMode(UIMODE_RUN);
    // In DAP this request closes the configuration phase, so the breakpoints and the error filter
    // have to be sent before it.
    m_pClient->Request("configurationDone", Json::object());
    // Comes after the switch to run mode, so that a stop that has already arrived is shown and its
    // break mode stays.
    Serve();
    return true;
}

void CAttachedSession::SetArrival(std::function<void()> arrival)
{
    m_pClient->SetArrival(std::move(arrival));
}

void CAttachedSession::SetRequestTimeout(int milliseconds)
{
    m_pClient->SetRequestTimeout(milliseconds);
}

// `m_nMode` counts only while attached. End relies on this: it clears `m_bActive` first and then
// asks here for the mode to fall back to.
int CAttachedSession::GetMode() const
{
    if (m_bActive)
        return m_nMode;
    return m_project.IsOpen() ? UIMODE_PROJECT : UIMODE_NOPROJECT;
}

std::vector<std::string> CAttachedSession::GetWatchExpressions() const
{
    std::vector<std::string> expressions;
    for (const DebugWatchRow& watch : m_arrWatches)
        expressions.push_back(watch.expression);
    return expressions;
}

// ---- the agent's events ----------------------------------------------------------------------

void CAttachedSession::Serve()
{
    if (!m_bActive)
        return;
    // Events are handled before the closed check, so a "terminated" that arrived just ahead of the
    // closing ends the session with its own message and not as a lost connection.
    m_pClient->Pump(0, [this](const Json& event) { HandleEvent(event); });
    if (m_bActive && m_pClient->IsClosed()) {
        const std::string& broken = m_pClient->GetBrokenReason();
        End("The connection to " + m_strAddress + " was lost" + (broken.empty() ? "" : ": " + broken) + ".\n");
    }
}

void CAttachedSession::HandleEvent(const Json& event)
{
    // One pump can deliver further events after "terminated"; once End has run they are dropped
    // here.
    if (!m_bActive)
        return;
    const std::string name = Text(event, "event");
    const Json& body = Get(event, "body");
    // Events with other names are ignored. The "continued" that may follow our own Continue finds
    // the mode already at run, and SetMode returns without telling the view again.
    if (name == "stopped") {
        OnStopped(Text(body, "reason"), Text(body, "text"));
    } else if (name == "continued") {
        SetMode(UIMODE_RUN);
    } else if (name == "output") {
        const std::string text = Text(body, "output");
        m_view.OnOutput(text.data(), text.size(),
                        Text(body, "category") == "stderr" ? DebugOutputKind::Error : DebugOutputKind::Program);
    } else if (name == "terminated") {
        End("The host ended the session; the debugger is detached.\n");
    }
}

// A stop reaches the view as one batch: position, rows, locals, watches, then the mode.
void CAttachedSession::OnStopped(const std::string& reason, const std::string& text)
{
    // Any stop ends a run to the cursor, wherever it happened. With the target cleared,
    // SendBreakpoints sends that file again with just the project's own breakpoints.
    if (!m_strCursorFile.empty()) {
        m_strCursorFile.clear();
        SendBreakpoints();
    }
    m_bErrorStop = reason == "exception";
    m_strErrorMessage = m_bErrorStop ? text : std::string();
    m_arrRows.clear();
    m_arrFrameIds.clear();
    // The rows and the frame ids are filled side by side, so one index serves both: `m_nSelection`
    // picks the row to show and, through SelectedFrame, the frame to evaluate in.
    for (const CDapClient::Frame& frame : m_pClient->StackTrace()) {
        m_arrRows.push_back({frame.name, frame.path, frame.line});
        m_arrFrameIds.push_back(frame.id);
    }
    m_nSelection = m_arrRows.empty() ? -1 : 0;
    const int previous = m_nMode;
    m_nMode = UIMODE_BREAK;   // the requests below need a paused host; the view hears of it last
    if (!m_arrRows.empty())
        m_view.OnShowPosition(m_arrRows[0].file, m_arrRows[0].line);
    m_view.OnCallStack(m_arrRows, m_nSelection);
    ListLocals();
    m_view.OnLocals(m_arrLocals);
    EvaluateWatches();
    m_view.OnWatches(m_arrWatches);
    // Stepping normally passes through run mode, so the view hears of each new break. A second
    // stop without a run between them refreshes the panes but reports no mode change.
    if (previous != UIMODE_BREAK)
        m_view.OnModeChanged(UIMODE_BREAK, previous);
}

// The single way out for a detach, a lost connection and the host's own end. It clears what
// belonged to the paused host and hands the view the empty lists before the new mode and the end
// of the run.
void CAttachedSession::End(const std::string& message)
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (m_nListener >= 0)
        m_project.RemoveBreakpointListener(m_nListener);
    m_nListener = -1;
    if (!message.empty()) {
        m_view.ActivateDebugTab();
        m_view.OnOutput(message.data(), message.size(), DebugOutputKind::Exit);
    }
    m_arrRows.clear();
    m_arrFrameIds.clear();
    m_nSelection = -1;
    m_arrLocals.clear();
    m_nLocalsScope = m_nUpvaluesScope = 0;
    // The expressions survive the session; their results and references do not, since a reference
    // means something only to the agent that gave it.
    for (DebugWatchRow& watch : m_arrWatches)
        watch = {watch.expression, std::string(), 0};
    m_view.OnCallStack(m_arrRows, -1);
    m_view.OnLocals(m_arrLocals);
    m_view.OnWatches(m_arrWatches);
    const int previous = m_nMode;
    m_nMode = GetMode();
    m_view.OnModeChanged(m_nMode, previous);
    m_view.OnRunEnded(0);
}

void CAttachedSession::SetMode(int mode)
{
    if (mode == m_nMode)
        return;
    const int previous = m_nMode;
    m_nMode = mode;
    // Scope references are good only while the host is paused, so they are dropped on leaving the
    // break. The rows and locals stay in place until the next stop replaces them.
    if (mode == UIMODE_RUN) {
        m_nLocalsScope = m_nUpvaluesScope = 0;
        m_bErrorStop = false;
    }
    m_view.OnModeChanged(mode, previous);
}

// ---- commands --------------------------------------------------------------------------------

void CAttachedSession::Continue(const char* request)
{
    if (!IsPaused())
        return;
    // A refused request leaves the session paused with its panes as they were.
    const Json answer = m_pClient->Request(request, {{"threadId", 1}});
    if (Succeeded(answer))
        SetMode(UIMODE_RUN);
    // Serve must follow SetMode: a short step may have stopped again already, and setting run mode
    // after handling that stop would hide it.
    Serve();
}

void CAttachedSession::Resume() { Continue("continue"); }
void CAttachedSession::StepInto() { Continue("stepIn"); }
void CAttachedSession::StepOver() { Continue("next"); }
void CAttachedSession::StepOut() { Continue("stepOut"); }

void CAttachedSession::RunToCursor()
{
    CProjectFile* entry = nullptr;
    int line = 0;
    if (!IsPaused() || !m_view.GetCursorTarget(entry, line) || entry == nullptr || line < 1)
        return;
    // The target is kept outside the project, so no breakpoint appears there. SendBreakpoints adds
    // it to the file's list and has to run before the host continues.
    m_strCursorFile = FileKey(entry->GetPath());
    m_nCursorLine = line;
    SendBreakpoints();
    Continue("continue");
}

// Only asks for the pause. The mode stays at run until the agent's "stopped" event comes through
// Serve, now or on a later call.
void CAttachedSession::Break()
{
    if (m_bActive && m_nMode == UIMODE_RUN)
        m_pClient->Request("pause", {{"threadId", 1}});
    Serve();
}

void CAttachedSession::Detach()
{
    if (!m_bActive)
        return;
    // Disconnect comes before End, while the session still counts as active; End then has nothing
    // left to ask of the agent.
    m_pClient->Disconnect();
    End("Detached from " + m_strAddress + "; the program runs on.\n");
}

// The request replaces the whole set of filters, so an empty list switches the error stop off.
void CAttachedSession::SetBreakOnErrors(bool on)
{
    if (m_bActive)
        m_pClient->Request("setExceptionBreakpoints", {{"filters", on ? Json::array({"uncaught"}) : Json::array()}});
}

// Builds the full list wanted for each file, then sends only the lists that differ from `m_sent`.
// DAP replaces a file's breakpoints as a whole, so one added line means sending all lines of that
// file.
void CAttachedSession::SendBreakpoints()
{
    if (!m_bActive)
        return;
    std::map<std::string, Json> wanted;
    for (const auto& entry : m_project.GetFiles())
        if (!entry->NamesDirectory())
            wanted[FileKey(entry->GetPath())] = BreakpointsOf(*entry);
    if (!m_strCursorFile.empty()) {
        Json& list = wanted[m_strCursorFile];
        // Indexing creates a null entry when the target's file isn't among the project's files; it
        // must be an array before the line is added.
        if (list.is_null())
            list = Json::array();
        list.push_back({{"line", m_nCursorLine}});
    }
    // A file that left the project, or lost its last breakpoint, is emptied at the agent.
    for (const auto& [path, text] : m_sent)
        if (wanted.count(path) == 0)
            wanted[path] = Json::array();
    for (const auto& [path, list] : wanted) {
        const std::string text = list.dump();
        auto sent = m_sent.find(path);
        if (sent == m_sent.end() ? list.empty() : sent->second == text)
            continue;
        m_pClient->SetBreakpoints(path, list);
        if (list.empty())
            m_sent.erase(path);
        else
            m_sent[path] = text;
    }
}

// ---- the paused host ---------------------------------------------------------------------------

long long CAttachedSession::SelectedFrame() const
{
    if (m_nSelection < 0 || static_cast<size_t>(m_nSelection) >= m_arrFrameIds.size())
        return 0;
    return m_arrFrameIds[static_cast<size_t>(m_nSelection)];
}

void CAttachedSession::ListLocals()
{
    m_arrLocals.clear();
    m_nLocalsScope = m_nUpvaluesScope = 0;
    const long long frame = SelectedFrame();
    std::vector<DebugVariable> locals;
    // On failure the list stays empty, so the caller shows an empty pane rather than the locals of
    // the frame before.
    if (frame == 0 || !m_pClient->Scopes(frame, m_nLocalsScope, m_nUpvaluesScope))
        return;
    if (m_nLocalsScope != 0 && m_pClient->Variables(m_nLocalsScope, locals))
        for (const DebugVariable& local : locals)
            m_arrLocals.push_back({local.name, local.type, local.value, local.reference});
}

DebugWatchRow CAttachedSession::MakeWatch(const std::string& expression)
{
    DebugWatchRow watch{expression, std::string(), 0};
    if (IsPaused() && SelectedFrame() != 0) {
        std::string result;
        // Whatever text Evaluate left becomes the row's result even when it fails, but a failed
        // row gets reference 0 and so can't be expanded.
        if (!m_pClient->Evaluate(expression, "watch", SelectedFrame(), result, watch.reference))
            watch.reference = 0;
        watch.result = result;
    }
    return watch;
}

void CAttachedSession::EvaluateWatches()
{
    for (DebugWatchRow& watch : m_arrWatches)
        watch = MakeWatch(watch.expression);
}

bool CAttachedSession::SelectRow(int row)
{
    if (!IsPaused() || row < 0 || static_cast<size_t>(row) >= m_arrRows.size())
        return false;
    // Set before the lists are fetched, because ListLocals and MakeWatch both read the frame from
    // it.
    m_nSelection = row;
    const DebugStackRow& selected = m_arrRows[static_cast<size_t>(row)];
    m_view.OnShowPosition(selected.file, selected.line);
    m_view.OnCallStack(m_arrRows, m_nSelection);
    ListLocals();
    m_view.OnLocals(m_arrLocals);
    EvaluateWatches();
    m_view.OnWatches(m_arrWatches);
    return true;
}

bool CAttachedSession::ListChildren(int reference, std::vector<DebugVariable>& children, int limit)
{
    if (!IsPaused() || reference <= 0 || !m_pClient->Variables(reference, children))
        return false;
    // The agent lists more than a pane shows: the rest is one row, as in the IDE's own runs.
    if (limit > 0 && children.size() > static_cast<size_t>(limit) + 1) {
        // With limit 100 and 200 fields plus the agent's own row for 50 more, size is 201: 201 -
        // 100 = 101, then + 50 - 1 for the agent's row itself, giving 150 hidden fields.
        size_t more = children.size() - static_cast<size_t>(limit);
        if (children.back().name == DebugTexts::kMoreFieldsName && children.back().type.empty())
            more += std::strtoull(children.back().value.c_str(), nullptr, 10) - 1;
        children.resize(static_cast<size_t>(limit));
        children.push_back({DebugTexts::kMoreFieldsName, "",
                            std::to_string(more) + (more == 1 ? DebugTexts::kMoreField : DebugTexts::kMoreFields), 0,
                            false});
    }
    return true;
}

// The agent assigns by name; the answer is seen at once, as in the IDE's own runs: the locals
// and the watches listed again.
bool CAttachedSession::SetVariable(int reference, int index, const std::string& expression, std::string& error)
{
    // The pane knows a child by its index, the agent by its name, so the children are fetched
    // again to translate one into the other.
    std::vector<DebugVariable> children;
    if (!IsPaused() || !m_pClient->Variables(reference, children) || index < 0 ||
        static_cast<size_t>(index) >= children.size()) {
        error = "the program is not paused";
        return false;
    }
    const std::string name = children[static_cast<size_t>(index)].name;
    if (!m_pClient->SetVariable(reference, name, expression, error)) {
        error = ReasonOf(error, name);
        return false;
    }
    // An assignment can change other locals and watch results too, so both lists are fetched anew
    // instead of patching one row.
    ListLocals();
    m_view.OnLocals(m_arrLocals);
    EvaluateWatches();
    m_view.OnWatches(m_arrWatches);
    return true;
}

void CAttachedSession::AddWatch(const std::string& expression)
{
    // While the host runs, MakeWatch returns the row without a result; the next stop fills it in.
    m_arrWatches.push_back(MakeWatch(expression));
    m_view.OnWatches(m_arrWatches);
}

bool CAttachedSession::EditWatch(int index, const std::string& expression)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrWatches.size())
        return false;
    m_arrWatches[static_cast<size_t>(index)] = MakeWatch(expression);
    m_view.OnWatches(m_arrWatches);
    return true;
}

bool CAttachedSession::RemoveWatch(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_arrWatches.size())
        return false;
    m_arrWatches.erase(m_arrWatches.begin() + index);
    m_view.OnWatches(m_arrWatches);
    return true;
}

bool CAttachedSession::GetHoverText(const std::string& name, std::string& text)
{
    // Evaluate wants a place for a reference, but a hover shows text only, so it is dropped.
    int reference = 0;
    return IsPaused() && SelectedFrame() != 0 && m_pClient->Evaluate(name, "hover", SelectedFrame(), text, reference);
}

// The debug session: the notifications of a run gathered into what the paused program shows,
// and handed to the view once per stop; the commands every front end gives a run.
#include "debugger/CDebugSession.h"

#include <string_view>

#include <unistd.h>

#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

// Turns the debugger's notifications into one picture of the paused program and tells the view
// about it. A stop opens with OnShowPosition; rows, locals and watch results then collect in the
// members until OnDebugPaused hands them over together and sets UIMODE_BREAK, which IsPaused
// needs. Commands that let the program go on first drop the variable references. A started run
// must be followed by CheckRunEnd calls until one returns true, since that joins the worker and
// reports the end.
CDebugSession::CDebugSession(CProject& project, IDebugSessionView& view, IMessageReceiver* receiver,
                             int initialMode)
    : m_project(project), m_view(view), m_strStartDirectory(Path::MakeAbsolute(".")),
      m_carrier(receiver != nullptr ? *receiver : *this), m_nMode(initialMode)
{
    m_debugger.Attach(&m_project, this, &m_carrier);
    m_debugger.SetBreakOnErrors(m_bBreakOnErrors);
}

CDebugSession::~CDebugSession()
{
    // The run has to end first: Attach refuses while one is active, and the wait serves messages
    // whose handlers still use this session and its view.
    if (m_debugger.IsRunActive())
        m_debugger.StopDebuggingAndWait();
    // Detaching removes the breakpoint listener from the project, so the debugger's destructor no
    // longer touches the project.
    m_debugger.Attach(nullptr, nullptr, nullptr);
}

void CDebugSession::Serve()
{
    while (m_carrier.PumpMessage()) {
    }
}

void CDebugSession::SetProjectOpen(bool open)
{
    SetMode(open ? UIMODE_PROJECT : UIMODE_NOPROJECT);
}

void CDebugSession::SetIgnoreBreakpoints(bool ignore)
{
    m_bAnswerBreakpoints = !ignore;
    m_debugger.SetIgnoreBreakpoints(ignore);
    // m_bBreakOnErrors keeps the user's choice, and only the combination goes to the debugger.
    // With the choice on, ignoring breakpoints sends false, and ending that sends true again.
    m_debugger.SetBreakOnErrors(m_bBreakOnErrors && m_bAnswerBreakpoints);
}

void CDebugSession::SetBreakOnErrors(bool on)
{
    m_bBreakOnErrors = on;
    m_debugger.SetBreakOnErrors(on && m_bAnswerBreakpoints);
}

// ---- commands -------------------------------------------------------------------------------

bool CDebugSession::Go()
{
    return !IsRunActive() && Build() && Start();
}

bool CDebugSession::Build()
{
    if (IsRunActive())
        return false;
    m_view.BeforeBuild();
    return m_project.BuildProject();
}

bool CDebugSession::Start(bool stopAtFirstLine)
{
    if (IsRunActive())
        return false;
    // An earlier program may have moved the process's directory, and the next one must not inherit
    // that.
    ReturnToStartDirectory();
    if (!m_debugger.PrepareRun())
        return false;
    // This has to sit between the two calls: PrepareRun stores DM_RUN and would overwrite the step
    // mode, and StopAtFirstLine does nothing once a run is active.
    if (stopAtFirstLine)
        m_debugger.StopAtFirstLine();
    if (!m_debugger.StartWorker())
        return false;
    // Set only once a worker exists, so a failed start never leads CheckRunEnd to report an end.
    m_bRunStarted = true;
    m_bAbandoned = false;
    return true;
}

bool CDebugSession::StartHosted(lua_State* L, bool stopAtFirstLine)
{
    if (IsRunActive() || !m_debugger.AdoptHostState(L, stopAtFirstLine))
        return false;
    m_bRunStarted = true;
    m_bAbandoned = false;
    return true;
}

void CDebugSession::Resume()
{
    // The references go while the program still waits; after the debugger's Resume the Lua state
    // belongs to the worker again.
    ReleaseVariables();
    m_debugger.Resume();
}

void CDebugSession::StepInto()
{
    ReleaseVariables();
    m_debugger.StepInto();
}

void CDebugSession::StepOver()
{
    ReleaseVariables();
    m_debugger.StepOver();
}

void CDebugSession::StepOut()
{
    ReleaseVariables();
    m_debugger.StepOut();
}

void CDebugSession::RunToCursor()
{
    ReleaseVariables();
    m_debugger.RunToCursor();
}

void CDebugSession::Break()
{
    // No references are released here, because BreakExecution acts only on a program that is
    // running, not on a paused one.
    m_debugger.BreakExecution();
}

void CDebugSession::Stop(bool mayDefer)
{
    ReleaseVariables();
    // The deferring form gives up after about 20 one-millisecond polls that find the worker stuck
    // in the same send, which this thread may be serving further down its stack. The stop stays
    // requested, and CheckRunEnd releases the worker later. The other form waits without limit.
    if (mayDefer)
        m_debugger.StopDebugging();
    else
        m_debugger.StopDebuggingAndWait();
}

void CDebugSession::RequestStop()
{
    ReleaseVariables();
    m_debugger.RequestStop();
}

void CDebugSession::AbandonRun()
{
    if (!IsStopPending() || m_bAbandoned)
        return;
    // Makes a second call do nothing and keeps the late OnDebugExited from setting the mode again.
    // m_bRunStarted stays set, so CheckRunEnd still reports the end.
    m_bAbandoned = true;
    m_bInStop = false;
    ClearRows();
    SetMode(UIMODE_PROJECT);
}

bool CDebugSession::Restart()
{
    Stop();
    // Reports the old run's end to the view before Go builds and starts the next one.
    CheckRunEnd();
    return Go();
}

bool CDebugSession::CheckRunEnd()
{
    if (!m_bRunStarted || m_debugger.IsRunActive())
        return false;
    // The run counts as over before its last messages are necessarily served; serving them now
    // lets the view hear them ahead of OnRunEnded.
    Serve();
    // With the run already over, this stops nothing and only joins and deletes the worker.
    m_debugger.StopDebuggingAndWait();
    // A host's process is its own: its directory is never moved.
    if (!m_debugger.IsHostRun())
        ReturnToStartDirectory();
    // Cleared before the view is told, so that a run started from inside OnRunEnded keeps its own
    // flag and a nested check does not report this end twice.
    m_bRunStarted = false;
    m_view.OnRunEnded(m_debugger.GetExitStatus());
    return true;
}

std::string CDebugSession::MakeAbsolute(const std::string& path) const
{
    return Path::Join(m_strStartDirectory, path);
}

// Called while no run is active. False when the directory has gone: the process stays where it
// is, and a run still starts.
bool CDebugSession::ReturnToStartDirectory() const
{
    return ::chdir(m_strStartDirectory.c_str()) == 0;
}

bool CDebugSession::IsPaused() const
{
    // The debugger and the mode change at different moments. The worker marks itself paused before
    // its paused message is served, while the mode is still the old one; on Resume the debugger's
    // flag drops before OnDebugRunning changes the mode. Both must agree.
    return m_debugger.IsRunActive() && m_debugger.IsPaused() && m_nMode == UIMODE_BREAK;
}

int CDebugSession::BreakpointToggleLine(const CProjectFile& entry, int line) const
{
    if (!IsRunActive() || entry.HasBreakpoint(line))
        return line;
    return entry.NearestValidLine(line);
}

// ---- the paused program ---------------------------------------------------------------------

bool CDebugSession::SetSelection(int row)
{
    // With three rows, -1 to 2 pass and 3 fails. The cast keeps the comparison signed; against an
    // unsigned size, -1 would count as huge.
    if (row < -1 || row >= static_cast<int>(m_arrRows.size()))
        return false;
    m_nSelection = row;
    return true;
}

bool CDebugSession::SelectRow(int row)
{
    if (row < 0 || !SetSelection(row))
        return false;
    const DebugStackRow& selected = m_arrRows[static_cast<size_t>(row)];
    ListLocals();
    EvaluateWatches();
    m_view.OnCallStack(m_arrRows, m_nSelection);
    m_view.OnShowPosition(selected.file, selected.line);
    m_view.OnLocals(m_arrLocals);
    m_view.OnWatches(m_arrWatches);
    return true;
}

const std::vector<DebugLocalRow>& CDebugSession::ListLocals()
{
    m_arrLocals.clear();
    // The locals come back through OnAddLocal, which appends to m_arrLocals. When the state may
    // not be inspected nothing is sent and the list stays empty.
    m_debugger.ShowLocals();
    ListVariableScopes();
    return m_arrLocals;
}

// The references of the locals just listed: a table or function among them opens.
void CDebugSession::ListVariableScopes()
{
    const int level = SelectedLevel();
    m_nLocalsScope = level >= 0 ? m_variables.LocalsScope(level) : 0;
    m_nUpvaluesScope = level >= 0 ? m_variables.UpvaluesScope(level) : 0;
    // Rows count from 0 and Lua's locals from 1, so the row at i = 2 asks for local 3. This holds
    // only while the rows keep the order they were listed in.
    for (size_t i = 0; i < m_arrLocals.size() && level >= 0; ++i)
        if (m_arrLocals[i].type == "table" || m_arrLocals[i].type == "function")
            m_arrLocals[i].reference = m_variables.LocalReference(level, static_cast<int>(i) + 1, m_arrLocals[i].name);
}

int CDebugSession::SelectedLevel() const
{
    const std::vector<int>& levels = m_debugger.GetEngine().GetRowLevels();
    // A row number is not a stack level; the engine keeps the level of each row. Without a valid
    // row the -1 makes both scopes 0.
    if (m_nSelection < 0 || m_nSelection >= static_cast<int>(levels.size()))
        return -1;
    return levels[static_cast<size_t>(m_nSelection)];
}

bool CDebugSession::ListChildren(int reference, std::vector<DebugVariable>& children, int limit)
{
    // Also while a stop is being told (before its mode): the tree reads only a waiting worker.
    children.clear();
    return m_variables.List(reference, children, limit);
}

bool CDebugSession::SetVariable(int reference, int index, const std::string& expression, std::string& error)
{
    if (!IsPaused()) {
        error = DebugTexts::kNotPaused;
        return false;
    }
    if (!m_variables.Assign(reference, index, expression, error))
        return false;
    ShowAssigned();
    return true;
}

bool CDebugSession::SetVariable(const std::string& target, const std::string& expression, std::string& error)
{
    if (!IsPaused()) {
        error = DebugTexts::kNotPaused;
        return false;
    }
    if (!m_variables.AssignPath(SelectedLevel(), target, expression, error))
        return false;
    ShowAssigned();
    return true;
}

// The locals and every watch may show the assigned value.
void CDebugSession::ShowAssigned()
{
    ListLocals();
    EvaluateWatches();
    m_view.OnLocals(m_arrLocals);
    m_view.OnWatches(m_arrWatches);
}

void CDebugSession::ReleaseVariables()
{
    // Names, values and watch results stay readable, but every stored reference becomes 0 so that
    // none from this stop can be opened later.
    m_variables.Release();
    m_nLocalsScope = 0;
    m_nUpvaluesScope = 0;
    for (DebugLocalRow& local : m_arrLocals)
        local.reference = 0;
    for (DebugWatchRow& watch : m_arrWatches)
        watch.reference = 0;
}

DebugWatchRow CDebugSession::MakeWatch(const std::string& expression)
{
    DebugWatchRow watch{expression, std::string(), 0};
    if (IsPaused())
        watch.reference = Evaluate(expression, watch.result);
    return watch;
}

void CDebugSession::AddWatch(const std::string& expression)
{
    const bool paused = IsPaused();
    m_arrWatches.push_back(MakeWatch(expression));
    // m_arrPending runs parallel to m_arrWatches, so each insertion or removal must touch both. A
    // watch added while a stop is still being listed counts as not paused and is evaluated in
    // OnDebugPaused.
    m_arrPending.push_back(!paused);
    m_view.OnWatches(m_arrWatches);
}

bool CDebugSession::EditWatch(int index, const std::string& expression)
{
    if (index < 0 || index >= static_cast<int>(m_arrWatches.size()))
        return false;
    const bool paused = IsPaused();
    m_arrWatches[static_cast<size_t>(index)] = MakeWatch(expression);
    m_arrPending[static_cast<size_t>(index)] = !paused;
    m_view.OnWatches(m_arrWatches);
    return true;
}

bool CDebugSession::RemoveWatch(int index)
{
    if (index < 0 || index >= static_cast<int>(m_arrWatches.size()))
        return false;
    m_arrWatches.erase(m_arrWatches.begin() + index);
    m_arrPending.erase(m_arrPending.begin() + index);
    m_view.OnWatches(m_arrWatches);
    return true;
}

std::string CDebugSession::Evaluate(const std::string& expression)
{
    return m_debugger.EvaluateWatch(expression);
}

int CDebugSession::Evaluate(const std::string& expression, std::string& result)
{
    return m_variables.Evaluate(expression, result);
}

bool CDebugSession::GetHoverText(const std::string& name, std::string& text)
{
    if (!IsPaused())
        return false;
    char buffer[CLuaDebugEngine::kHoverTextSize] = {};
    if (m_debugger.GetHoverText(name.c_str(), buffer, sizeof buffer) == 0)
        return false;
    buffer[sizeof buffer - 1] = '\0';
    text = buffer;
    return true;
}

void CDebugSession::EvaluateWatches()
{
    for (size_t i = 0; i < m_arrWatches.size(); ++i)
        EvaluateWatch(i);
}

void CDebugSession::EvaluateWatch(size_t index)
{
    m_arrWatches[index].reference = Evaluate(m_arrWatches[index].expression, m_arrWatches[index].result);
    m_arrPending[index] = false;
}

// ---- notifications --------------------------------------------------------------------------

intptr_t CDebugSession::WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return DispatchDebugMessage(*this, msg, wParam, lParam);
}

DebugOutputKind CDebugSession::KindOf(const char* text, size_t length) const
{
    if (m_debugger.IsErrorText(text))
        return DebugOutputKind::Error;
    // ExitRun sends its exit notification before this text, so the mode is already UIMODE_PROJECT.
    // The same words printed by a running program stay ordinary output.
    if (m_nMode == UIMODE_PROJECT && std::string_view(text, length) == DebugTexts::kProgramExited)
        return DebugOutputKind::Exit;
    return DebugOutputKind::Program;
}

void CDebugSession::OnDebugOutput(const char* text, size_t length)
{
    if (text != nullptr)
        m_view.OnOutput(text, length, KindOf(text, length));
}

bool CDebugSession::OnQueryBreakpoint(const char* file, int line)
{
    const bool set = m_bAnswerBreakpoints && file != nullptr &&
                     (m_breakpointAnswer ? m_breakpointAnswer(file, line) : m_project.IsBreakpoint(file, line));
    // The query precedes the stop's first message, so OnShowPosition must not reset this flag;
    // OnDebugRunning does.
    if (set)
        m_bBreakpointHit = true;
    return set;
}

// The first message of a stop: what follows is gathered and told at its 1029.
void CDebugSession::OnShowPosition(const char* file, int line)
{
    m_bInStop = true;
    m_bErrorStop = m_debugger.IsErrorStop();
    m_strErrorMessage = m_bErrorStop ? m_debugger.GetErrorMessage() : std::string();
    // Copied because the view gets it only in OnDebugPaused, after this message has returned.
    m_strStopFile = file != nullptr ? file : "";
    m_nStopLine = line;
}

void CDebugSession::OnDebugRunning()
{
    m_variables.Forget();
    m_bInStop = false;
    m_bBreakpointHit = false;
    m_bErrorStop = false;
    m_strErrorMessage.clear();
    ClearRows();
    SetMode(UIMODE_RUN);
}

void CDebugSession::OnDebugPaused()
{
    m_bInStop = false;
    // A watch taken while the stop was being listed (after its 1039) is evaluated now, so that
    // every stop shows every watch.
    for (size_t i = 0; i < m_arrWatches.size(); ++i)
        if (m_arrPending[i])
            EvaluateWatch(i);
    m_view.OnShowPosition(m_strStopFile, m_nStopLine);
    m_view.OnCallStack(m_arrRows, m_nSelection);
    m_view.OnLocals(m_arrLocals);
    m_view.OnWatches(m_arrWatches);
    // Last, so the view has the whole stop before it hears of the mode. IsPaused is false until
    // here, which is why the loop above calls EvaluateWatch, which does not ask it.
    SetMode(UIMODE_BREAK);
}

void CDebugSession::OnDebugExited()
{
    m_variables.Forget();
    m_bInStop = false;
    m_bErrorStop = false;
    ClearRows();
    if (!m_bAbandoned)
        SetMode(UIMODE_PROJECT);
}

void CDebugSession::OnClearCallStack()
{
    ClearRows();
}

void CDebugSession::OnAddCallStack(const CallStackEntry& entry)
{
    m_arrRows.push_back({entry.text != nullptr ? entry.text : "", entry.file != nullptr ? entry.file : "", entry.line});
}

// The worker's selection of row 0 lists its locals; the watches were evaluated at the stop's
// 1039, which already sees row 0.
void CDebugSession::OnSelectCallStack(int row)
{
    // Outside a stop's listing, a selection updates the view at once; during it, the row is only
    // recorded and its locals listed for OnDebugPaused to tell.
    if (!m_bInStop) {
        SelectRow(row);
        return;
    }
    if (SetSelection(row))
        ListLocals();
}

int CDebugSession::OnGetLevel()
{
    // This is the selected row, or -1, not a stack level; SelectedLevel does that conversion.
    return m_nSelection;
}

void CDebugSession::OnClearLocals()
{
    m_arrLocals.clear();
}

void CDebugSession::OnAddLocal(const LocalVariableEntry& entry)
{
    m_arrLocals.push_back({entry.name != nullptr ? entry.name : "", entry.type != nullptr ? entry.type : "",
                           entry.value != nullptr ? entry.value : ""});
}

void CDebugSession::OnRefreshWatches()
{
    EvaluateWatches();
    if (!m_bInStop)
        m_view.OnWatches(m_arrWatches);
}

void CDebugSession::SetMode(int mode)
{
    const int previous = m_nMode;
    // Stored before the call, so a view that asks for the mode or IsPaused inside OnModeChanged
    // gets the new answer.
    m_nMode = mode;
    m_view.OnModeChanged(mode, previous);
}

void CDebugSession::ClearRows()
{
    m_arrRows.clear();
    // Reset together with the rows, so the selection never points past them. Watches are left
    // alone because they outlive stops and runs.
    m_nSelection = -1;
    m_arrLocals.clear();
    m_nLocalsScope = 0;
    m_nUpvaluesScope = 0;
}

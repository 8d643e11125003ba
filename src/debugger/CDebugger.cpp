// The debugger controller: commands on the user-interface thread, the worker's run, the stop
// decisions at hook events, the stop sequence and the exit path.
//
// The hook path (DebugHook -> OnLineHook/OnCallEvent -> OnLineEvent -> StopAt -> ExitRun) may
// leave by longjmp to WorkerMain, so no object with a destructor is alive in those frames.
#include "debugger/CDebugger.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "debugger/ChunkCheck.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "debugger/IDebuggerUI.h"
#include "debugger/IProgramInput.h"
#include "debugger/StackLevels.h"
#include "debugger/TerminalCommand.h"
#include "platform/CMessageCarrier.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

CDebugger* theDebugger = nullptr;
constinit thread_local std::jmp_buf* CDebugger::t_pExitJump = nullptr;

namespace {

// theDebugger as the hook sees it: file-local, so reaching it at every event is one load.
CDebugger* s_pHookTarget = nullptr;

// The agent's library: no controller is the hook's target, the router finds each event's one.
bool s_bHostsOnly = false;
lua_Hook s_pHostRouter = nullptr;
void (*s_pHostResuming)(lua_State*) = nullptr;

// 1-ms polls with the worker inside a send that is not queued before StopDebugging concludes
// it is the send this thread is serving further down its own stack.
constexpr int kNestedStopPolls = 20;

} // namespace

CDebugger::CDebugger()
{
    m_proxy = {{&CDebugger::ProxySend}, this, true};
    m_directProxy = {{&CDebugger::ProxySend}, this, false};
    m_output.Start();
    m_engine.GetMemoryCap().SetHandler(&CDebugger::OnMemoryExceeded);
    if (s_bHostsOnly)
        return;
    theDebugger = this;
    s_pHookTarget = this;
}

CDebugger::~CDebugger()
{
    if (m_pWorker != nullptr)
        StopRun(false);
    ReleaseWorker();
    m_engine.Close();
    StopListening();
    if (theDebugger == this)
        theDebugger = nullptr;
    if (s_pHookTarget == this)
        s_pHookTarget = nullptr;
}

bool CDebugger::Attach(CProject* project, IDebuggerUI* ui, CMessageCarrier* carrier)
{
    if (IsRunActive())
        return false;
    StopListening();
    m_pProject = project;
    m_pUI = ui;
    m_pCarrier = carrier;
    m_hWndFrame = carrier != nullptr ? carrier->GetHandle() : nullptr;
    m_output.SetFrame(m_hWndFrame, carrier);
    if (m_pProject != nullptr) {
        m_nBreakpointListener = m_pProject->AddBreakpointListener([this] { PublishProjectBreakpoints(); });
        PublishProjectBreakpoints();
    }
    return true;
}

void CDebugger::StopListening()
{
    if (m_pProject != nullptr && m_nBreakpointListener != 0)
        m_pProject->RemoveBreakpointListener(m_nBreakpointListener);
    m_nBreakpointListener = 0;
}

void CDebugger::SetIgnoreBreakpoints(bool ignore)
{
    m_bIgnoreBreakpoints = ignore;
    PublishProjectBreakpoints();
}

// A run whose hook counts nothing and traces no lines (a loop that calls nothing, in a function
// that reaches no breakpoint) takes the new index at its next instruction.
void CDebugger::PublishBreakpoints(CBreakpointIndex index)
{
    {
        std::lock_guard<std::mutex> lock(m_indexMutex);
        m_pendingIndex = std::move(index);
        m_bIndexPending.store(true, std::memory_order_release);
    }
    ArmHook(false);
}

void CDebugger::PublishProjectBreakpoints()
{
    CBreakpointIndex index;
    index.Reset();
    if (m_pProject != nullptr && !m_bIgnoreBreakpoints)
        for (const auto& entry : m_pProject->GetFiles())
            index.AddFile(entry->GetPath(), entry->GetBreakpoints(), entry->GetOptionsByLine());
    PublishBreakpoints(std::move(index));
}

// ---- commands -------------------------------------------------------------------------------

void CDebugger::Resume()
{
    // The state is the worker's again from here on, whenever it wakes.
    m_bPaused.store(false);
    m_bInspectable.store(false);
    m_evResume.Set();
    Notify(WM_DEBUG_RUNNING);
}

// Step Over and Step Out count the depth from the line they leave: the worker resets it when
// it resumes from the stop.
void CDebugger::Step(int mode)
{
    if (!IsPaused())
        return;
    SetModeUnlessStopping(mode);
    Resume();
}

void CDebugger::StepInto()
{
    Step(DM_STEP_INTO);
}

void CDebugger::StepOver()
{
    Step(DM_STEP_OVER);
}

void CDebugger::StepOut()
{
    Step(DM_STEP_OUT);
}

void CDebugger::RunToCursor()
{
    if (!IsPaused() || m_pUI == nullptr)
        return;
    CProjectFile* entry = nullptr;
    int caretLine = 0;
    if (!m_pUI->GetCursorTarget(entry, caretLine) || entry == nullptr)
        return;
    m_strTargetFile = entry->GetPath();
    m_nTargetLine = entry->NearestValidLine(caretLine);
    SetModeUnlessStopping(DM_RUN_TO_CURSOR);
    Resume();
}

void CDebugger::BreakExecution()
{
    if (IsRunActive() && !IsPaused()) {
        SetModeUnlessStopping(DM_BREAK);
        ArmHook(false);
        m_inputWait.Wake();
    }
}

void CDebugger::StopDebugging()
{
    StopRun(true);
}

void CDebugger::StopDebuggingAndWait()
{
    StopRun(false);
}

bool CDebugger::PrepareRun()
{
    if (m_pProject == nullptr || IsRunActive())
        return false;
    ClearForRun();
    if (!m_bIgnoreBreakpoints && m_pProject->RelocateBreakpoints() && m_pUI != nullptr)
        m_pUI->ShowMessage(DebugTexts::kBreakpointsMoved);
    return OpenChunk(m_pProject->GetDebugPath());
}

bool CDebugger::PrepareRunChunk(const std::string& chunkPath)
{
    if (IsRunActive())
        return false;
    ClearForRun();
    return OpenChunk(chunkPath);
}

// What a run starts from: the last worker released, no run-to-cursor target, an empty Debug tab.
void CDebugger::ClearForRun()
{
    ReleaseWorker();
    m_hWndMain = &m_proxy.window;
    m_engine.SetWindow(m_hWndMain, &m_directProxy.window);
    m_strTargetFile.clear();
    m_nTargetLine = 0;
    if (m_pUI != nullptr) {
        m_pUI->ActivateDebugTab();
        m_pUI->ClearDebugTab();
    }
}

bool CDebugger::OpenChunk(const std::string& chunkPath)
{
    if (!ChunkLoadsSafely(chunkPath))
        return false;
    m_engine.Open(chunkPath);
    OfferToPlugins(chunkPath);
    m_nMode.store(DM_RUN);
    return true;
}

bool CDebugger::StartWorker()
{
    if (IsRunActive())
        return false;
    ReleaseWorker();
    if (m_pInput != nullptr)
        m_pInput->Renew();
    m_bExiting.store(false);
    m_bRunOver.store(false);
    m_nExitStatus.store(kNoExitStatus);
    m_bRaisedAgain = false;
    m_bPaused.store(false);
    m_bInspectable.store(false);
    m_pWorker = new CWorkerThread([this] { WorkerMain(); });
    if (!m_pWorker->Started()) {
        ReleaseWorker();
        return false;
    }
    return true;
}

int CDebugger::GetExitStatus() const
{
    const int status = m_nExitStatus.load();
    if (status != kNoExitStatus)
        return status;
    return m_engine.GetRunStatus() == 0 ? 0 : 1;
}

// A chunk that crashes the loader in a child is never loaded here (nor started by Execute).
bool CDebugger::ChunkLoadsSafely(const std::string& chunk)
{
    std::string reason;
    const std::string checker = m_strChecker.empty() ? Path::ModuleDir() + "/lua" : m_strChecker;
    // The project's own chunk is checked once per version, the memo kept beside its objects.
    const bool projectChunk = m_pProject != nullptr && chunk == m_pProject->GetDebugPath() &&
                              FileSystem::IsDirectory(m_pProject->GetIntermediateDir());
    const ChunkCheck::Result result =
        projectChunk ? ChunkCheck::RunRemembered(checker, chunk,
                                                 Path::Join(m_pProject->GetIntermediateDir(),
                                                            Path::FileName(chunk) + ".check"),
                                                 reason)
                     : ChunkCheck::Run(checker, chunk, reason);
    if (result != ChunkCheck::kDamaged)
        return true;
    if (m_pUI != nullptr)
        m_pUI->ShowMessage(DebugTexts::kDamagedChunk + chunk + DebugTexts::kDamagedChunkMiddle + reason +
                           DebugTexts::kDamagedChunkEnd);
    return false;
}

void CDebugger::ExecuteProgram()
{
    const std::string interpreter = m_strInterpreter.empty() ? Path::ModuleDir() + "/lua" : m_strInterpreter;
    const std::string chunk = m_pProject != nullptr ? m_pProject->GetDebugPath() : std::string();
    std::string reason;
    std::vector<std::string> argv;
    if (access(interpreter.c_str(), X_OK) != 0) {
        reason = std::strerror(errno);
    } else if (!ChunkLoadsSafely(chunk)) {
        return;
    } else if (!TerminalCommand::Build(interpreter, chunk, argv)) {
        // Run without a window, the program's output would go nowhere the user can see.
        if (m_pUI != nullptr)
            m_pUI->ShowMessage(DebugTexts::kNoTerminal);
        return;
    } else if (Process::SpawnDetached(argv, false, reason)) {
        return;
    }
    if (m_pUI != nullptr)
        m_pUI->ShowMessage(DebugTexts::kCannotExecute + interpreter + ": " + reason);
}

// ---- inspection -----------------------------------------------------------------------------

void CDebugger::ShowLocals()
{
    if (m_bInspectable.load())
        m_engine.ListLocals();
}

std::string CDebugger::EvaluateWatch(const std::string& expression)
{
    if (!m_bInspectable.load())
        return std::string();
    const std::string chunk = "return " + expression;
    char result[CLuaDebugEngine::kWatchResultSize];
    m_engine.Evaluate(chunk.c_str(), result, sizeof result);
    return result;
}

int CDebugger::GetHoverText(const char* name, char* out, std::size_t size)
{
    if (!m_bInspectable.load())
        return 0;
    return m_engine.DescribeName(name, out, size);
}

bool CDebugger::IsRunActive() const
{
    if (m_bHostRun.load())
        return !m_bRunOver.load();
    return m_pWorker != nullptr && !m_pWorker->HasEnded() && !m_bRunOver.load();
}

// ---- stopping -------------------------------------------------------------------------------

void CDebugger::RequestStop()
{
    // A worker already on its exit path gets no UIMODE_RUN after its UIMODE_PROJECT.
    if (!IsStopping() && !m_bExiting.load()) {
        m_nMode.store(DM_STOP);
        ArmHook(true);
        EndInput();
        Resume();
    } else {
        EndInput();
        m_evResume.Set();
    }
}

// After the stop is armed: a read that the end of its input or the wake of its wait returns must
// find it.
void CDebugger::EndInput()
{
    m_inputWait.Wake();
    if (m_pInput != nullptr)
        m_pInput->End();
}

// Lua's lua_sethook only stores the hook, its mask and its count, so it may be called while the
// worker runs; the worker's own hook changes race it (see SetHook and TakeArming). A full hook
// needs no arming: its line events see Break, and Stop is seen at the return event of the C
// function the worker is in. Otherwise a return event is armed: that of a C function (the
// worker was inside it) sets the hook the mode wants, and the line event after the call is
// still seen. Both also take the next instruction of a worker that runs Lua (a count of 1), so
// Break stops at the next line rather than after the quiet hook's count of instructions, which
// in a loop of slow C calls took tens of milliseconds. In the quiet hook the worker's own
// count-down may race the store of the count and lose it: then the quiet count still comes. The
// hooks that track calls count nothing, so nothing of the worker's races the store there.
void CDebugger::ArmHook(bool /*stop: both arm alike, the mode tells them apart at the event*/)
{
    std::lock_guard<std::mutex> lock(m_armMutex);
    lua_State* L = m_pArmState;
    if (L == nullptr)
        return;
    const int mask = lua_gethookmask(L);
    if ((mask & LUA_MASKLINE) != 0)
        return;
    // The arming always counts (from 1): a count of 0 with the count event on would never count
    // down to an event again.
    m_nArmings.fetch_add(1);
    lua_sethook(L, CLuaDebugEngine::DebugHook, mask | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

void CDebugger::StopAtFirstLine()
{
    if (!IsRunActive())
        SetModeUnlessStopping(DM_STEP_INTO);
}

bool CDebugger::StopRun(bool mayDefer)
{
    if (m_pWorker == nullptr)
        return true;
    if (!m_pWorker->HasEnded()) {
        RequestStop();
        if (!WaitForWorker(mayDefer))
            return false;
    }
    ReleaseWorker();
    return true;
}

// Polls the worker every millisecond and serves queued sends in between, since its exit path
// still sends. A worker inside a send that is not queued is either just entering or leaving
// it, or blocked on the very handler this thread is running further down: only the last one
// stays so, and then waiting would never end.
bool CDebugger::WaitForWorker(bool mayDefer)
{
    unsigned lastState = 0;
    int stuckPolls = 0;
    while (!m_pWorker->WaitEnded(1)) {
        if (m_pCarrier != nullptr && m_pCarrier->PeekMessage()) {
            m_pCarrier->PumpMessage();
            stuckPolls = 0;
            continue;
        }
        unsigned state = m_nSendState.load();
        if (!mayDefer || (state & 1u) == 0) {
            stuckPolls = 0;
            continue;
        }
        stuckPolls = state == lastState ? stuckPolls + 1 : 1;
        lastState = state;
        if (stuckPolls >= kNestedStopPolls)
            return false;
    }
    return true;
}

void CDebugger::ReleaseWorker()
{
    if (m_pWorker == nullptr)
        return;
    // A worker past its exit path has nothing left to do but return.
    if (m_bRunOver.load())
        while (!m_pWorker->WaitEnded(1)) {
        }
    if (!m_pWorker->HasEnded())
        return;
    delete m_pWorker;
    m_pWorker = nullptr;
    // Between runs the input is at its end, as for a program started with none.
    EndInput();
}

// ---- worker ---------------------------------------------------------------------------------

// The worker's output waits in m_output; every other message, from any thread, first hands
// over what waits there, so nothing overtakes the text sent before it.
intptr_t CDebugger::ProxySend(HWND window, unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    const ProxyWindow* proxy = reinterpret_cast<ProxyWindow*>(window);
    CDebugger* self = proxy->owner;
    if (t_pExitJump == nullptr) {
        self->m_output.Flush();
        return SendMessage(self->m_hWndFrame, msg, wParam, lParam);
    }
    // A hand-over of the kept output is a send too.
    self->m_nSendState.fetch_add(1);
    intptr_t result = 0;
    if (msg == WM_DEBUG_OUTPUT && proxy->batchesOutput && !self->m_bExiting.load()) {
        const char* text = reinterpret_cast<const char*>(wParam);
        self->m_output.Append(text, DebugOutputLength(text, lParam));
    } else {
        self->m_output.Flush();
        result = SendMessage(self->m_hWndFrame, msg, wParam, lParam);
    }
    self->m_nSendState.fetch_add(1);
    return result;
}

intptr_t CDebugger::Notify(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return SendMessage(m_hWndMain, msg, wParam, lParam);
}

// DM_STOP is final for a run: neither a command nor the worker's own reset at a stop may
// overwrite it, or a stop request could be lost.
void CDebugger::SetModeUnlessStopping(int mode)
{
    int current = m_nMode.load();
    while (current != DM_STOP && !m_nMode.compare_exchange_weak(current, mode)) {
    }
}

void CDebugger::WorkerMain()
{
    std::jmp_buf exitJump;
    t_pExitJump = &exitJump;
    {
        std::lock_guard<std::mutex> lock(m_armMutex);
        m_pArmState = m_engine.m_L;
    }
    if (setjmp(exitJump) == 0) {
        m_nDepth = 0;
        m_pSlotThread = m_engine.m_L;
        m_nHookState = kHookFull;
        m_pProgramHookThread.store(nullptr);
        m_nProgramMask = 0;
        m_nProgramCount = 0;
        ForgetSlots();
        UpdateDecidedState();
        m_functions.StartRun(m_engine.m_L);
        m_actions.StartRun();
        if (m_bIndexPending.load(std::memory_order_acquire))
            TakePublishedIndex();
        if (m_engine.m_L != nullptr)
            SetHook(m_engine.m_L, WantedHook(m_engine.m_L));
        Notify(WM_DEBUG_RUNNING);
        m_engine.Run();
        ExitRun();
    }
    t_pExitJump = nullptr;
}

// Defined here, beside the event handlers, so that the common line event (running, no
// breakpoint on its line number) is decided without a further call.
//
// Lua turns hooks off only in the thread that is inside one: a watch that resumes a coroutine
// runs the coroutine's hook on the user-interface thread. Such events are not the run's; a
// stop there would wait for itself.
void CLuaDebugEngine::DebugHook(lua_State* L, lua_Debug* ar)
{
    CDebugger* debugger = s_pHookTarget;
    if (__builtin_expect(debugger == nullptr, 0)) {
        if (s_pHostRouter != nullptr)
            s_pHostRouter(L, ar);
        return;
    }
    if (__builtin_expect(debugger->m_pProgramHookThread.load(std::memory_order_relaxed) == L, 0)) {
        debugger->DispatchEvent(L, ar);
        debugger->CallProgramHook(L, ar);
        return;
    }
    debugger->DispatchEvent(L, ar);
}

void CDebugger::DispatchEvent(lua_State* L, lua_Debug* ar)
{
    CDebugger* debugger = this;
    if (ar->event == LUA_HOOKLINE) {
        if (__builtin_expect(LuaFrame::g_nState.load(std::memory_order_relaxed) == 0, 0))
            LuaFrame::Check(L, ar);
        if (__builtin_expect(debugger->IsQuietLine(ar->currentline), 1))
            return;
        if (t_pExitJump != nullptr)
            debugger->OnLineHook(L, ar);
    } else if (__builtin_expect(t_pExitJump == nullptr, 0)) {
        return;
    } else if (ar->event == LUA_HOOKCOUNT) {
        debugger->OnCountEvent(L);
    } else {
        debugger->OnCallEvent(L, ar);
    }
}

// What the main thread's hook should be at a decision point; `L` is the main thread.
CDebugger::HookState CDebugger::WantedHook(lua_State* L)
{
    if (m_nMode.load(std::memory_order_relaxed) != DM_RUN || m_bIndexPending.load(std::memory_order_relaxed) ||
        m_pProgramHookThread.load(std::memory_order_relaxed) != nullptr)
        return kHookFull;
    if (m_workerIndex.IsEmpty())
        return kHookQuiet;
    if (!m_bCanTrack)
        return kHookFull;
    return m_functions.Running(L, m_workerIndex) == CFunctionBreakpoints::kNone ? WithoutLines() : kHookFull;
}

// Every lua_sethook leaves the next traced instruction to re-arm the line hook, which
// swallows its line event; the library's own re-arming, done at once, keeps that event.
//
// Only the run's main thread is ever made quiet or left without lines: any other thread sees
// a new breakpoint, Break or a step only at its own events, and a coroutine (which keeps the
// hook on every event) or the main thread suspended below one may be the next to run a line.
void CDebugger::SetHook(lua_State* L, HookState state)
{
    const bool main = L == m_engine.m_L;
    if (!main && state != kHookFull)
        return;
    if (main ? state == m_nHookState && !m_bHookChanged : (lua_gethookmask(L) & LUA_MASKLINE) != 0)
        return;
    m_bHookChanged = false;
    // A command's arming and this change never interleave (the arming reads the mask it adds
    // to), and an arming made before this change is replaced by it.
    std::unique_lock<std::mutex> arming(m_armMutex, std::defer_lock);
    if (main) {
        arming.lock();
        m_nArmingsSeen = m_nArmings.load();
    }
    switch (state) {
    case kHookQuiet:
        lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCOUNT, kQuietCount);
        break;
    case kHookCalls:
        lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCALL | LUA_MASKRET, 0);
        break;
    case kHookEntries:
        lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCALL, 0);
        break;
    case kHookFull:
        if (L == m_pProgramHookThread.load(std::memory_order_relaxed) && m_nProgramCount > 0)
            lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT,
                        m_nProgramCount);
        else
            lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
        if (luaG_inithooks != nullptr)
            luaG_inithooks(L);
        break;
    }
    if (!main)
        return;
    arming.unlock();
    // Calls went unseen meanwhile, so what the call slots held is stale.
    if (m_nHookState == kHookQuiet) {
        ForgetSlots();
        m_functions.Forget();
        LearnHostStack();
    }
    m_nHookState = state;
    // A command that changed the mode (or published an index) after it was read for this change
    // armed the hook after the change, or is seen now: commands set the mode and the index before
    // they arm, and this read-modify-write orders the hook's stores above before the reads.
    if (state != kHookFull &&
        (m_nMode.fetch_or(0) != DM_RUN || m_bIndexPending.load(std::memory_order_acquire)))
        SetHook(L, kHookFull);
}

// A mode or breakpoint change seen at a call event of the main thread.
void CDebugger::RetuneHook(lua_State* L)
{
    if (m_bIndexPending.load(std::memory_order_acquire))
        TakePublishedIndex();
    SetHook(L, WantedHook(L));
}

void CDebugger::OnCountEvent(lua_State* L)
{
    const int mode = m_nMode.load(std::memory_order_relaxed);
    if (mode == DM_STOP) {
        ExitRun();
        return;
    }
    m_engine.GetMemoryCap().Check(L);
    const bool pending = m_bIndexPending.load(std::memory_order_acquire);
    if (pending)
        TakePublishedIndex();
    if (L != m_engine.m_L)
        return;
    const bool armed = TakeArming(L);
    if (!pending && !armed && mode == DM_RUN)
        return;   // nothing changed since the hook was chosen
    // An armed hook is not the one m_nHookState names, whatever that is.
    m_bHookChanged = m_bHookChanged || armed;
    SetHook(L, WantedHook(L));
}

// Whether a count event of the main thread came from an arming: one made since the hook was
// last set, or any count event of a hook that counts nothing itself.
bool CDebugger::TakeArming(lua_State* L)
{
    const unsigned armings = m_nArmings.load(std::memory_order_relaxed);
    const bool counts = m_nHookState == kHookQuiet ||
                        (L == m_pProgramHookThread.load(std::memory_order_relaxed) && m_nProgramCount > 0);
    if (armings == m_nArmingsSeen && counts)
        return false;
    m_nArmingsSeen = armings;
    return true;
}

void CDebugger::OnArmedCall(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKCALL && m_nMode.load(std::memory_order_relaxed) == DM_BREAK) {
        lua_getinfo(L, "S", ar);
        if (ar->what == nullptr || ar->what[0] != 'C')
            return;
    }
    TakeArming(L);
    m_bHookChanged = true;
    RetuneHook(L);
}

void CDebugger::TakePublishedIndex()
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    m_workerIndex = std::move(m_pendingIndex);
    m_bIndexPending.store(false, std::memory_order_relaxed);
    m_actions.Adopt(m_workerIndex);
    UpdateTracking();
    ForgetSlots();   // the file numbers are the old index's
    m_functions.BreakpointsChanged();
    LearnHostStack();
}

void CDebugger::UpdateTracking()
{
    m_bCanTrack = m_workerIndex.IsFilled() && !m_workerIndex.IsEmpty() && luaG_inithooks != nullptr &&
                  m_pProgramHookThread.load() == nullptr;
    UpdateDecidedState();
}

void CDebugger::UpdateDecidedState()
{
    m_pDecidedState.store(m_bCanTrack && CallFrameProbe::IsTrusted() ? m_engine.m_L : nullptr,
                          std::memory_order_relaxed);
}

// A host's frames below the point of attaching were never seen called; they are decided now
// (and again whenever every decision is dropped), or their returns would be watched for good.
void CDebugger::LearnHostStack()
{
    if (m_bHostRun.load(std::memory_order_relaxed) && m_bCanTrack && m_engine.m_L != nullptr)
        m_functions.LearnStack(m_engine.m_L, m_workerIndex);
}

void CDebugger::ForgetSlots()
{
    for (SlotFile& slot : m_slots)
        slot.source = nullptr;
}

const char* CDebugger::SourceOf(lua_State* L, lua_Debug* ar, int& file)
{
    const unsigned slot = static_cast<unsigned>(ar->i_ci);
    const bool cached = L == m_pSlotThread && slot < kSlots;
    if (cached && m_slots[slot].source != nullptr) {
        file = m_slots[slot].file;
        return m_slots[slot].source;
    }
    lua_getinfo(L, "S", ar);
    const char* source = ar->source;
    file = source != nullptr && source[0] == '@' ? m_workerIndex.FindFile(source + 1) : -1;
    if (cached && source != nullptr)
        m_slots[slot] = {source, file};
    return source;
}

// The event counter misses the returns of frames that an error unwinds (a caught error leaves
// it too high), and a coroutine pairs its events across two threads (a yield's call and its
// return come in the coroutine, the resume's in the resumer), so in the step's own thread the
// real number of stack levels decides whenever the counter says "reached" or says "deeper" near
// the step's level, and the counter is set right.
bool CDebugger::StepDepthReached(lua_State* L, lua_Debug* ar, bool over)
{
    const bool counted = over ? m_nDepth <= 0 : m_nDepth < 0;
    if (L != m_pStopThread) {
        // A coroutine resumed from the step's thread runs deeper. The resumer of the step's
        // coroutine is where a step over a yield goes on, and where leaving the coroutine's
        // function (step over its last line, step out) arrives.
        return m_pStopThread != m_engine.m_L && counted;
    }
    // Each call slot is at least one level, so a slot beyond the step's level count is deeper.
    if (!counted && ar->i_ci > m_nStopLevels)
        return false;
    m_nDepth = StackLevels::Count(L) - m_nStopLevels;
    return over ? m_nDepth <= 0 : m_nDepth < 0;
}

// What the mode says before the file is known (the target file is compared later).
bool CDebugger::ModeWantsStop(lua_State* L, lua_Debug* ar, int mode)
{
    switch (mode) {
    case DM_STEP_INTO:
    case DM_BREAK:
        return true;
    case DM_STEP_OVER:
        return StepDepthReached(L, ar, true);
    case DM_STEP_OUT:
        return StepDepthReached(L, ar, false);
    case DM_RUN_TO_CURSOR:
        return ar->currentline == m_nTargetLine;
    default:
        return false;
    }
}

bool CDebugger::IsTargetFile(const char* file) const
{
    return std::strcmp(file, m_strTargetFile.c_str()) == 0 || Path::Equal(file, m_strTargetFile);
}

// Most line events end here after a bit test: the source is looked up only when a breakpoint
// may be on this line or the mode may stop.
void CDebugger::OnLineHook(lua_State* L, lua_Debug* ar)
{
    const int mode = m_nMode.load(std::memory_order_relaxed);
    if (__builtin_expect(mode == DM_STOP, 0)) {
        ExitRun();
        return;
    }
    if (__builtin_expect(m_bIndexPending.load(std::memory_order_acquire), 0)) {
        TakePublishedIndex();
        if (L == m_engine.m_L) {
            const HookState state = WantedHook(L);
            SetHook(L, state);
            if (state != kHookFull)
                return;
        }
    }
    const int line = ar->currentline;
    const bool marked = m_workerIndex.IsLineMarked(line);
    if (__builtin_expect(!marked && mode == DM_RUN, 1))
        return;
    bool modeStops = mode != DM_RUN && ModeWantsStop(L, ar, mode);
    if (!marked && !modeStops)
        return;
    int fileNumber = -1;
    const char* source = SourceOf(L, ar, fileNumber);
    // Chunks loaded from strings have no file: no query and no stop in any mode.
    if (source == nullptr || source[0] != '@') {
        LearnLine(L, ar, false, -1);
        return;
    }
    const char* file = source + 1;
    if (modeStops && mode == DM_RUN_TO_CURSOR)
        modeStops = IsTargetFile(file);
    OnLineEvent(L, ar, file, fileNumber, line, marked && m_workerIndex.HasLine(fileNumber, line), modeStops);
}

// A breakpoint with a condition, a hit count or a log message is decided here on the worker;
// only one that stops asks the front end.
void CDebugger::OnLineEvent(lua_State* L, lua_Debug* ar, const char* file, int fileNumber, int line, bool marked,
                            bool modeStops)
{
    if (marked) {
        const int rule = m_workerIndex.RuleAt(fileNumber, line);
        if (rule >= 0)
            marked = m_actions.Decide(L, ar, rule, LearnLine(L, ar, true, rule));
    } else {
        LearnLine(L, ar, false, -1);
    }
    bool breakpoint = marked && Notify(WM_DEBUG_QUERY_BREAKPOINT, reinterpret_cast<uintptr_t>(file), line) != 0;
    if (breakpoint || modeStops)
        StopAt(L, file, line);
}

void CDebugger::StopAt(lua_State* L, const char* file, int line)
{
    SetModeUnlessStopping(DM_RUN);
    // A stop in a coroutine may find the main thread quiet below it; a step from here may
    // return into it.
    if (L != m_engine.m_L)
        SetHook(m_engine.m_L, kHookFull);
    m_pStopThread = L;
    m_nStopLevels = StackLevels::Count(L);
    m_engine.SetStopThread(L);
    m_bInspectable.store(true);

    Notify(WM_DEBUG_SHOW_POSITION, reinterpret_cast<uintptr_t>(file), line);
    if (IsStopping())
        ExitRun();
    m_engine.ListCallStack(L);
    if (IsStopping())
        ExitRun();
    m_engine.SetFallbackRow(0);
    Notify(WM_DEBUG_REFRESH_WATCHES);
    m_engine.SetFallbackRow(-1);
    if (IsStopping())
        ExitRun();
    Notify(WM_DEBUG_SELECT_CALLSTACK, 0);
    m_evResume.Reset();
    m_bPaused.store(true);
    Notify(WM_DEBUG_PAUSED);
    // A stop requested before the reset lost its signal but not its mode.
    if (!IsStopping())
        m_evResume.Wait();
    m_bPaused.store(false);
    m_bInspectable.store(false);
    m_nDepth = 0;
    if (IsStopping())
        ExitRun();
    // Steps and Break ran calls unseen by the per-slot decisions.
    m_functions.Forget();
    LearnHostStack();
    if (L == m_engine.m_L)
        SetHook(L, WantedHook(L));
    else if (WantedHook(m_engine.m_L) == kHookQuiet)
        SetHook(m_engine.m_L, kHookQuiet);
}

// ---- the worker's identity, for the program's library (CDebuggerProgramLib.cpp) -------------

CDebugger* CDebugger::HookTarget()
{
    return s_pHookTarget;
}

bool CDebugger::IsWorkerThread()
{
    return t_pExitJump != nullptr;
}

void CDebugger::ExitRun()
{
    if (t_pExitJump == nullptr || m_bExiting.load())
        return;
    m_bExiting.store(true);
    m_pDecidedState.store(nullptr, std::memory_order_relaxed);
    m_bPaused.store(false);
    m_bInspectable.store(false);
    {
        std::lock_guard<std::mutex> lock(m_armMutex);
        m_pArmState = nullptr;
    }
    Notify(WM_DEBUG_EXITED);
    if (m_bHostRun.load()) {
        DetachHost();
    } else {
        Notify(WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(DebugTexts::kProgramExited));
        m_engine.Close();
    }
    // Read while the run is still on: once it is over, the front end may attach the debugger to
    // another carrier (the one read here outlives the worker, which its owner joins first).
    CMessageCarrier* const carrier = m_pCarrier;
    m_bRunOver.store(true);
    // A front end polling for the end of the run sees it now, not at the end of its wait.
    if (carrier != nullptr)
        carrier->Wake();
    std::longjmp(*t_pExitJump, 1);
}

// ---- the memory cap ---------------------------------------------------------------------------

// Inside the collector. The worker's frames up to its start function hold no object with a
// destructor wherever Lua may raise an error (which any allocation may), so the run can end
// from here. A watch's or value tip's chunk runs in a thread of its own with its own hook, always
// inside a protected call: it fails as Lua's own out-of-memory error would. Any other thread
// goes on; the worker's next count event or collection ends the run.
void CDebugger::OnMemoryExceeded(lua_State* L)
{
    CDebugger* self = HookTarget();
    if (self == nullptr)
        return;
    if (IsWorkerThread())
        self->EndOutOfMemory();
    else if (lua_gethook(L) != CLuaDebugEngine::DebugHook)
        luaL_error(L, "%s", DebugTexts::kOutOfMemoryError);
}

void CDebugger::EndOutOfMemory()
{
    if (m_bExiting.load())
        return;
    m_engine.ReportOutOfMemory();
    ExitRun();
}

// ---- a host's state (the agent) ---------------------------------------------------------------

void CDebugger::ServeHostsOnly(lua_Hook router, void (*resuming)(lua_State* coroutine))
{
    s_bHostsOnly = true;
    s_pHostRouter = router;
    s_pHostResuming = resuming;
}

void CDebugger::BeforeResume(lua_State* coroutine)
{
    if (s_pHostResuming != nullptr)
        s_pHostResuming(coroutine);
}

void CDebugger::TraceHostThread(lua_State* coroutine)
{
    if (!m_bHostRun.load() || m_bRunOver.load() || coroutine == m_engine.m_L)
        return;
    const lua_Hook hook = lua_gethook(coroutine);
    if (hook == nullptr || hook == CLuaDebugEngine::DebugHook)
        SetHook(coroutine, kHookFull);   // nothing when it traces lines already
}

bool CDebugger::AdoptHostState(lua_State* L, bool stopAtFirstLine)
{
    if (L == nullptr || IsRunActive() || m_pWorker != nullptr)
        return false;
    m_hWndMain = &m_proxy.window;
    m_engine.SetWindow(m_hWndMain, &m_directProxy.window);
    m_engine.Adopt(L);
    m_strTargetFile.clear();
    m_nTargetLine = 0;
    m_nMode.store(stopAtFirstLine ? DM_STEP_INTO : DM_RUN);
    m_bExiting.store(false);
    m_bRunOver.store(false);
    m_nExitStatus.store(kNoExitStatus);
    m_bPaused.store(false);
    m_bInspectable.store(false);
    m_bHostStartPending.store(true);
    m_bHostRun.store(true);
    // The host's next instruction takes the run; a host inside a C call takes it on its return.
    std::lock_guard<std::mutex> lock(m_armMutex);
    m_pArmState = L;
    m_pHostHook = lua_gethook(L);
    m_nHostHookMask = lua_gethookmask(L);
    m_nHostHookCount = lua_gethookcount(L);
    if (m_pHostHook == CLuaDebugEngine::DebugHook)
        m_pHostHook = nullptr;
    m_nArmings.fetch_add(1);
    lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKCOUNT, 1);
    return true;
}

// The exit path longjmps back here (this frame is the host's hook), and the hook returns to the
// host's Lua code. Nothing with a destructor lives between here and the exit path's longjmp.
void CDebugger::OnHostEventWithExit(lua_State* L, lua_Debug* ar)
{
    if (!m_bHostRun.load())
        return;   // adopted, its run not yet armed
    if (m_bRunOver.load()) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    std::jmp_buf exitJump;
    std::jmp_buf* const outer = t_pExitJump;
    t_pExitJump = &exitJump;
    if (setjmp(exitJump) == 0) {
        if (m_bHostStartPending.load())
            BeginHostRun(L);
        DispatchEvent(L, ar);
    }
    t_pExitJump = outer;
}

// A host's error stop (CDebuggerErrorStop.cpp) outside any hook event: a detach while stopped
// leaves by the exit path, which longjmps back here, and the error goes on to the host.
void CDebugger::OnHostErrorWithExit(lua_State* L)
{
    std::jmp_buf exitJump;
    std::jmp_buf* const outer = t_pExitJump;
    t_pExitJump = &exitJump;
    if (setjmp(exitJump) == 0)
        StopAtHostError(L);
    t_pExitJump = outer;
}

// What WorkerMain does before it runs the chunk, on the host's thread at its first event.
void CDebugger::BeginHostRun(lua_State* L)
{
    m_bHostStartPending.store(false);
    lua_State* main = m_engine.m_L;
    m_nDepth = 0;
    m_pSlotThread = main;
    m_nHookState = kHookFull;
    m_bHookChanged = true;
    m_pProgramHookThread.store(nullptr);
    m_nProgramMask = 0;
    m_nProgramCount = 0;
    ForgetSlots();
    UpdateDecidedState();
    // The host's stack top is no chunk of ours: nothing is taken from it.
    lua_pushnil(L);
    m_functions.StartRun(L);
    lua_pop(L, 1);
    m_actions.StartRun();
    if (m_bIndexPending.load(std::memory_order_acquire))
        TakePublishedIndex();
    SetHook(main, WantedHook(main));
    if (L != main)
        SetHook(L, kHookFull);
    Notify(WM_DEBUG_RUNNING);
}

// The exit path of a host's run, on its thread: the hook goes, the program runs on as before.
void CDebugger::DetachHost()
{
    m_pDecidedState.store(nullptr, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_armMutex);
        m_pArmState = nullptr;
    }
    // A hook the host set during the run stays; ours gives way to the one it had before.
    lua_State* L = m_engine.m_L;
    if (L != nullptr && lua_gethook(L) == CLuaDebugEngine::DebugHook) {
        if (m_pHostHook != nullptr)
            lua_sethook(L, m_pHostHook, m_nHostHookMask, m_nHostHookCount);
        else
            lua_sethook(L, nullptr, 0, 0);
    }
    m_actions.EndRun();
    m_engine.Close();
}

void CDebugger::ForgetHostState()
{
    if (!m_bHostRun.load() || m_bRunOver.load())
        return;
    m_bExiting.store(true);
    m_bPaused.store(false);
    m_bInspectable.store(false);
    Notify(WM_DEBUG_EXITED);
    DetachHost();
    m_bRunOver.store(true);
}

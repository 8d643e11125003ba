// The debugger controller: the commands of a debug run (go, step, break, stop, execute), the
// worker thread that runs the chunk, the stop decisions of the hook, the stop sequence and the
// exit path. It reaches the frame only through the notification messages and IDebuggerUI.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <mutex>
#include <string>

#include <corvel/plugin.h>

#include "debugger/CBreakpointActions.h"
#include "debugger/CBreakpointIndex.h"
#include "debugger/CFunctionBreakpoints.h"
#include "debugger/CLineDecisions.h"
#include "debugger/CLuaDebugEngine.h"
#include "debugger/CProgramOutput.h"
#include "platform/CEvent.h"
#include "platform/CInterruptibleWait.h"
#include "platform/CWorkerThread.h"
#include "platform/CZeroedTable.h"

class CMessageCarrier;
class CProject;
class IDebuggerUI;
class IProgramInput;

enum DebugMode {
    DM_RUN = 0,
    DM_STEP_INTO = 1,
    DM_STEP_OVER = 2,
    DM_STEP_OUT = 3,
    DM_RUN_TO_CURSOR = 4,
    DM_BREAK = 10,
    DM_STOP = 11,
};

class CDebugger {
public:
    CDebugger();
    // Stops a run that is still going (serving the carrier meanwhile) before its thread
    // object goes: a std::thread cannot be left running over a destroyed controller.
    virtual ~CDebugger();
    CDebugger(const CDebugger&) = delete;
    CDebugger& operator=(const CDebugger&) = delete;

    // The project (breakpoints, debug chunk, relocation), the user interface and the carrier
    // of the main window, which must outlive every run. False while a run is active.
    bool Attach(CProject* project, IDebuggerUI* ui, CMessageCarrier* carrier);
    // corvel-cli run: the worker is told of no breakpoint at all.
    void SetIgnoreBreakpoints(bool ignore);
    // Hands the worker a new breakpoint index; it takes it at its next line event.
    void PublishBreakpoints(CBreakpointIndex index);
    // Builds the index from the project's entries and publishes it (the project's listener).
    void PublishProjectBreakpoints();
    // For tests of Execute: the interpreter to start instead of the one beside the program.
    void SetInterpreterPath(const std::string& path) { m_strInterpreter = path; }
    // For tests of the damaged-chunk check: the program run as CHECKER --check CHUNK.
    void SetCheckerPath(const std::string& path) { m_strChecker = path; }
    // The program's standard input where the front end owns it (null: none): renewed before
    // each run, ended by every stop request and once the run's worker is released.
    void SetProgramInput(IProgramInput* input) { m_pInput = input; }
    // The cap on the program's Lua memory in MB, from the next run; 0 or less: the default.
    void SetMemoryLimitMB(long megabytes) { m_engine.GetMemoryCap().SetLimitMB(megabytes); }
    int GetMemoryLimitKB() const { return m_engine.GetMemoryCap().GetLimitKB(); }
    // Whether an error that would end the program stops it first, where it was raised (off
    // until a front end turns it on; the worker reads it at each such error).
    void SetBreakOnErrors(bool on) { m_bBreakOnErrors.store(on); }
    bool GetBreakOnErrors() const { return m_bBreakOnErrors.load(); }
    // During a stop's messages: whether it is an error's stop, and the error's message.
    bool IsErrorStop() const { return m_bErrorStop; }
    const std::string& GetErrorMessage() const { return m_strErrorMessage; }
    // Every error the library raises in a thread other than the run's main one, before it
    // unwinds anything (the library's error path calls it; nothing else should).
    static void OnCoroutineError(lua_State* L);
    // A line event of any state before the library calls its hook (CDebuggerLineFilter.cpp; the
    // library's luaD_callhook, which this executable interposes, is its only caller): decided
    // when the run's hook would do nothing with it, a pass to decide when a breakpoint rule is
    // on its line number, or one for the hook.
    enum LineVerdict { kLineDecided, kLinePass, kLineHook };
    static LineVerdict SortLineBeforeHook(lua_State* L, int line);
    // A pass (after kLinePass): true when the run's hook would only have counted it, and it has
    // been counted.
    static bool DecideLinePass(lua_State* L);
    // The same for a call event, and for a return or tail return: true when the run's hook
    // would only have counted it, and it has been counted.
    static bool DecideCallBeforeHook(lua_State* L);
    static bool DecideReturnBeforeHook(lua_State* L, int event);
    // A read of descriptor 0 for the program's standard input stream (CProgramStdin), on the
    // thread that runs the program: waits for input, and a Break meanwhile pauses the program at
    // the line that called the read, which then waits again; 0 (the end of the input) once the
    // run is stopping. On any other thread it never waits: -1 with EAGAIN.
    static long ReadProgramInput(char* buffer, std::size_t size);

    // Commands (user-interface thread). The step commands act only while the program is
    // paused; Go never starts a second run over an active one.
    void Resume();
    void StepInto();
    void StepOver();
    void StepOut();
    void RunToCursor();
    void BreakExecution();
    // Ends the run and waits for the worker, serving queued messages. Called from inside a
    // handler of one of the worker's own messages (which cannot finish while we wait), it
    // requests the end and returns; the thread object is released later.
    void StopDebugging();
    // The same, but always waits: for callers that are not inside a message handler.
    void StopDebuggingAndWait();
    // The first half of StopDebugging: the worker is told to end and woken, not waited for
    // (for a caller whose loop goes on serving the worker's exit path). A worker inside a C
    // call ends when the call returns, before the next instruction of the program.
    void RequestStop();
    bool PrepareRun();
    // PrepareRun with an explicit chunk and no project work (relocation).
    bool PrepareRunChunk(const std::string& chunkPath);
    bool StartWorker();
    // Between PrepareRun and StartWorker: the run stops at its first line.
    void StopAtFirstLine();
    void ExecuteProgram();

    // Inspection for the panes and the frame; they act only while the worker is stopped.
    void ShowLocals();
    std::string EvaluateWatch(const std::string& expression);
    int GetHoverText(const char* name, char* out, std::size_t size = CLuaDebugEngine::kHoverTextSize);

    // Whether a piece of Debug output is the traceback of a run-time error.
    bool IsErrorText(const char* text) const { return m_engine.IsErrorText(text); }
    // A worker exists and has not ended.
    bool IsRunActive() const;
    // The worker is waiting in its stop sequence for a resume.
    bool IsPaused() const { return m_bPaused.load(); }
    // The worker waits in a stop and its state may be read and changed from this thread.
    bool IsInspectable() const { return m_bInspectable.load(); }
    // A stop was requested and the run has not ended yet.
    bool IsStopRequested() const { return IsStopping() && IsRunActive(); }
    int GetMode() const { return m_nMode.load(); }
    // How the last run ended, for a shell: the status given to os.exit, else 0 when the chunk
    // returned and 1 when it ended with an error.
    int GetExitStatus() const;
    CLuaDebugEngine& GetEngine() { return m_engine; }
    const CLuaDebugEngine& GetEngine() const { return m_engine; }

    // ---- a state owned by a host program (the agent) ----
    // The process has no debugger of its own (the agent's library): controllers made from now
    // on never become the hook's target, and the hook hands every event to `router`, which
    // finds the controller of the event's state and calls OnHostEvent on the host's thread.
    // `resuming` hears of every lua_resume of a coroutine, before it runs (see TraceHostThread).
    static void ServeHostsOnly(lua_Hook router, void (*resuming)(lua_State* coroutine) = nullptr);
    // The library's lua_resume, before `coroutine` runs (CDebuggerErrorStop.cpp).
    static void BeforeResume(lua_State* coroutine);
    // A host's errors: `erroring` hears of each error raised in a hooked thread (an attached
    // state's), before its stack unwinds, and calls OnHostError of the state's controller.
    static void ServeHostErrors(void (*erroring)(lua_State* L));
    // The host's thread, inside the raise of an error in the adopted state: the error stop when
    // nothing of the program catches it (the host's outermost protected call does not count).
    // The error then goes on to the host unchanged, also after a detach here.
    void OnHostError(lua_State* L);
    // The host's thread, as a coroutine of the adopted state is resumed: one made before the
    // run began (no hook) or while its main thread traced no lines gets the full hook. A hook
    // of the host's own is left alone.
    void TraceHostThread(lua_State* coroutine);
    // A run over a state the host made and runs on its own thread: no worker, no chunk. Called
    // on the thread that serves the carrier; the host's thread starts the run at its next hook
    // event (the hook is armed for it here). False while a run is active.
    bool AdoptHostState(lua_State* L, bool stopAtFirstLine);
    // One hook event on the host's thread (through the router). The exit path returns here.
    // Most events of a running host cannot stop it: a line that needs nothing, and a call or a
    // return while the mode is Run (the hook's own retuning never leaves by the exit path; a
    // Stop that races in is seen at the next event). Those are handled here, inline in the
    // router, without the exit jump.
    __attribute__((always_inline)) void OnHostEvent(lua_State* L, lua_Debug* ar)
    {
        if (__builtin_expect(m_bHostRun.load(std::memory_order_relaxed) &&
                                 !m_bRunOver.load(std::memory_order_relaxed) &&
                                 !m_bHostStartPending.load(std::memory_order_relaxed),
                             1)) {
            if (ar->event == LUA_HOOKLINE) {
                if (__builtin_expect(IsQuietLine(ar->currentline), 1))
                    return;
            } else if (ar->event != LUA_HOOKCOUNT && m_nMode.load(std::memory_order_relaxed) == DM_RUN) {
                OnCallEvent(L, ar);
                return;
            }
        }
        OnHostEventWithExit(L, ar);
    }
    // The host's thread, before it closes the state: the run is over and nothing touches the
    // state again. Must not be called from inside the hook.
    void ForgetHostState();
    bool IsHostRun() const { return m_bHostRun.load(); }
    // The hook the host's main thread had before the run (null: none), for a detach that
    // happens without the host's thread.
    void GetHostHook(lua_Hook& hook, int& mask, int& count) const
    {
        hook = m_pHostHook;
        mask = m_nHostHookMask;
        count = m_nHostHookCount;
    }

private:
    // The worker and its hook: the engine's hook function is their only caller.
    friend class CLuaDebugEngine;
    void WorkerMain();
    // A line event that needs nothing: running, no stop pending, no breakpoint index change to
    // take, and no breakpoint anywhere on this line number.
    bool IsQuietLine(int line) const
    {
        return m_nMode.load(std::memory_order_relaxed) == DM_RUN &&
               !m_bIndexPending.load(std::memory_order_relaxed) && !m_workerIndex.IsLineMarked(line);
    }
    // A call, return or tail return of any thread.
    void OnCallEvent(lua_State* L, lua_Debug* ar)
    {
        if (__builtin_expect(m_nMode.load(std::memory_order_relaxed) == DM_STOP, 0)) {
            ExitRun();
            return;
        }
        const bool isCall = ar->event == LUA_HOOKCALL;
        m_nDepth += isCall ? 1 : -1;
        // The slot of a call event is the callee's, also for a tail call, which reuses its
        // caller's slot (Lua 5.0 reports the call after the frame has moved down).
        const unsigned slot = static_cast<unsigned>(ar->i_ci);
        if (isCall && slot < kSlots)
            m_slots[slot].source = nullptr;
        if (L != m_engine.m_L || ar->event == LUA_HOOKTAILRET)
            return;
        if (m_bCanTrack) {
            if (__builtin_expect(m_pDecidedState.load(std::memory_order_relaxed) != L, 0))
                UpdateDecidedState();   // the probe may have come to be trusted
            TrackCall(L, ar, isCall);
        }
        else if (__builtin_expect(m_nHookState == kHookQuiet, 0))
            OnArmedCall(L, ar);
    }
    // A call or return event where the quiet hook watches none: a command armed the hook.
    void OnArmedCall(lua_State* L, lua_Debug* ar);
    // Hands one hook event to the handler of its kind.
    void DispatchEvent(lua_State* L, lua_Debug* ar);
    void OnLineHook(lua_State* L, lua_Debug* ar);
    // debug.sethook and debug.gethook inside a debug run (Lua C functions the engine registers
    // for the standard plug-in), and the call of the program's hook at an event.
    static int SetProgramHook(lua_State* L);
    static int GetProgramHook(lua_State* L);
    // os.exit inside a run (offered to the standard plug-in like the hook functions).
    static int ExitProgram(lua_State* L);
    void CallProgramHook(lua_State* L, lua_Debug* ar);
    // The thread whose program hook is set (only one, as with the stock library), null for none.
    std::atomic<lua_State*> m_pProgramHookThread{nullptr};
    void OnCountEvent(lua_State* L);
    // Break and Stop reach a worker that runs no Lua (inside a blocking C call) through its main
    // thread's hook: armed for the return of the C function and for the next instruction, and
    // set as the mode wants at that event. Commands only; the worker's own hook changes see
    // an arming that raced them by the count of armings.
    void ArmHook(bool stop);
    void EndInput();
    bool TakeArming(lua_State* L);
    // The memory cap's handler: the run ends with "not enough memory" (a watch's evaluation fails).
    static void OnMemoryExceeded(lua_State* L);
    void EndOutOfMemory();
    void OnLineEvent(lua_State* L, lua_Debug* ar, const char* file, int fileNumber, int line, bool marked,
                     bool modeStops);
    void StopAt(lua_State* L, const char* file, int line);
    // Keeps what the running instruction's line events need (CDebuggerLineFilter.cpp): nothing
    // without `breakpoint`, else rule `rule`'s pass; where its condition's names are, or null.
    const CNativeCondition::Source* LearnLine(lua_State* L, lua_Debug* ar, bool breakpoint, int rule);
    // A Break that came while the program waits for input (CDebuggerInputWait.cpp).
    long ReadInput(char* buffer, std::size_t size);
    void PauseInRead();
    // The stop's notifications and the wait for a command, for a stop that cannot leave by the
    // run's exit (it returns, also when the run is stopping): the error's, the read's.
    void ShowStopAndWait(lua_State* L, const char* file, int line);
    // An error about to end the program (CDebuggerErrorStop.cpp): the run stops at the level
    // that raised it, before the stack unwinds; the error then goes on as it would have.
    static void OnUncaughtError(lua_State* L);
    void StopAtError(lua_State* L, int firstLevel);
    void WaitAtError(lua_State* L, const char* file, int line);
    // Ends the run: exit notifications, state closed, and the worker leaves for its start
    // function. Does nothing on any other thread.
    void ExitRun();

    // The hook's controller and whether this thread is a run's worker.
    static CDebugger* HookTarget();
    static bool IsWorkerThread();
    // The worker's way back to its start function; null on every other thread.
    static constinit thread_local std::jmp_buf* t_pExitJump;

    // The run's mode: the commands set it on the user-interface thread while the worker runs
    // or waits, the worker reads it at every hook event and resets it to DM_RUN at a stop.
    // DM_STOP is final for a run.
    std::atomic<int> m_nMode{DM_RUN};

    // The window handed to the engine and the plug-ins: it forwards to the frame's carrier and
    // tells which of the worker's sends is in progress.
    struct ProxyWindow {
        CorvelWindow window;   // first member: HWND points here
        CDebugger* owner;
        bool batchesOutput;    // the worker's output waits in m_output for a while
    };
    static intptr_t ProxySend(HWND window, unsigned int msg, uintptr_t wParam, intptr_t lParam);

    intptr_t Notify(unsigned int msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    bool ChunkLoadsSafely(const std::string& chunk);
    void ClearForRun();
    bool OpenChunk(const std::string& chunkPath);
    void OfferToPlugins(const std::string& chunk);
    // Removes this controller's breakpoint listener from the attached project.
    void StopListening();
    void SetModeUnlessStopping(int mode);
    void Step(int mode);
    bool IsStopping() const { return m_nMode.load() == DM_STOP; }
    bool StopRun(bool mayDefer);
    bool WaitForWorker(bool mayDefer);
    void ReleaseWorker();
    void TakePublishedIndex();
    // How the run's main thread is hooked. Full: calls, returns and lines. Calls: calls and
    // returns, in Run mode while the running function reaches no breakpoint but one below it
    // may; Entries: calls only, while no frame on the stack reaches one. Quiet: an instruction
    // count only, in Run mode while no breakpoint exists. Calls and Entries count nothing: a
    // count costs every instruction of the program a step, and Break, Stop and a new index arm
    // the hook themselves (ArmHook); with no count of the worker's own to race it, an arming
    // is never lost there.
    enum HookState { kHookFull, kHookCalls, kHookEntries, kHookQuiet };
    HookState WithoutLines() const { return m_functions.NeedsReturns() ? kHookCalls : kHookEntries; }
    HookState WantedHook(lua_State* L);
    void SetHook(lua_State* L, HookState state);
    // Run mode with breakpoints: the main thread traces lines only inside functions that
    // reach one. Anything else (Break, a step, Stop, a new index) brings the full hook back.
    __attribute__((always_inline)) void TrackCall(lua_State* L, lua_Debug* ar, bool isCall)
    {
        if (__builtin_expect(m_nMode.load(std::memory_order_relaxed) != DM_RUN ||
                                 m_bIndexPending.load(std::memory_order_relaxed),
                             0)) {
            RetuneHook(L);
            return;
        }
        const CFunctionBreakpoints::Reach reach =
            isCall ? m_functions.AtCall(L, ar, m_workerIndex) : m_functions.AtReturn(L, ar, m_workerIndex);
        const HookState state = StateFor(reach);
        if (__builtin_expect(state != m_nHookState, 0))
            SetHook(L, state);
    }
    // The hook a tracked call or return into a function of `reach` wants (a C function's runs no
    // lines, so its caller's stays).
    HookState StateFor(CFunctionBreakpoints::Reach reach) const
    {
        if (reach == CFunctionBreakpoints::kC)
            return m_nHookState;
        return reach == CFunctionBreakpoints::kNone ? WithoutLines() : kHookFull;
    }
    static CDebugger* DecidingCallsOf(lua_State* L);
    void RetuneHook(lua_State* L);
    bool ModeWantsStop(lua_State* L, lua_Debug* ar, int mode);
    bool StepDepthReached(lua_State* L, lua_Debug* ar, bool over);
    bool IsTargetFile(const char* file) const;
    const char* SourceOf(lua_State* L, lua_Debug* ar, int& file);
    void ForgetSlots();

    // Both threads use the engine, never at once: the worker while it runs, the user-interface
    // thread while the worker waits in a stop (m_bInspectable) or before it starts.
    CLuaDebugEngine m_engine;
    // Where the run's notifications go. Set on the user-interface thread by PrepareRun, before
    // the worker starts; read by both threads, never written while a worker exists.
    HWND m_hWndMain = nullptr;
    // Set by the user-interface thread (resume, stop), waited on by the worker in a stop.
    CEvent m_evResume;
    // User-interface thread only: the worker of the current or last run, until released.
    CWorkerThread* m_pWorker = nullptr;
    // The run's main thread while its state is open and the worker may run it (set by the
    // worker, under m_armMutex, which ArmHook holds while it sets the hook).
    std::mutex m_armMutex;
    lua_State* m_pArmState = nullptr;
    // Armings made by commands, and how many the worker's last hook change has replaced.
    std::atomic<unsigned> m_nArmings{0};
    unsigned m_nArmingsSeen = 0;
    IProgramInput* m_pInput = nullptr;
    // The program's reads of its input wait on it; Break and every stop request wake them.
    CInterruptibleWait m_inputWait;
    // The Run To Cursor target: written by the user-interface thread only while the worker
    // waits in a stop, before the resume that releases it, and read only by the worker after.
    std::string m_strTargetFile;
    int m_nTargetLine = 0;
    // Worker only: the call depth counted from the line a step left (reset at each resume
    // from a stop), set right by the real stack level count near the step's level.
    int m_nDepth = 0;

    CProject* m_pProject = nullptr;
    int m_nBreakpointListener = 0;   // its token in m_pProject, 0 when none is added
    IDebuggerUI* m_pUI = nullptr;
    CMessageCarrier* m_pCarrier = nullptr;
    HWND m_hWndFrame = nullptr;
    ProxyWindow m_proxy;
    // The same without batching, for the traceback: its text reaches the frame as it was sent.
    ProxyWindow m_directProxy;
    CProgramOutput m_output;
    std::string m_strInterpreter;
    std::string m_strChecker;
    bool m_bIgnoreBreakpoints = false;
    std::atomic<bool> m_bBreakOnErrors{false};
    // Written by the worker before an error's stop and after it; read during its messages.
    bool m_bErrorStop = false;
    std::string m_strErrorMessage;
    // Worker only: the error that stopped the run in a coroutine (its text), raised again by
    // its resumers up to the main thread, where it stops no more.
    bool m_bRaisedAgain = false;
    std::string m_strRaisedAgain;

    // Odd while the worker is inside a send.
    std::atomic<unsigned> m_nSendState{0};
    std::atomic<bool> m_bExiting{false};
    // The exit path is done: the run is over though the thread may not have returned yet.
    std::atomic<bool> m_bRunOver{false};
    // The status the program gave os.exit, kNoExitStatus when it did not call it.
    static constexpr int kNoExitStatus = -1;
    std::atomic<int> m_nExitStatus{kNoExitStatus};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bInspectable{false};
    // A run over a host's state: the host's thread is the worker, the exit path detaches.
    std::atomic<bool> m_bHostRun{false};
    // The host's thread has not yet taken the adopted run (WorkerMain's start, done there).
    std::atomic<bool> m_bHostStartPending{false};
    void BeginHostRun(lua_State* L);
    // The hook the host's main thread had before the run took it (none when it was ours),
    // given back at the detach.
    lua_Hook m_pHostHook = nullptr;
    int m_nHostHookMask = 0;
    int m_nHostHookCount = 0;
    void OnHostEventWithExit(lua_State* L, lua_Debug* ar);
    void OnHostErrorWithExit(lua_State* L);
    void StopAtHostError(lua_State* L);
    void LearnHostStack();
    void DetachHost();

    // The stop a step began at: its thread and its number of stack levels.
    lua_State* m_pStopThread = nullptr;
    int m_nStopLevels = 0;

    std::mutex m_indexMutex;
    CBreakpointIndex m_pendingIndex;
    std::atomic<bool> m_bIndexPending{false};
    CBreakpointIndex m_workerIndex;   // the worker's own copy
    // Worker only: conditions, hit counts and log points of m_workerIndex's rules.
    CBreakpointActions m_actions{m_engine};

    // What the worker learnt of the function in each call slot of the run's main thread: its
    // source name and its file's number in m_workerIndex. A call forgets the slots it may
    // reuse, so an entry is found again at most once per call, and only on a marked line.
    static constexpr unsigned kSlots = 8192;
    struct SlotFile {
        const char* source;   // null: not known
        int file;
    };
    CZeroedTable<SlotFile, kSlots> m_slots;
    lua_State* m_pSlotThread = nullptr;

    // While the program runs with no breakpoint anywhere, no line can stop it: the hook then
    // only counts instructions, so that Break, Stop and a new breakpoint are still seen within
    // a few microseconds (should an arming race the count down and be lost), and the program
    // runs at nearly its own speed.
    static constexpr int kQuietCount = 1000;
    // Worker only: the main thread's hook, and which running functions reach a breakpoint.
    HookState m_nHookState = kHookFull;
    CFunctionBreakpoints m_functions;
    // The worker's: per instruction, what its line events need in Run mode.
    CLineDecisions m_lines;
    // Worker only: m_workerIndex has breakpoints and lines can be turned on mid-function
    // without losing an event, so functions are told apart.
    bool m_bCanTrack = false;
    // The run's main thread while its call events may be decided before the hook (tracked, with
    // the callee read by CallFrameProbe), else null: one compare in place of several. Written by
    // the worker (UpdateDecidedState), read by any thread's events.
    std::atomic<lua_State*> m_pDecidedState{nullptr};
    // Sets m_bCanTrack from the index and the program's hook, then m_pDecidedState.
    void UpdateTracking();
    void UpdateDecidedState();
    // Worker only: the program's hook's events and count; the hook must be set again.
    int m_nProgramMask = 0;
    int m_nProgramCount = 0;
    bool m_bSkipProgramLine = false;
    bool m_bHookChanged = false;
};

extern CDebugger* theDebugger;

// One state a host gave the agent: the controller its hook reaches (while a debugger is
// attached), who holds it, and the first-line wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "debugger/CDebugger.h"
#include "lua/LuaApi.h"
#include "platform/AsymmetricFence.h"

class CMessageCarrier;

class CAgentState {
public:
    CAgentState(lua_State* L, int number, const std::string& address, bool wait)
        : m_pL(L), m_nNumber(number), m_strAddress(address), m_bWaiting(wait)
    {
        s_nLive.fetch_add(1);
    }
    ~CAgentState() { s_nLive.fetch_sub(1); }
    CAgentState(const CAgentState&) = delete;
    CAgentState& operator=(const CAgentState&) = delete;

    lua_State* GetState() const { return m_pL.load(); }
    int GetNumber() const { return m_nNumber; }
    const std::string& GetAddress() const { return m_strAddress; }

    // The host's thread, at a hook event of the state (any of its threads). Counted in before
    // the controller is read: Release takes the controller away, fences and waits for the
    // count, so a controller read here is never freed under us. Only the state's own thread
    // writes the count, and the release's heavy fence pairs with the light one here, so an
    // event that does not stop costs no locked instruction.
    __attribute__((always_inline)) void OnHookEvent(lua_State* L, lua_Debug* ar)
    {
        EnterHook();
        CDebugger* debugger = m_pDebugger.load(std::memory_order_acquire);
        if (__builtin_expect(debugger != nullptr, 1)) {
            debugger->OnHostEvent(L, ar);
            LeaveHook();
            return;
        }
        OnUnattachedEvent(L, ar);
    }
    // The host's thread, as one of the state's coroutines is resumed.
    void OnResuming(lua_State* coroutine);
    // The host's thread, before lua_close: the debugger hears of it, the state is gone.
    void Close();
    bool IsClosed() const { return m_pL.load() == nullptr; }
    // The connection's thread: the debugger has been told of the close (Close waits a while).
    void Told();

    // A connection's thread. Claim/Unclaim under the agent's lock.
    bool IsClaimed() const { return m_bClaimed; }
    void SetClaimed(bool claimed) { m_bClaimed = claimed; }
    // Under the agent's lock: the host's thread is done with the state (closed).
    bool IsLeft() const { return m_bLeft; }
    void SetLeft() { m_bLeft = true; }
    // The records that exist (a host that opens and closes states must not grow).
    static int CountLive() { return s_nLive.load(); }
    void Adopt(CDebugger& debugger);
    // The controller's run has begun: a state waiting for its first debugger goes on.
    void Started();
    // The controller is no longer reached; returns once the host's thread has left it.
    void Release(CMessageCarrier& carrier);

private:
    std::atomic<lua_State*> m_pL;
    const int m_nNumber;
    const std::string m_strAddress;
    bool m_bClaimed = false;
    bool m_bLeft = false;
    // The host's own hook of its main thread, saved by the last controller.
    std::atomic<lua_Hook> m_hostHook{nullptr};
    std::atomic<int> m_nHostHookMask{0};
    std::atomic<int> m_nHostHookCount{0};
    static inline std::atomic<int> s_nLive{0};
    // Reached by the hook; the host's thread counts itself in before it reads it (only that
    // thread writes the count, the releaser reads it).
    void EnterHook()
    {
        m_nInHook.store(m_nInHook.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        AsymmetricFence::Light();
    }
    void LeaveHook() { m_nInHook.store(m_nInHook.load(std::memory_order_relaxed) - 1, std::memory_order_release); }
    // An event with no controller (counted in): waits for a first debugger, else unhooks.
    void OnUnattachedEvent(lua_State* L, lua_Debug* ar);
    std::atomic<CDebugger*> m_pDebugger{nullptr};
    std::atomic<int> m_nInHook{0};
    std::atomic<bool> m_bWaiting;
    std::mutex m_waitMutex;
    std::condition_variable m_attached;
    bool m_bTold = false;
};

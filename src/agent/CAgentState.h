// One state a host gave the agent: the controller its hook reaches (while a debugger is
// attached), who holds it, and the first-line wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "lua/LuaApi.h"

class CDebugger;
class CMessageCarrier;

class CAgentState {
public:
    CAgentState(lua_State* L, int number, const std::string& address, bool wait)
        : m_pL(L), m_nNumber(number), m_strAddress(address), m_bWaiting(wait)
    {
    }
    CAgentState(const CAgentState&) = delete;
    CAgentState& operator=(const CAgentState&) = delete;

    lua_State* GetState() const { return m_pL.load(); }
    int GetNumber() const { return m_nNumber; }
    const std::string& GetAddress() const { return m_strAddress; }

    // The host's thread, at a hook event of the state (any of its threads).
    void OnHookEvent(lua_State* L, lua_Debug* ar);
    // The host's thread, before lua_close: the debugger hears of it, the state is gone.
    void Close();
    bool IsClosed() const { return m_pL.load() == nullptr; }
    // The connection's thread: the debugger has been told of the close (Close waits a while).
    void Told();

    // A connection's thread. Claim/Unclaim under the agent's lock.
    bool IsClaimed() const { return m_bClaimed; }
    void SetClaimed(bool claimed) { m_bClaimed = claimed; }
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
    // Reached by the hook; the host's thread counts itself in before it reads it.
    std::atomic<CDebugger*> m_pDebugger{nullptr};
    std::atomic<int> m_nInHook{0};
    std::atomic<bool> m_bWaiting;
    std::mutex m_waitMutex;
    std::condition_variable m_attached;
    bool m_bTold = false;
};

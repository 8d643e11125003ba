// The agent's registry of states and listeners, and the router from the hook to a state.
#include "agent/CAgent.h"

#include "agent/CAgentListener.h"
#include "agent/CAgentState.h"
#include "debugger/CDebugger.h"
#include "platform/AsymmetricFence.h"

namespace {

thread_local bool t_bAgentThread = false;

// The registry key under which each state keeps its CAgentState (for its coroutines' events).
char s_registryKey;

CAgent::OpenFunction s_open = nullptr;
CAgent::CloseFunction s_close = nullptr;

// The one agent, for the hook (Get's guard is not paid at every event).
CAgent* s_pAgent = nullptr;

} // namespace

CAgent::CAgent()
{
    AsymmetricFence::Prepare();
    s_pAgent = this;
    CDebugger::ServeHostsOnly(&CAgent::Route, &CAgent::Resuming);
}

CAgent& CAgent::Get()
{
    static CAgent* agent = new CAgent();
    return *agent;
}

void CAgent::MarkAgentThread()
{
    t_bAgentThread = true;
}

void CAgent::SetLuaLibrary(OpenFunction open, CloseFunction close)
{
    s_open = open;
    s_close = close;
}

lua_State* CAgent::OpenOwnState()
{
    return s_open != nullptr ? s_open() : lua_open();
}

void CAgent::CloseOwnState(lua_State* L)
{
    if (s_close != nullptr)
        s_close(L);
    else
        lua_close(L);
}

// ---- the hook ---------------------------------------------------------------------------------

// Only a state with a debugger attached (or waiting for one) has the hook. A value a paused
// program's inspection evaluates on the agent's thread may resume a hooked coroutine: those
// events are not the program's.
void CAgent::Route(lua_State* L, lua_Debug* ar)
{
    if (t_bAgentThread)
        return;
    // Most events are the main thread's of the one state a host serves.
    CAgentState* state = s_pAgent->m_keys[0].load(std::memory_order_relaxed) == L
                             ? s_pAgent->m_states[0].load(std::memory_order_relaxed)
                             : s_pAgent->Find(L);
    if (state == nullptr) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    state->OnHookEvent(L, ar);
}

// Coroutines made before a debugger attached have no hook: they get it as they are resumed.
void CAgent::Resuming(lua_State* coroutine)
{
    if (t_bAgentThread)
        return;
    CAgentState* state = s_pAgent->Find(coroutine);
    if (state != nullptr)
        state->OnResuming(coroutine);
}

// Only the entry whose key is L is read: an entry of another state may be freed meanwhile (on
// its own thread or its debugger's), never one of the thread asking, which runs L.
CAgentState* CAgent::FindMain(lua_State* L) const
{
    const int count = m_nStates.load();
    for (int i = 0; i < count; ++i)
        if (m_keys[i].load() == L)
            return m_states[i].load();
    return nullptr;
}

// Under m_mutex: a closed state that no debugger holds leaves its entry and is freed.
void CAgent::FreeIfDone(CAgentState* state)
{
    if (!state->IsLeft() || state->IsClaimed())
        return;
    const int count = m_nStates.load();
    for (int i = 0; i < count; ++i)
        if (m_states[i].load() == state)
            m_states[i].store(nullptr);
    delete state;
}

CAgentState* CAgent::Find(lua_State* L)
{
    CAgentState* state = FindMain(L);
    if (state != nullptr)
        return state;
    // A coroutine: its state's registry names the entry. A suspended one may have no room.
    if (!lua_checkstack(L, 2))
        return nullptr;
    lua_pushlightuserdata(L, &s_registryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    state = static_cast<CAgentState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state != nullptr && !state->IsClosed() ? state : nullptr;
}

// ---- the host's calls -------------------------------------------------------------------------

bool CAgent::Start(lua_State* L, const std::string& address, bool wait, std::string& problem)
{
    if (L == nullptr) {
        problem = "no Lua state";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FindMain(L) != nullptr) {
        problem = "the state is served already";
        return false;
    }
    CAgentListener* listener = ListenerFor(address, problem);
    if (listener == nullptr)
        return false;
    // A freed state's entry is taken over.
    int slot = -1;
    const int count = m_nStates.load();
    for (int i = 0; i < count && slot < 0; ++i)
        if (m_states[i].load() == nullptr)
            slot = i;
    if (slot < 0 && count == kMaxStates) {
        problem = "too many Lua states are served";
        return false;
    }
    static int s_nNumbers = 0;
    auto* state = new CAgentState(L, ++s_nNumbers, listener->GetText(), wait);
    lua_pushlightuserdata(L, &s_registryKey);
    lua_pushlightuserdata(L, state);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The entry before its key: a hook that finds the key finds the entry.
    if (slot < 0) {
        slot = count;
        m_states[slot].store(state);
        m_keys[slot].store(L);
        m_nStates.store(count + 1);
    } else {
        m_states[slot].store(state);
        m_keys[slot].store(L);
    }
    // A state that waits stops at its first line, inside the hook: the line hook armed at once
    // reports the very first instruction's line, which the debugger's run then sees.
    if (wait) {
        lua_sethook(L, CLuaDebugEngine::DebugHook, LUA_MASKLINE, 0);
        if (luaG_inithooks != nullptr)
            luaG_inithooks(L);
    }
    return true;
}

void CAgent::Stop(lua_State* L)
{
    CAgentState* state = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int count = m_nStates.load();
        for (int i = 0; i < count && state == nullptr; ++i) {
            if (m_keys[i].load() == L) {
                state = m_states[i].load();
                m_keys[i].store(nullptr);
            }
        }
    }
    if (state == nullptr)
        return;
    lua_sethook(L, nullptr, 0, 0);
    lua_pushlightuserdata(L, &s_registryKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    state->Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    state->SetLeft();
    FreeIfDone(state);
}

std::string CAgent::AddressOf(lua_State* L)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CAgentState* state = FindMain(L);
    if (state == nullptr)
        return std::string();
    for (CAgentListener* listener : m_listeners)
        if (listener->GetText() == state->GetAddress())
            return listener->GetBound();
    return std::string();
}

CAgentListener* CAgent::ListenerFor(const std::string& address, std::string& problem)
{
    for (CAgentListener* listener : m_listeners)
        if (listener->GetText() == address)
            return listener;
    auto* listener = new CAgentListener(address);
    if (!listener->IsListening()) {
        problem = listener->GetProblem();
        delete listener;
        return nullptr;
    }
    m_listeners.push_back(listener);
    return listener;
}

// ---- the connections --------------------------------------------------------------------------

CAgentState* CAgent::Claim(const CAgentListener& listener, long long number, std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int count = m_nStates.load();
    bool any = false;
    for (int i = 0; i < count; ++i) {
        CAgentState* state = m_states[i].load();
        if (state == nullptr || state->IsClosed() || state->GetAddress() != listener.GetText())
            continue;
        any = true;
        if (number != 0 && state->GetNumber() != number)
            continue;
        if (state->IsClaimed()) {
            if (number != 0) {
                problem = "Lua state " + std::to_string(number) + " has a debugger attached already";
                return nullptr;
            }
            continue;
        }
        state->SetClaimed(true);
        return state;
    }
    if (!any)
        problem = "the host has no Lua state to debug";
    else if (number != 0)
        problem = "the host has no Lua state " + std::to_string(number);
    else
        problem = "every Lua state of the host has a debugger attached already";
    return nullptr;
}

void CAgent::Unclaim(CAgentState& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    state.SetClaimed(false);
    FreeIfDone(&state);
}

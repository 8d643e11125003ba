// The agent of one host process: the states it was given, the addresses it listens on, and the
// hook's way from an event to its state. Made on first use and never destroyed (its threads
// may run until the process ends).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "lua/LuaApi.h"

class CAgentListener;
class CAgentState;

class CAgent {
public:
    static CAgent& Get();

    // The host's thread. False with the reason in `problem`.
    bool Start(lua_State* L, const std::string& address, bool wait, std::string& problem);
    void Stop(lua_State* L);
    // The address `L` is served on ("" when none).
    std::string AddressOf(lua_State* L);

    // A connection of `listener`: the state it may take (see IDapHost::Claim), and its return.
    CAgentState* Claim(const CAgentListener& listener, long long number, std::string& problem);
    // Unclaim frees a state that was closed meanwhile: `state` is not used after it.
    void Unclaim(CAgentState& state);

    // Opens and closes a state of the real library, never one of the host's (the agent's own
    // compiles); set by the preload to the functions it interposes.
    using OpenFunction = lua_State* (*)();
    using CloseFunction = void (*)(lua_State*);
    static void SetLuaLibrary(OpenFunction open, CloseFunction close);
    static lua_State* OpenOwnState();
    static void CloseOwnState(lua_State* L);
    // The agent's own threads: hook events there are evaluations of a paused program's values.
    static void MarkAgentThread();

private:
    CAgent();
    static void Route(lua_State* L, lua_Debug* ar);
    static void Resuming(lua_State* coroutine);
    CAgentState* FindMain(lua_State* L) const;
    CAgentState* Find(lua_State* L);
    CAgentListener* ListenerFor(const std::string& address, std::string& problem);

    void FreeIfDone(CAgentState* state);

    std::mutex m_mutex;
    // The states served, each under the key of its main thread. The hook reads the arrays
    // without the lock: a state's own thread sets its key after its entry and clears it before
    // the entry may go (once the state is closed and no debugger holds it).
    static constexpr int kMaxStates = 256;
    std::atomic<lua_State*> m_keys[kMaxStates] = {};
    std::atomic<CAgentState*> m_states[kMaxStates] = {};
    std::atomic<int> m_nStates{0};
    std::vector<CAgentListener*> m_listeners;
};

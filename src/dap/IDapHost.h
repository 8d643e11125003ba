// What a DAP session needs of a host program whose Lua states it attaches to (the agent): a
// state to claim for the session, and the hand-over of the session's controller to the hook.
#pragma once

#include <string>
#include <vector>

#include "lua/LuaApi.h"

class CDebugger;
class CMessageCarrier;

class IDapHost {
public:
    virtual ~IDapHost() = default;

    // Claims a state for this session: `number` (1-based, in the order the host gave them) or,
    // when 0, the first one no other debugger holds. Null with the reason in `problem`.
    virtual lua_State* Claim(long long number, std::string& problem) = 0;
    // The controller that runs over the claimed state from now on; said before its run is
    // started, so the state's hook finds it.
    virtual void Adopting(CDebugger& debugger) = 0;
    // Its run has started (a host that waits for a debugger goes on).
    virtual void Started() = 0;
    // The client has been told the run ended (the host closed the state).
    virtual void Ended() = 0;
    // The session is over: the state's hook stops reaching the controller, and the host's
    // thread leaves it (the carrier is served until then). The state may be claimed again.
    virtual void Release(CMessageCarrier& carrier) = 0;
    // The lines of `path` that carry code, compiled apart from the host's states; false when
    // the file does not compile.
    virtual bool CodeLines(const std::string& path, std::vector<int>& lines) = 0;
};

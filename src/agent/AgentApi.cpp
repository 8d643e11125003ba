// The agent's C API (include/corvel/agent.h).
#include <corvel/agent.h>

#include <string>

#include "agent/CAgent.h"

namespace {

// Written only when a start fails and not cleared by a later success, so it means something only
// after a -1.
thread_local std::string t_strError;
// Owns the text behind the returned pointer, which the next address query on this thread
// invalidates.
thread_local std::string t_strAddress;

} // namespace

extern "C" int corvel_agent_start(lua_State* L, const char* address, int wait)
{
    std::string problem;
    // An empty address selects the default too, just as NULL does.
    const std::string text = address != nullptr && address[0] != '\0' ? address : CORVEL_AGENT_DEFAULT_ADDRESS;
    if (!CAgent::Get().Start(L, text, wait != 0, problem)) {
        t_strError = problem;
        return -1;
    }
    return 0;
}

extern "C" const char* corvel_agent_address(lua_State* L)
{
    t_strAddress = CAgent::Get().AddressOf(L);
    return t_strAddress.empty() ? nullptr : t_strAddress.c_str();
}

extern "C" void corvel_agent_stop(lua_State* L)
{
    CAgent::Get().Stop(L);
}

extern "C" const char* corvel_agent_error(void)
{
    return t_strError.c_str();
}

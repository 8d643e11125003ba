// CORVEL_AGENT=ADDRESS LD_PRELOAD=libcorvel-agent.so PROGRAM: every state the program opens
// with lua_open is served on ADDRESS, and closed through lua_close as the program closes it.
// Only in the shared library; without CORVEL_AGENT both are the library's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include <corvel/agent.h>

#include "agent/CAgent.h"
#include "dap/AgentAddress.h"

namespace {

using OpenFunction = lua_State* (*)();
using CloseFunction = void (*)(lua_State*);

OpenFunction s_realOpen = nullptr;
CloseFunction s_realClose = nullptr;
std::once_flag s_once;
std::string s_strAddress;
bool s_bWait = false;
bool s_bServe = false;

// The address from the environment: loopback or a socket only (a host that wants another one
// passes it to corvel_agent_start itself).
void ReadEnvironment()
{
    s_realOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "lua_open"));
    s_realClose = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "lua_close"));
    CAgent::SetLuaLibrary(s_realOpen, s_realClose);
    const char* address = std::getenv("CORVEL_AGENT");
    if (address == nullptr || address[0] == '\0')
        return;
    s_strAddress = std::strcmp(address, "1") == 0 ? CORVEL_AGENT_DEFAULT_ADDRESS : address;
    AgentAddress::Parsed parsed;
    std::string problem;
    if (!AgentAddress::Parse(s_strAddress, parsed, problem)) {
        std::fprintf(stderr, "corvel-agent: CORVEL_AGENT: %s\n", problem.c_str());
        return;
    }
    if (!parsed.unixSocket && !AgentAddress::IsLoopback(parsed.host)) {
        std::fprintf(stderr, "corvel-agent: CORVEL_AGENT: %s is not a loopback address; nothing is served\n",
                     s_strAddress.c_str());
        return;
    }
    const char* wait = std::getenv("CORVEL_AGENT_WAIT");
    s_bWait = wait != nullptr && std::strcmp(wait, "1") == 0;
    s_bServe = true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) lua_State* lua_open(void)
{
    std::call_once(s_once, ReadEnvironment);
    if (s_realOpen == nullptr) {
        std::fprintf(stderr, "corvel-agent: no Lua 5.0 library is loaded (lua_open not found)\n");
        return nullptr;
    }
    lua_State* L = s_realOpen();
    if (L == nullptr || !s_bServe)
        return L;
    static bool s_bFirst = true;
    const bool wait = s_bWait && s_bFirst;
    s_bFirst = false;
    if (corvel_agent_start(L, s_strAddress.c_str(), wait ? 1 : 0) != 0)
        std::fprintf(stderr, "corvel-agent: %s: %s\n", s_strAddress.c_str(), corvel_agent_error());
    return L;
}

extern "C" __attribute__((visibility("default"))) void lua_close(lua_State* L)
{
    std::call_once(s_once, ReadEnvironment);
    corvel_agent_stop(L);
    if (s_realClose != nullptr)
        s_realClose(L);
}

// One debugger on an agent's socket: a thread of its own runs the DAP session over it, which
// claims one of the listener's states.
#pragma once

#include "dap/IDapHost.h"

class CAgentListener;
class CAgentState;

class CAgentConnection : public IDapHost {
public:
    // Starts the connection's thread, which owns `fd` and the connection (it closes the socket
    // if no thread can be started).
    static void Serve(const CAgentListener& listener, int fd);

    // IDapHost
    lua_State* Claim(long long number, std::string& problem) override;
    void Adopting(CDebugger& debugger) override;
    void Started() override;
    void Ended() override;
    void Release(CMessageCarrier& carrier) override;
    bool CodeLines(const std::string& path, std::vector<int>& lines) override;

private:
    CAgentConnection(const CAgentListener& listener, int fd) : m_listener(listener), m_nFd(fd) {}
    void Run();

    const CAgentListener& m_listener;
    int m_nFd;
    CAgentState* m_pState = nullptr;
};

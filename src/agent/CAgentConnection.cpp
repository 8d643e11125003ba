// A debugger's session with one of the host's states.
#include "agent/CAgentConnection.h"

#include <fcntl.h>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "agent/CAgent.h"
#include "agent/CAgentListener.h"
#include "agent/CAgentState.h"
#include "dap/CDapChannel.h"
#include "dap/CDapSession.h"

// Runs one debugger's session on a detached thread that deletes its connection at the end. Run
// passes this object to the session as its host; Claim binds it to one state, and Adopting,
// Started, Ended and Release forward to that state, doing nothing while none is claimed.
void CAgentConnection::Serve(const CAgentListener& listener, int fd)
{
    auto* connection = new CAgentConnection(listener, fd);
    try {
        std::thread([connection] {
            connection->Run();
            delete connection;
        }).detach();
    } catch (const std::system_error&) {
        close(fd);
        delete connection;
    }
}

void CAgentConnection::Run()
{
    CAgent::MarkAgentThread();
    // A second descriptor for the same socket, numbered 3 or higher so that it cannot take the
    // place of a standard stream.
    const int writeFd = fcntl(m_nFd, F_DUPFD_CLOEXEC, 3);
    if (writeFd < 0) {
        close(m_nFd);
        return;
    }
    {
        // The block destroys session and channel before Unclaim, which may free the state they
        // worked with.
        CDapChannel channel(m_nFd, writeFd, true);
        CDapSession session(channel, this);
        session.Run();
    }
    if (m_pState != nullptr)
        CAgent::Get().Unclaim(*m_pState);
    m_pState = nullptr;
}

lua_State* CAgentConnection::Claim(long long number, std::string& problem)
{
    // A failed claim leaves m_pState null, so a later call may still succeed.
    if (m_pState != nullptr) {
        problem = "this session has attached already";
        return nullptr;
    }
    m_pState = CAgent::Get().Claim(m_listener, number, problem);
    return m_pState != nullptr ? m_pState->GetState() : nullptr;
}

void CAgentConnection::Adopting(CDebugger& debugger)
{
    if (m_pState != nullptr)
        m_pState->Adopt(debugger);
}

void CAgentConnection::Started()
{
    if (m_pState != nullptr)
        m_pState->Started();
}

void CAgentConnection::Ended()
{
    if (m_pState != nullptr)
        m_pState->Told();
}

void CAgentConnection::Release(CMessageCarrier& carrier)
{
    if (m_pState != nullptr)
        m_pState->Release(carrier);
}

bool CAgentConnection::CodeLines(const std::string& path, std::vector<int>& lines)
{
    lua_State* L = CAgent::OpenOwnState();
    if (L == nullptr)
        return false;
    bool compiled = luaL_loadfile(L, path.c_str()) == 0;
    if (compiled) {
        // With a null array the call only gives the count, which sizes the vector for the second
        // call.
        const int count = lua_getlines(L, nullptr);
        lines.resize(static_cast<std::size_t>(count));
        if (count > 0)
            lua_getlines(L, lines.data());
    }
    CAgent::CloseOwnState(L);
    return compiled;
}

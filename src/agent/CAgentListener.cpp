// Accepting debuggers on one address.
#include "agent/CAgentListener.h"

#include <cerrno>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "agent/CAgent.h"
#include "agent/CAgentConnection.h"

// Turns an address text into a listening socket and passes each accepted debugger to
// CAgentConnection::Serve. A failed step leaves m_nFd negative and no thread running. The
// descriptor is set before the thread starts, because AcceptLoop reads it without a lock.
CAgentListener::CAgentListener(const std::string& text) : m_strText(text)
{
    AgentAddress::Parsed address;
    if (!AgentAddress::Parse(text, address, m_strProblem))
        return;
    m_nFd = AgentAddress::Listen(address, m_strProblem);
    if (m_nFd < 0)
        return;
    m_strBound = AgentAddress::Describe(m_nFd, address);
    try {
        std::thread([this] { AcceptLoop(); }).detach();
    } catch (const std::system_error& error) {
        m_strProblem = std::string("cannot start the agent's thread: ") + error.what();
        close(m_nFd);
        m_nFd = -1;
    }
}

void CAgentListener::AcceptLoop()
{
    CAgent::MarkAgentThread();
    for (;;) {
        const int fd = accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
                errno == ENOMEM) {
                // When descriptors or memory run out, accept4 could fail again at once, so a pause
                // of 100 ms keeps the loop from spinning.
                if (errno != EINTR && errno != ECONNABORTED)
                    usleep(100000);
                continue;
            }
            return;
        }
        CAgentConnection::Serve(*this, fd);
    }
}

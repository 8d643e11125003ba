// corvel-cli dap: the protocol streams taken over, then one session on them.
#include "dap/DapServer.h"

#include <cstdio>

#include "dap/AgentAddress.h"
#include "dap/CDapChannel.h"
#include "dap/CDapRelay.h"
#include "dap/CDapSession.h"

// Puts the process's standard streams to work for one client, either with a debug session run here
// or with a relay to an agent elsewhere. Both ways return 1 when the streams cannot be taken over,
// and otherwise the result of the session or relay.
int RunDapServer()
{
    std::unique_ptr<CDapChannel> channel = CDapChannel::TakeStandardStreams();
    if (!channel)
        return 1;
    CDapSession session(*channel);
    return session.Run();
}

int RunDapRelay(const std::string& address)
{
    std::string problem;
    // Connects before the streams are taken over, so a failure is still reported as plain text on
    // stderr.
    const int fd = AgentAddress::Connect(address, problem);
    if (fd < 0) {
        std::fprintf(stderr, "corvel-cli dap: cannot attach to %s: %s\n", address.c_str(), problem.c_str());
        return 1;
    }
    std::unique_ptr<CDapChannel> channel = CDapChannel::TakeStandardStreams();
    if (!channel)
        return 1;
    CDapRelay relay(*channel, fd, 1);
    return relay.Run();
}

// corvel-cli dap: the protocol streams taken over, then one session on them.
#include "dap/DapServer.h"

#include "dap/CDapChannel.h"
#include "dap/CDapSession.h"

int RunDapServer()
{
    std::unique_ptr<CDapChannel> channel = CDapChannel::TakeStandardStreams();
    if (!channel)
        return 1;
    CDapSession session(*channel);
    return session.Run();
}

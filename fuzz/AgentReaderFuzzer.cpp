// libFuzzer target: what a debugger may send an agent inside a host. The bytes arrive on the
// agent's socket as a client's stream; a DAP session attached to a host's state reads them to
// their end. It must answer or refuse each message and end, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

#include "dap/CDapChannel.h"
#include "dap/CDapSession.h"
#include "dap/IDapHost.h"
#include "debugger/CDebugger.h"
#include "platform/CMessageCarrier.h"

namespace {

// One state that is never run: an attach claims it, a configured session arms its hook.
class CFuzzHost : public IDapHost {
public:
    lua_State* Claim(long long number, std::string& problem) override
    {
        if (number != 0 && number != 1) {
            problem = "no such state";
            return nullptr;
        }
        static lua_State* s_L = lua_open();
        return s_L;
    }
    void Adopting(CDebugger&) override {}
    void Started() override {}
    void Ended() override {}
    void Release(CMessageCarrier&) override {}
    bool CodeLines(const std::string&, std::vector<int>& lines) override
    {
        lines = {1, 2, 3};
        return true;
    }
};

// The hook is never reached (the state runs no code); events would go nowhere.
void NoRoute(lua_State*, lua_Debug*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_hosted = (CDebugger::ServeHostsOnly(&NoRoute), true);
    (void)s_hosted;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    // The session's answers are read and dropped by nobody: a buffer large enough for them.
    const int buffer = 4 << 20;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(pair[1], data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    {
        CFuzzHost host;
        CDapChannel channel(pair[0], dup(pair[0]), true);
        CDapSession session(channel, &host);
        session.Run();
    }
    close(pair[1]);
    return 0;
}

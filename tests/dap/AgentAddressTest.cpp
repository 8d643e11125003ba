// The agent's address texts: what is a socket path, a TCP address, loopback, or no address.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dap/AgentAddress.h"

namespace {

// Checks address parsing with a table of texts, then takes one TCP address through Parse, Listen,
// Describe and Connect on a real socket. Each table row pairs a text with its expected result. A
// refused text is checked only for having a problem message, a socket path only for its path, and
// a TCP address for host, port and loopback.
struct AddressCase {
    const char* text;
    bool ok;
    bool unixSocket;
    const char* host;
    int port;
    bool loopback;
};

TEST(AgentAddressTest, ParsesSocketPathsAndHostPorts)
{
    const AddressCase cases[] = {
        {"/tmp/agent.sock", true, true, "", 0, false},
        {"./agent.sock", true, true, "", 0, false},
        {"127.0.0.1:57190", true, false, "127.0.0.1", 57190, true},
        {"127.9.9.9:0", true, false, "127.9.9.9", 0, true},
        {"localhost:80", true, false, "localhost", 80, true},
        {"[::1]:9000", true, false, "::1", 9000, true},
        {"0.0.0.0:9000", true, false, "0.0.0.0", 9000, false},
        {"192.168.1.2:9000", true, false, "192.168.1.2", 9000, false},
        {"", false, false, "", 0, false},
        {"agent", false, false, "", 0, false},
        {":9000", false, false, "", 0, false},
        {"host:", false, false, "", 0, false},
        {"host:65536", false, false, "", 0, false},
        {"host:12a", false, false, "", 0, false},
        {"host:99999999999999999999", false, false, "", 0, false},
    };
    for (const AddressCase& c : cases) {
        AgentAddress::Parsed parsed;
        std::string problem;
        ASSERT_EQ(AgentAddress::Parse(c.text, parsed, problem), c.ok) << c.text << ": " << problem;
        if (!c.ok) {
            EXPECT_FALSE(problem.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(parsed.unixSocket, c.unixSocket) << c.text;
        if (c.unixSocket) {
            EXPECT_EQ(parsed.path, c.text);
            continue;
        }
        EXPECT_EQ(parsed.host, c.host) << c.text;
        EXPECT_EQ(parsed.port, c.port) << c.text;
        EXPECT_EQ(AgentAddress::IsLoopback(parsed.host), c.loopback) << c.text;
    }
}

TEST(AgentAddressTest, ListensOnAnEphemeralPortAndConnects)
{
    AgentAddress::Parsed parsed;
    std::string problem;
    ASSERT_TRUE(AgentAddress::Parse("127.0.0.1:0", parsed, problem));
    const int listening = AgentAddress::Listen(parsed, problem);
    ASSERT_GE(listening, 0) << problem;
    // Port 0 asks the system for a free port, so the bound address has to come from the listening
    // socket; the parsed text could not be connected to.
    const std::string bound = AgentAddress::Describe(listening, parsed);
    EXPECT_NE(bound, "127.0.0.1:0");
    // No accept is needed: the system completes the connection in the listening socket's queue.
    const int connected = AgentAddress::Connect(bound, problem);
    EXPECT_GE(connected, 0) << problem;
    if (connected >= 0)
        close(connected);
    close(listening);
    EXPECT_LT(AgentAddress::Connect("/nonexistent/agent.sock", problem), 0);
    EXPECT_NE(problem.find("/nonexistent/agent.sock"), std::string::npos) << problem;
}

} // namespace

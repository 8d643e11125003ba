// A host that opens and closes many Lua states, with and without a debugger attached, leaves
// no record of them behind in the agent (and keeps serving past the number it can hold at once).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <corvel/agent.h>

#include "agent/CAgentState.h"
#include "dap/AgentAddress.h"

namespace {

class CAgentStateRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvel-agent-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_strDir = pattern;
        m_strAddress = m_strDir + "/agent.sock";
    }
    void TearDown() override
    {
        unlink(m_strAddress.c_str());
        rmdir(m_strDir.c_str());
    }

    static lua_State* OpenServed(const std::string& address)
    {
        lua_State* L = lua_open();
        EXPECT_EQ(corvel_agent_start(L, address.c_str(), 0), 0) << corvel_agent_error();
        return L;
    }
    static void Close(lua_State* L)
    {
        corvel_agent_stop(L);
        lua_close(L);
    }
    static void Send(int fd, const std::string& body)
    {
        const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    // Reads until `text` has come (false at the end of the connection).
    static bool ReadUntil(int fd, const std::string& text, std::string& seen)
    {
        char buffer[4096];
        while (seen.find(text) == std::string::npos) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            seen.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
    static bool LiveBecomes(int count)
    {
        for (int i = 0; i < 500 && CAgentState::CountLive() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CAgentState::CountLive() == count;
    }

    std::string m_strDir;
    std::string m_strAddress;
};

TEST_F(CAgentStateRecordsTest, StatesClosedWithNoDebuggerLeaveNoRecord)
{
    const int before = CAgentState::CountLive();
    // More than the agent holds at once.
    for (int i = 0; i < 300; ++i) {
        lua_State* L = OpenServed(m_strAddress);
        ASSERT_EQ(luaL_loadbuffer(L, "local x = 1", 11, "=test") || lua_pcall(L, 0, 0, 0), 0);
        Close(L);
    }
    EXPECT_EQ(CAgentState::CountLive(), before);
    // Several open at once, closed in another order.
    lua_State* states[3] = {OpenServed(m_strAddress), OpenServed(m_strAddress), OpenServed(m_strAddress)};
    EXPECT_EQ(CAgentState::CountLive(), before + 3);
    Close(states[1]);
    Close(states[0]);
    Close(states[2]);
    EXPECT_EQ(CAgentState::CountLive(), before);
}

TEST_F(CAgentStateRecordsTest, StatesClosedWhileAttachedLeaveNoRecordOnceTheSessionEnds)
{
    const int before = CAgentState::CountLive();
    for (int i = 0; i < 10; ++i) {
        lua_State* L = OpenServed(m_strAddress);
        std::string problem;
        const int fd = AgentAddress::Connect(m_strAddress, problem);
        ASSERT_GE(fd, 0) << problem;
        // A session that never answers fails the test rather than hanging it.
        const timeval patience{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        Send(fd, R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"lua50"}})");
        Send(fd, R"({"seq":2,"type":"request","command":"attach","arguments":{}})");
        Send(fd, R"({"seq":3,"type":"request","command":"configurationDone","arguments":{}})");
        std::string seen;
        ASSERT_TRUE(ReadUntil(fd, R"("command":"configurationDone")", seen)) << seen;
        // The hook takes the run at the host's next instruction.
        const char* chunk = "local n = 0 for i = 1, 1000 do n = n + i end";
        ASSERT_EQ(luaL_loadbuffer(L, chunk, std::strlen(chunk), "=test") || lua_pcall(L, 0, 0, 0), 0);
        EXPECT_EQ(CAgentState::CountLive(), before + 1);
        Close(L);
        ASSERT_TRUE(ReadUntil(fd, R"("event":"terminated")", seen)) << seen;
        Send(fd, R"({"seq":4,"type":"request","command":"disconnect","arguments":{}})");
        EXPECT_FALSE(ReadUntil(fd, "no such text", seen));   // to the end of the connection
        close(fd);
        EXPECT_TRUE(LiveBecomes(before)) << CAgentState::CountLive() << " records after session " << i;
    }
}

} // namespace

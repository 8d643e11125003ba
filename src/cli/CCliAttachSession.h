// corvel-cli debug --attach ADDRESS: the command-line debug session against a running host,
// as a Debug Adapter Protocol client of its agent. The commands and the stop blocks are those
// of corvel-cli debug; a stop, its end of commands or `stop` detaches and leaves the host running.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

class CCliCommandReader;
class CDapChannel;

class CCliAttachSession {
public:
    using Json = nlohmann::json;

    CCliAttachSession();
    ~CCliAttachSession();
    CCliAttachSession(const CCliAttachSession&) = delete;
    CCliAttachSession& operator=(const CCliAttachSession&) = delete;

    // Connects and attaches (`state` 0: the first free one); false with the reason printed.
    bool Attach(const std::string& address, long long state);
    // Runs the commands read from `commandFd`; the exit status.
    int Debug(int commandFd);

private:
    // The agent's messages: events handled as they come, the response to `seq` returned.
    bool Pump(int waitMilliseconds);
    Json Request(const std::string& command, Json arguments);
    void HandleEvent(const Json& event);
    bool Execute(const std::string& line);
    void Configure();
    void SetBreakpoints(const std::string& file);
    void PrintStop();
    void PrintFrame(size_t row);
    void PrintWatch(size_t index, long long frameId);
    std::string Evaluate(const std::string& expression, const char* context, long long frameId);

    std::unique_ptr<CDapChannel> m_pChannel;
    long long m_nSeq = 0;
    std::map<long long, Json> m_responses;
    bool m_bConfigured = false;
    bool m_bPaused = false;
    bool m_bEnded = false;
    bool m_bBroken = false;
    std::map<std::string, std::set<int>> m_breakpoints;
    std::vector<std::string> m_watches;
    Json m_frames = Json::array();
    size_t m_nFrame = 0;
};

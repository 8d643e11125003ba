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

#include "dap/CDapClient.h"

class CCliCommandReader;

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
    // The agent's events, handled in order; the end of its connection noted.
    void Pump(int waitMilliseconds);
    void HandleEvent(const Json& event);
    bool Execute(const std::string& line);
    void Configure();
    void SetBreakpoints(const std::string& file);
    void PrintStop(const std::string& detail);
    void PrintRow(size_t row);
    void PrintFrame(size_t row);
    void PrintWatch(size_t index, long long frameId);
    std::string Evaluate(const std::string& expression, const char* context, long long frameId);

    CDapClient m_client;
    bool m_bConfigured = false;
    bool m_bPaused = false;
    bool m_bEnded = false;
    std::map<std::string, std::set<int>> m_breakpoints;
    std::vector<std::string> m_watches;
    std::vector<CDapClient::Frame> m_frames;
    size_t m_nFrame = 0;
};

// One address the agent listens on: a thread accepts debuggers there, each served by a
// connection of its own. Never destroyed.
#pragma once

#include <string>

#include "dap/AgentAddress.h"

class CAgentListener {
public:
    // `text` as the host gave it; check IsListening (and GetProblem) afterwards.
    explicit CAgentListener(const std::string& text);
    CAgentListener(const CAgentListener&) = delete;
    CAgentListener& operator=(const CAgentListener&) = delete;

    bool IsListening() const { return m_nFd >= 0; }
    const std::string& GetProblem() const { return m_strProblem; }
    // The address as given, and as bound (the real port for port 0).
    const std::string& GetText() const { return m_strText; }
    const std::string& GetBound() const { return m_strBound; }

private:
    void AcceptLoop();

    std::string m_strText;
    std::string m_strBound;
    std::string m_strProblem;
    int m_nFd = -1;
};

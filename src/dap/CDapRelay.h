// corvel-cli dap attached to an agent: the client's messages go to the agent's socket and the
// agent's come back, renumbered in this server's sequence (the client has seen its first
// answers already).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dap/CDapFrameReader.h"

class CDapChannel;

class CDapRelay {
public:
    // `fd` is the agent's connected socket, owned from now on; `nextSeq` the seq of this
    // server's next message to the client.
    CDapRelay(CDapChannel& client, int fd, int nextSeq);
    ~CDapRelay();
    CDapRelay(const CDapRelay&) = delete;
    CDapRelay& operator=(const CDapRelay&) = delete;

    // Sends a client's message the client sent before the relay began; with `answered`, the
    // agent's response to it is not passed on (the client has had one).
    void Forward(const std::string& body, bool answered);
    // Relays until either side ends; the process's exit status.
    int Run();

private:
    bool WriteAgent(const std::string& body);
    bool ReadAgent();
    void ToClient(const std::string& body);
    int AnswerAlone();
    void Answer(const nlohmann::json& request, bool success);

    CDapChannel& m_client;
    int m_nFd;
    int m_nSeq;
    CDapFrameReader m_reader;
    std::string m_strSwallow;   // the command whose next response is swallowed
    bool m_bFailed = false;
    bool m_bTerminated = false;
    // The client's requests the agent has not answered yet (oldest first), for its end.
    static constexpr std::size_t kMaxPending = 1024;
    std::vector<nlohmann::json> m_pending;   // the agent's terminated event has been passed on
};

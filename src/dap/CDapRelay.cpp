// The relay between a DAP client and an agent.
#include "dap/CDapRelay.h"

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dap/CDapChannel.h"

// Passes whole messages between the client and the agent's socket on one thread, with Run taking
// turns at both sides. WriteAgent notes requests in m_pending as they go out, and ToClient strikes
// them off when it passes their responses on. If the agent goes away, AnswerAlone uses that list
// to finish the conversation in its place. Whatever reaches the client is numbered from m_nSeq, so
// it sees one unbroken sequence. Forward is meant for use before Run, which reports a write that
// failed there.
CDapRelay::CDapRelay(CDapChannel& client, int fd, int nextSeq) : m_client(client), m_nFd(fd), m_nSeq(nextSeq) {}

CDapRelay::~CDapRelay()
{
    if (m_nFd >= 0)
        close(m_nFd);
}

void CDapRelay::Forward(const std::string& body, bool answered)
{
    if (body.empty())
        return;
    if (answered) {
        const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
        // One command is remembered at a time, and it is set before the write so that it is in
        // place when the response is read.
        if (message.is_object() && message.contains("command") && message["command"].is_string())
            m_strSwallow = message["command"].get<std::string>();
    }
    if (!WriteAgent(body))
        m_bFailed = true;
}

void CDapRelay::Answer(const nlohmann::json& request, bool success)
{
    // Missing fields fall back to 0 and an empty command, so an incomplete request still gets a
    // response.
    nlohmann::json response = {{"type", "response"}, {"seq", m_nSeq++}, {"success", success},
                                {"request_seq", request.value("seq", 0)}, {"command", request.value("command", "")}};
    if (!success)
        response["message"] = "the debug session has ended";
    // By default dump throws on invalid UTF-8; here such bytes are replaced.
    m_client.Write(response.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The agent has gone (the host ended or closed the connection): the client still hears the
// session's end and has its last requests answered, as from any adapter.
int CDapRelay::AnswerAlone()
{
    std::string body;
    // Skipped when the agent's own terminated event has already gone through, so the client does
    // not hear it twice.
    if (!m_bTerminated) {
        const nlohmann::json event = {{"type", "event"}, {"seq", m_nSeq++}, {"event", "terminated"}};
        m_client.Write(event.dump());
    }
    // What the agent took and never answered (a host that ended right after a detach).
    for (const nlohmann::json& request : m_pending) {
        // Disconnect is the one request that can still succeed without an agent, and it ends the
        // relay; others are answered as failed.
        const bool disconnect = request.value("command", "") == "disconnect";
        Answer(request, disconnect);
        if (disconnect)
            return 0;
    }
    m_pending.clear();
    for (;;) {
        std::string problem;
        const CDapChannel::Input input = body.empty() ? m_client.Take(body, problem) : CDapChannel::Input::Message;
        if (input == CDapChannel::Input::End || input == CDapChannel::Input::Broken)
            return 0;
        if (input == CDapChannel::Input::None) {
            m_client.Wait(50);
            continue;
        }
        const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
        body.clear();
        // Events, responses and malformed text need no answer.
        if (!request.is_object() || request.value("type", "") != "request")
            continue;
        const bool disconnect = request.value("command", "") == "disconnect";
        Answer(request, disconnect);
        if (disconnect)
            return 0;
    }
}

bool CDapRelay::WriteAgent(const std::string& body)
{
    const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
    // Noted before the write, so a request whose write fails is still answered by AnswerAlone.
    // Once 1024 are noted, further requests are sent but not recorded.
    if (request.is_object() && request.value("type", "") == "request" && m_pending.size() < kMaxPending)
        m_pending.push_back(request);
    // The body goes out unchanged, so the agent sees the client's own seq and its request_seq
    // needs no translation on the way back.
    return CDapChannel::WriteFrame(m_nFd, body);
}

void CDapRelay::ToClient(const std::string& body)
{
    nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (!message.is_object())
        return;
    // The match is by command name, and only the first such response is held back.
    if (!m_strSwallow.empty() && message.value("type", "") == "response" && message.contains("command") &&
        message["command"] == m_strSwallow) {
        m_strSwallow.clear();
        return;
    }
    if (message.value("type", "") == "event" && message.value("event", "") == "terminated")
        m_bTerminated = true;
    if (message.value("type", "") == "response") {
        const nlohmann::json seq = message.value("request_seq", nlohmann::json());
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if ((*it)["seq"] == seq) {
                m_pending.erase(it);
                break;
            }
    }
    // Only seq is replaced. If the next number is 3, the agent's next two messages passed on
    // become 3 and 4, whatever numbers it gave them; a swallowed response uses none.
    message["seq"] = m_nSeq++;
    m_client.Write(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// False once the agent's side has ended.
bool CDapRelay::ReadAgent()
{
    char buffer[65536];
    ssize_t n = read(m_nFd, buffer, sizeof buffer);
    // An interrupted read is not the end; Run polls again.
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    m_reader.Feed(buffer, static_cast<std::size_t>(n));
    std::string body, problem;
    CDapFrameReader::Result result;
    // One read can bring several messages, and those ahead of a framing error still reach the
    // client.
    while ((result = m_reader.Next(body, problem)) == CDapFrameReader::Result::Body)
        ToClient(body);
    if (result == CDapFrameReader::Result::Broken) {
        std::fprintf(stderr, "corvel-cli dap: the agent's messages are broken: %s\n", problem.c_str());
        return false;
    }
    return true;
}

int CDapRelay::Run()
{
    if (m_bFailed) {
        std::fprintf(stderr, "corvel-cli dap: the agent closed the connection\n");
        return 1;
    }
    for (;;) {
        std::string body, problem;
        CDapChannel::Input input;
        while ((input = m_client.Take(body, problem)) == CDapChannel::Input::Message)
            if (!WriteAgent(body))
                return AnswerAlone();   // the body is among the pending
        // The client's queue is emptied before its end is acted on, so its last messages have gone
        // to the agent by then.
        if (input == CDapChannel::Input::End || input == CDapChannel::Input::Broken) {
            // The agent sees the end as a vanished debugger and detaches.
            shutdown(m_nFd, SHUT_WR);
            return input == CDapChannel::Input::Broken ? 1 : 0;
        }
        pollfd agent{m_nFd, POLLIN, 0};
        const int ready = poll(&agent, 1, 1);
        // Poll also reports a hang-up or an error as ready; read then returns 0 or fails, which
        // leads to AnswerAlone.
        if (ready > 0 && !ReadAgent())
            return AnswerAlone();
        // Sleeps on the client only when the agent was quiet, so a run of agent output is not
        // slowed down. An interrupted poll simply starts the next turn.
        if (ready == 0)
            m_client.Wait(2);
    }
}

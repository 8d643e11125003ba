// The DAP client side of an attach: the connection, requests and their answers, the event
// queue, and the requests every front end asks of a paused host.
#include "dap/CDapClient.h"

#include <fcntl.h>
#include <unistd.h>

#include "dap/AgentAddress.h"
#include "dap/CDapChannel.h"
#include "dap/DapJson.h"

using namespace DapJson;

// Runs the protocol as blocking calls over one channel: Request numbers a message, writes it, then
// alternates Drain and Wait until the response with that number turns up. Drain sorts what
// arrives, responses into a map by request number and events into a queue that Pump empties.
// Attach must come first, since it makes the channel; without one, Request returns null at once.
// Once m_bClosed is set, by the end of input, broken input or a failed write, no further request
// is sent.
CDapClient::CDapClient() = default;

CDapClient::~CDapClient() = default;

bool CDapClient::Attach(const std::string& address, long long state, const std::string& clientId, std::string& problem)
{
    const std::string prefix = "cannot attach to " + address + ": ";
    std::string why;
    const int fd = AgentAddress::Connect(address, why);
    if (fd < 0) {
        // The reason may name the address again ("PATH: Connection refused").
        const std::string named = address + ": ";
        // A repeated address is cut off: for "/run/a", the reason "/run/a: Connection refused"
        // gives "cannot attach to /run/a: Connection refused".
        problem = prefix + (why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why);
        return false;
    }
    // The channel gets separate descriptors for reading and writing, both on the same socket. The
    // duplicate is numbered 3 or higher, clear of the standard streams, and closes on exec.
    const int writeFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (writeFd < 0) {
        // No channel owns the socket yet, so it has to be closed here.
        close(fd);
        problem = "cannot attach to " + address;
        return false;
    }
    m_pChannel = std::make_unique<CDapChannel>(fd, writeFd, true);
    // The channel must exist by now, because both handshake requests go through Request. "attach"
    // is sent only after "initialize" has succeeded.
    Json initialized = Request("initialize", {{"adapterID", "lua50"}, {"clientID", clientId}});
    if (!Succeeded(initialized)) {
        problem = prefix + (initialized.is_null() ? "no answer" : Text(initialized, "message"));
        return false;
    }
    Json arguments = Json::object();
    // State 0 is not sent as a number; the argument is left out instead.
    if (state != 0)
        arguments["state"] = state;
    Json attached = Request("attach", arguments);
    if (!Succeeded(attached)) {
        problem = prefix + (attached.is_null() ? "no answer" : Text(attached, "message"));
        return false;
    }
    return true;
}

void CDapClient::SetArrival(std::function<void()> arrival)
{
    // Before Attach has made the channel there is nowhere to keep the callback and it is dropped,
    // so call this afterwards.
    if (m_pChannel != nullptr)
        m_pChannel->SetArrival(std::move(arrival));
}

// ---- messages ---------------------------------------------------------------------------------

void CDapClient::Drain()
{
    if (m_pChannel == nullptr || m_bClosed)
        return;
    std::string body, problem;
    for (;;) {
        const CDapChannel::Input input = m_pChannel->Take(body, problem);
        if (input == CDapChannel::Input::None)
            return;
        // Messages taken earlier in this loop stay queued, so Pump still delivers events that came
        // just before the end.
        if (input != CDapChannel::Input::Message) {
            m_bClosed = true;
            if (input == CDapChannel::Input::Broken)
                m_strBroken = problem;
            return;
        }
        // With exceptions off, malformed JSON becomes a discarded value, which is not an object
        // and is skipped without closing the connection.
        Json message = Json::parse(body, nullptr, false);
        if (!message.is_object())
            continue;
        const std::string type = Text(message, "type");
        if (type == "response") {
            // The key first: the assignment's right side is evaluated (and moved) before its left.
            const long long seq = Number(message, "request_seq");
            // An answer that comes after its request timed out is stored under its own number, so
            // it cannot pass for the answer to a later request.
            m_responses[seq] = std::move(message);
        } else if (type == "event") {
            m_events.push_back(std::move(message));
        }
    }
}

bool CDapClient::Pump(int waitMilliseconds, const EventHandler& handler)
{
    Drain();
    // Waits only when no event is queued and input is still open; events left over from an earlier
    // Request are delivered without delay.
    if (m_events.empty() && !m_bClosed && waitMilliseconds > 0 && m_pChannel != nullptr) {
        m_pChannel->Wait(waitMilliseconds);
        Drain();
    }
    bool any = false;
    while (!m_events.empty()) {
        // The event leaves the queue before its handler runs. The handler may therefore call
        // Request, whose Drain appends to the same queue; this loop then delivers those events
        // after the handler returns.
        const Json event = std::move(m_events.front());
        m_events.pop_front();
        any = true;
        if (handler)
            handler(event);
    }
    return any;
}

CDapClient::Json CDapClient::Request(const std::string& command, Json arguments)
{
    if (m_pChannel == nullptr || m_bClosed)
        return Json();
    // Numbers start at 1, so Attach sends "initialize" as 1 and "attach" as 2.
    const long long seq = ++m_nSeq;
    const Json request = {{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", std::move(arguments)}};
    if (!m_pChannel->Write(request.dump())) {
        m_bClosed = true;
        return Json();
    }
    // The steady clock keeps the timeout right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nTimeoutMilliseconds);
    for (;;) {
        Drain();
        // The map is searched before m_bClosed is tested, so a response that arrived together with
        // the end of input is still returned.
        auto found = m_responses.find(seq);
        if (found != m_responses.end()) {
            Json response = std::move(found->second);
            m_responses.erase(found);
            return response;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A timeout returns null but leaves m_bClosed unset, so later requests are still sent.
        if (m_bClosed || left.count() <= 0)
            return Json();
        // Sleeps in slices of at most 50 ms: with 30000 ms left it waits 50, with 20 left it waits
        // 20.
        m_pChannel->Wait(static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

// ---- what a paused host shows --------------------------------------------------------------------

std::vector<CDapClient::Frame> CDapClient::StackTrace()
{
    std::vector<Frame> frames;
    Json trace = Request("stackTrace", {{"threadId", 1}});
    for (const Json& frame : Array(Body(trace, "stackFrames")))
        frames.push_back({Number(frame, "id"), Text(frame, "name"), Text(Get(frame, "source"), "path"),
                          static_cast<int>(Number(frame, "line"))});
    return frames;
}

bool CDapClient::Scopes(long long frameId, int& locals, int& upvalues)
{
    locals = upvalues = 0;
    Json answer = Request("scopes", {{"frameId", frameId}});
    if (!Succeeded(answer))
        return false;
    const Json& list = Array(Body(answer, "scopes"));
    // Scopes are told apart by position, not by name: the first is the locals, the second the
    // upvalues. A missing one keeps the 0 set above.
    if (!list.empty())
        locals = static_cast<int>(Number(list[0], "variablesReference"));
    if (list.size() > 1)
        upvalues = static_cast<int>(Number(list[1], "variablesReference"));
    return true;
}

// A row without a type (a function's place, the row of fields left out) holds no value to set.
bool CDapClient::Variables(long long reference, std::vector<DebugVariable>& children)
{
    // Cleared before asking, so a refused request leaves an empty list and not the previous one.
    children.clear();
    Json answer = Request("variables", {{"variablesReference", reference}});
    if (!Succeeded(answer))
        return false;
    for (const Json& variable : Array(Body(answer, "variables"))) {
        DebugVariable child{Text(variable, "name"), Text(variable, "type"), Text(variable, "value"),
                            static_cast<int>(Number(variable, "variablesReference")), false};
        child.editable = !child.type.empty();
        children.push_back(std::move(child));
    }
    return true;
}

bool CDapClient::Evaluate(const std::string& expression, const char* context, long long frameId, std::string& result,
                          int& reference)
{
    // Stays 0 on failure, so a caller never keeps the reference of an earlier evaluation.
    reference = 0;
    Json answer = Request("evaluate", {{"expression", expression}, {"context", context}, {"frameId", frameId}});
    if (!Succeeded(answer)) {
        result = Text(answer, "message");
        return false;
    }
    result = Text(Get(answer, "body"), "result");
    reference = static_cast<int>(Number(Get(answer, "body"), "variablesReference"));
    return true;
}

bool CDapClient::SetVariable(long long reference, const std::string& name, const std::string& expression,
                             std::string& error)
{
    Json answer = Request("setVariable", {{"variablesReference", reference}, {"name", name}, {"value", expression}});
    if (Succeeded(answer))
        return true;
    // A null answer carries no message of its own, so the reason is supplied here. On success
    // `error` is left as it was.
    error = answer.is_null() ? "no answer" : Text(answer, "message");
    return false;
}

std::vector<int> CDapClient::SetBreakpoints(const std::string& path, const Json& breakpoints)
{
    Json answer = Request("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", breakpoints}});
    std::vector<int> kept;
    // The lines come from the agent's answer, not from the request, and only entries whose
    // "verified" is true count.
    for (const Json& breakpoint : Array(Body(answer, "breakpoints")))
        if (Get(breakpoint, "verified") == true)
            kept.push_back(static_cast<int>(Number(breakpoint, "line")));
    return kept;
}

void CDapClient::Disconnect()
{
    // Waits for the answer like any request, up to the request timeout, and ignores what it says.
    if (!m_bClosed)
        Request("disconnect", Json::object());
}

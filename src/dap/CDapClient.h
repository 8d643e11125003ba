// A Debug Adapter Protocol client of an agent (corvel-cli debug --attach, the IDE's attached
// session): connects to its address, initializes and attaches, sends requests and waits for
// their answers, and hands the agent's events over in the order they came. Events that arrive
// while a request waits are kept for the next Pump, so an event's handler never runs inside
// another's. The views of a stop (stack, scopes, variables, evaluation) and the breakpoints of
// a file are asked here for every front end.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "debugger/DebugVariable.h"

class CDapChannel;

class CDapClient {
public:
    using Json = nlohmann::json;
    using EventHandler = std::function<void(const Json& event)>;

    struct Frame {
        long long id = 0;
        std::string name;   // the row's text, as the agent's call stack shows it
        std::string path;   // the level's source, as the agent names it (absolute)
        int line = 0;
    };

    CDapClient();
    ~CDapClient();
    CDapClient(const CDapClient&) = delete;
    CDapClient& operator=(const CDapClient&) = delete;

    // Connects to `address` and attaches to the host's state `state` (0: the first free one).
    // False with the reason, as "cannot attach to ADDRESS: WHY".
    bool Attach(const std::string& address, long long state, const std::string& clientId, std::string& problem);
    // Called on the channel's reading thread whenever input or the end arrives (a window posts
    // itself a serve); never after the client is gone.
    void SetArrival(std::function<void()> arrival);
    // How long a request waits for its answer before the connection counts as lost.
    void SetRequestTimeout(int milliseconds) { m_nTimeoutMilliseconds = milliseconds; }

    // Takes what has arrived: responses are kept for their requests, events are handed to
    // `handler` in order. With nothing to hand over, waits up to `waitMilliseconds` first.
    // True when an event was handled.
    bool Pump(int waitMilliseconds, const EventHandler& handler);
    // Sends a request and waits for its response; null when none came (the connection ended,
    // broke, or the agent did not answer in time).
    Json Request(const std::string& command, Json arguments);
    // The agent's input has ended (it closed the connection, or its messages broke).
    bool IsClosed() const { return m_bClosed; }
    // Why its messages broke; empty for a plain end.
    const std::string& GetBrokenReason() const { return m_strBroken; }

    // The paused program's call stack, top first.
    std::vector<Frame> StackTrace();
    // The references of a frame's locals and of its function's upvalues (0 when absent).
    bool Scopes(long long frameId, int& locals, int& upvalues);
    // The children of a reference; false when the agent refused.
    bool Variables(long long reference, std::vector<DebugVariable>& children);
    // An expression's value in a frame ("watch", "hover" or "repl"); false with the agent's
    // message in `result` when it refused.
    bool Evaluate(const std::string& expression, const char* context, long long frameId, std::string& result,
                  int& reference);
    // Gives the child `name` of `reference` the value of `expression`; false with the reason.
    bool SetVariable(long long reference, const std::string& name, const std::string& expression, std::string& error);
    // Replaces the breakpoints of one file (DAP source breakpoints); the lines the agent took.
    std::vector<int> SetBreakpoints(const std::string& path, const Json& breakpoints);
    // Says goodbye: the host runs on with no breakpoint.
    void Disconnect();

private:
    // Moves every arrived message into the responses or the event queue.
    void Drain();

    std::unique_ptr<CDapChannel> m_pChannel;
    long long m_nSeq = 0;
    std::map<long long, Json> m_responses;
    std::deque<Json> m_events;
    bool m_bClosed = false;
    std::string m_strBroken;
    int m_nTimeoutMilliseconds = 30000;
};

// corvel-cli debug --attach: the agent's DAP session driven by corvel-cli debug's commands.
#include "cli/CCliAttachSession.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "cli/CCliCommandReader.h"
#include "cli/CCliDebugView.h"
#include "cli/CliSessionWords.h"
#include "dap/AgentAddress.h"
#include "dap/CDapChannel.h"
#include "platform/Path.h"

namespace {

constexpr int kRequestWaitMilliseconds = 30000;

using namespace CliSessionWords;
// Commands that act on a paused program wait for the next stop or the end of the session.
bool NeedsPause(const std::string& command)
{
    return command == "go" || command == "step" || command == "next" || command == "out" || command == "frame" ||
           command == "print";
}

// A member of a message that may lack it (null when it does).
const nlohmann::json& Get(const nlohmann::json& object, const char* key)
{
    static const nlohmann::json kNone;
    if (!object.is_object())
        return kNone;
    auto it = object.find(key);
    return it == object.end() ? kNone : *it;
}

const nlohmann::json& Body(const nlohmann::json& message, const char* key)
{
    return Get(Get(message, "body"), key);
}

bool Succeeded(const nlohmann::json& response)
{
    const nlohmann::json& success = Get(response, "success");
    return success.is_boolean() && success.get<bool>();
}

std::string Text(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = Get(object, key);
    if (value.is_null())
        return std::string();
    return value.is_string() ? value.get<std::string>() : value.dump();
}

long long Number(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = Get(object, key);
    return value.is_number_integer() ? value.get<long long>() : 0;
}

const nlohmann::json& Array(const nlohmann::json& value)
{
    static const nlohmann::json kEmpty = nlohmann::json::array();
    return value.is_array() ? value : kEmpty;
}

} // namespace

CCliAttachSession::CCliAttachSession() = default;

CCliAttachSession::~CCliAttachSession() = default;

bool CCliAttachSession::Attach(const std::string& address, long long state)
{
    std::string problem;
    const int fd = AgentAddress::Connect(address, problem);
    if (fd < 0) {
        Complain("cannot attach to " + address + ": " + problem);
        return false;
    }
    const int writeFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (writeFd < 0) {
        close(fd);
        Complain("cannot attach to " + address);
        return false;
    }
    m_pChannel = std::make_unique<CDapChannel>(fd, writeFd, true);
    Json initialized = Request("initialize", {{"adapterID", "lua50"}, {"clientID", "corvel-cli"}});
    if (!Succeeded(initialized)) {
        Complain("cannot attach to " + address + ": " + (initialized.is_null() ? "no answer" : Text(initialized, "message")));
        return false;
    }
    Json arguments = Json::object();
    if (state != 0)
        arguments["state"] = state;
    Json attached = Request("attach", arguments);
    if (!Succeeded(attached)) {
        Complain("cannot attach to " + address + ": " + (attached.is_null() ? "no answer" : Text(attached, "message")));
        return false;
    }
    return true;
}

// ---- the agent's messages ---------------------------------------------------------------------

bool CCliAttachSession::Pump(int waitMilliseconds)
{
    std::string body, problem;
    bool any = false;
    for (;;) {
        const CDapChannel::Input input = m_pChannel->Take(body, problem);
        if (input == CDapChannel::Input::None)
            break;
        if (input != CDapChannel::Input::Message) {
            if (!m_bEnded && !m_bBroken && input == CDapChannel::Input::Broken)
                Complain("the agent's messages are broken: " + problem);
            m_bBroken = true;
            m_bEnded = true;
            return any;
        }
        any = true;
        Json message = Json::parse(body, nullptr, false);
        if (!message.is_object())
            continue;
        const std::string type = Text(message, "type");
        if (type == "response") {
            const long long seq = Number(message, "request_seq");
            m_responses[seq] = std::move(message);
        }
        if (type == "event")
            HandleEvent(message);
    }
    if (!any && waitMilliseconds > 0)
        m_pChannel->Wait(waitMilliseconds);
    return any;
}

CCliAttachSession::Json CCliAttachSession::Request(const std::string& command, Json arguments)
{
    const long long seq = ++m_nSeq;
    const Json request = {{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", std::move(arguments)}};
    if (m_bBroken || !m_pChannel->Write(request.dump())) {
        m_bBroken = true;
        return Json();
    }
    for (int waited = 0; waited < kRequestWaitMilliseconds && !m_bBroken; waited += 5) {
        auto found = m_responses.find(seq);
        if (found != m_responses.end()) {
            Json response = std::move(found->second);
            m_responses.erase(found);
            return response;
        }
        Pump(5);
    }
    return Json();
}

void CCliAttachSession::HandleEvent(const Json& event)
{
    const std::string name = Text(event, "event");
    const Json& body = Get(event, "body");
    if (name == "stopped") {
        m_bPaused = true;
        m_nFrame = 0;
        PrintStop();
    } else if (name == "continued") {
        m_bPaused = false;
    } else if (name == "output") {
        const std::string text = Text(body, "output");
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else if (name == "terminated" && !m_bEnded) {
        m_bEnded = true;
        m_bPaused = false;
        CCliDebugView::PrintLine("exited");
    }
}

// ---- the stop block ---------------------------------------------------------------------------

void CCliAttachSession::PrintStop()
{
    Json trace = Request("stackTrace", {{"threadId", 1}});
    m_frames = Array(Body(trace, "stackFrames"));
    if (m_frames.empty())
        return;
    const Json& top = m_frames[0];
    CCliDebugView::PrintLine("stopped " + Text(Get(top, "source"), "path") + ":" + Text(top, "line"));
    for (size_t row = 0; row < m_frames.size(); ++row) {
        const Json& frame = m_frames[row];
        CCliDebugView::PrintLine("#" + std::to_string(row) + " " + Text(frame, "name") + " | " +
                  Text(Get(frame, "source"), "path") + ":" + Text(frame, "line"));
    }
    PrintFrame(0);
    CCliDebugView::PrintLine("paused");
}

// The locals and the watches of one row.
void CCliAttachSession::PrintFrame(size_t row)
{
    const long long frameId = Number(m_frames[row], "id");
    Json scopes = Request("scopes", {{"frameId", frameId}});
    const Json& list = Array(Body(scopes, "scopes"));
    if (!list.empty()) {
        Json variables = Request("variables", {{"variablesReference", Number(list[0], "variablesReference")}});
        for (const Json& local : Array(Body(variables, "variables")))
            CCliDebugView::PrintLine("local " + Text(local, "name") + " | " + Text(local, "type") + " | " + Text(local, "value"));
    }
    for (size_t i = 0; i < m_watches.size(); ++i)
        PrintWatch(i, frameId);
}

void CCliAttachSession::PrintWatch(size_t index, long long frameId)
{
    CCliDebugView::PrintLine("watch " + std::to_string(index + 1) + " " + m_watches[index] + " = " +
              Evaluate(m_watches[index], "watch", frameId));
}

std::string CCliAttachSession::Evaluate(const std::string& expression, const char* context, long long frameId)
{
    Json answer = Request("evaluate", {{"expression", expression}, {"context", context}, {"frameId", frameId}});
    if (!Succeeded(answer))
        return std::string();
    return Text(Get(answer, "body"), "result");
}

// ---- the commands -----------------------------------------------------------------------------

void CCliAttachSession::SetBreakpoints(const std::string& file)
{
    Json lines = Json::array();
    for (int line : m_breakpoints[file])
        lines.push_back({{"line", line}});
    Json answer = Request("setBreakpoints", {{"source", {{"path", file}}}, {"breakpoints", lines}});
    std::set<int> kept;
    for (const Json& breakpoint : Array(Body(answer, "breakpoints")))
        if (Get(breakpoint, "verified") == true)
            kept.insert(static_cast<int>(Number(breakpoint, "line")));
    if (kept.size() < m_breakpoints[file].size())
        Complain("no line with code at some breakpoints of " + file);
    m_breakpoints[file] = kept;
}

// The breakpoints given before the first command that runs the program are in place before
// the host goes on (a host that waits for its debugger runs no line before).
void CCliAttachSession::Configure()
{
    if (m_bConfigured)
        return;
    m_bConfigured = true;
    Request("configurationDone", Json::object());
}

bool CCliAttachSession::Execute(const std::string& line)
{
    std::string command, rest, file, number;
    SplitCommand(line, command, rest);
    int value = 0;
    if (command.empty())
        return true;
    if (command != "break" && command != "clear" && command != "watch" && command != "unwatch")
        Configure();
    if (command == "quit" || command == "stop") {
        return false;
    } else if (command == "break" || command == "clear") {
        if (!SplitFileLine(rest, file, number) || !ParseInt(number, value) || value < 1) {
            Complain("usage: " + command + " FILE LINE");
            return true;
        }
        const std::string path = Path::Normalize(Path::MakeAbsolute(file));
        if (command == "break")
            m_breakpoints[path].insert(value);
        else
            m_breakpoints[path].erase(value);
        SetBreakpoints(path);
    } else if (command == "go" || command == "step" || command == "next" || command == "out") {
        if (!m_bPaused) {
            Complain("the program is not paused");
            return true;
        }
        static const std::map<std::string, std::string> kRequests = {
            {"go", "continue"}, {"step", "stepIn"}, {"next", "next"}, {"out", "stepOut"}};
        m_bPaused = false;
        Request(kRequests.at(command), {{"threadId", 1}});
    } else if (command == "pause") {
        if (!m_bPaused)
            Request("pause", {{"threadId", 1}});
    } else if (command == "frame") {
        if (!m_bPaused || !ParseInt(rest, value) || value < 0 || static_cast<size_t>(value) >= m_frames.size()) {
            Complain("no frame " + rest);
            return true;
        }
        const Json& frame = m_frames[static_cast<size_t>(value)];
        CCliDebugView::PrintLine("#" + std::to_string(value) + " " + Text(frame, "name") + " | " +
                  Text(Get(frame, "source"), "path") + ":" + Text(frame, "line"));
        m_nFrame = static_cast<size_t>(value);
        PrintFrame(m_nFrame);
    } else if (command == "watch") {
        if (rest.empty()) {
            Complain("usage: watch EXPR");
            return true;
        }
        m_watches.push_back(rest);
        if (m_bPaused)
            PrintWatch(m_watches.size() - 1, Number(m_frames[m_nFrame], "id"));
    } else if (command == "unwatch") {
        if (!ParseInt(rest, value) || value < 1 || static_cast<size_t>(value) > m_watches.size())
            Complain("no watch " + rest);
        else
            m_watches.erase(m_watches.begin() + (value - 1));
    } else if (command == "print") {
        const std::string text = m_bPaused ? Evaluate(rest, "hover", Number(m_frames[m_nFrame], "id")) : "";
        CCliDebugView::PrintLine(text.empty() ? "not found" : text);
    } else if (command == "cursor" || command == "restart") {
        Complain(command + " is not available in a session attached to a host");
    } else {
        Complain("unknown command: " + command);
    }
    return true;
}

// A command for a paused program waits for the next stop, and at the end of the commands a
// running host is waited for, as corvel-cli debug waits for its program: until it stops or
// ends. Then the session detaches and the host runs on.
int CCliAttachSession::Debug(int commandFd)
{
    CCliCommandReader reader(commandFd);
    for (;;) {
        Pump(0);
        std::string line, command, rest;
        if (reader.Peek(line)) {
            SplitCommand(line, command, rest);
            if (!NeedsPause(command) || m_bPaused || m_bEnded) {
                reader.Pop();
                if (!Execute(line))
                    break;
                continue;
            }
            Configure();
        } else if (reader.AtEnd()) {
            Configure();
            if (m_bPaused || m_bEnded)
                break;
        }
        Pump(5);
    }
    if (!m_bBroken)
        Request("disconnect", Json::object());
    return 0;
}

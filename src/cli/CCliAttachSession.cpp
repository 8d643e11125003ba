// corvel-cli debug --attach: the agent's DAP session driven by corvel-cli debug's commands.
#include "cli/CCliAttachSession.h"

#include <cstdio>

#include "cli/CCliCommandReader.h"
#include "cli/CCliDebugView.h"
#include "cli/CliSessionWords.h"
#include "dap/DapJson.h"
#include "platform/Path.h"

namespace {

using namespace CliSessionWords;
using namespace DapJson;
// Commands that act on a paused program wait for the next stop or the end of the session.
bool NeedsPause(const std::string& command)
{
    // Other commands, such as `break`, `watch`, `pause` and `stop`, are taken from the reader at
    // once, even while the host runs.
    return command == "go" || command == "step" || command == "next" || command == "out" || command == "frame" ||
           command == "print";
}

} // namespace

CCliAttachSession::CCliAttachSession() = default;

CCliAttachSession::~CCliAttachSession() = default;

bool CCliAttachSession::Attach(const std::string& address, long long state)
{
    std::string problem;
    if (!m_client.Attach(address, state, "corvel-cli", problem)) {
        Complain(problem);
        return false;
    }
    return true;
}

// ---- the agent's messages ---------------------------------------------------------------------

void CCliAttachSession::Pump(int waitMilliseconds)
{
    // Events are handled inside this call, so m_bPaused, m_bEnded and m_frames may have changed
    // when it returns.
    m_client.Pump(waitMilliseconds, [this](const Json& event) { HandleEvent(event); });
    // A connection that closes without a `terminated` event ends the session too. m_bEnded keeps
    // this from being done again on each later Pump.
    if (m_client.IsClosed() && !m_bEnded) {
        if (!m_client.GetBrokenReason().empty())
            Complain("the agent's messages are broken: " + m_client.GetBrokenReason());
        m_bEnded = true;
        m_bPaused = false;
    }
}

void CCliAttachSession::HandleEvent(const Json& event)
{
    const std::string name = Text(event, "event");
    const Json& body = Get(event, "body");
    if (name == "stopped") {
        m_bPaused = true;
        // A new stop selects the top row again; a frame chosen at the last stop does not carry
        // over.
        m_nFrame = 0;
        PrintStop(Text(body, "reason") == "exception" ? " error: " + Text(body, "text") : std::string());
    } else if (name == "continued") {
        m_bPaused = false;
    } else if (name == "output") {
        const std::string text = Text(body, "output");
        // Written by its length and with no line end added, since a piece of output may be part of
        // a line; the flush shows it before the next event is handled.
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else if (name == "terminated" && !m_bEnded) {
        m_bEnded = true;
        m_bPaused = false;
        CCliDebugView::PrintLine("exited");
    }
}

// ---- the stop block ---------------------------------------------------------------------------

// `detail` follows the position (an error stop's message, as corvel-cli debug prints it).
void CCliAttachSession::PrintStop(const std::string& detail)
{
    // Kept in the member because `frame`, `print` and `watch` take their frame ids from these rows
    // later in the same stop.
    m_frames = m_client.StackTrace();
    if (m_frames.empty())
        return;
    const CDapClient::Frame& top = m_frames[0];
    CCliDebugView::PrintLine("stopped " + top.path + ":" + std::to_string(top.line) + detail);
    for (size_t row = 0; row < m_frames.size(); ++row)
        PrintRow(row);
    PrintFrame(0);
    CCliDebugView::PrintLine("paused");
}

void CCliAttachSession::PrintRow(size_t row)
{
    const CDapClient::Frame& frame = m_frames[row];
    CCliDebugView::PrintLine("#" + std::to_string(row) + " " + frame.name + " | " + frame.path + ":" +
                             std::to_string(frame.line));
}

// The locals and the watches of one row.
void CCliAttachSession::PrintFrame(size_t row)
{
    const long long frameId = m_frames[row].id;
    int locals = 0, upvalues = 0;
    std::vector<DebugVariable> variables;
    // Each request needs the one before it: Scopes gives the reference that Variables reads, and 0
    // means there are no locals to fetch. If one fails, the locals are left out and the watches
    // are still printed.
    if (m_client.Scopes(frameId, locals, upvalues) && locals != 0 && m_client.Variables(locals, variables))
        for (const DebugVariable& local : variables)
            CCliDebugView::PrintLine("local " + local.name + " | " + local.type + " | " + local.value);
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
    std::string result;
    int reference = 0;
    // A failed evaluation becomes an empty text: a watch then shows nothing after its `=`, and
    // `print` answers `not found`.
    return m_client.Evaluate(expression, context, frameId, result, reference) ? result : std::string();
}

// ---- the commands -----------------------------------------------------------------------------

void CCliAttachSession::SetBreakpoints(const std::string& file)
{
    // The protocol replaces all breakpoints of a file with the list sent, so the whole set goes
    // out each time; clearing the last one sends an empty list.
    Json lines = Json::array();
    for (int line : m_breakpoints[file])
        lines.push_back({{"line", line}});
    const std::vector<int> taken = m_client.SetBreakpoints(file, lines);
    // The lines the client returns replace those asked for. If 3 were answered with 5, the set
    // would become {5}, and a later `clear` would have to name 5.
    const std::set<int> kept(taken.begin(), taken.end());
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
    // Set before the request, so that it is sent once in a session whatever the answer.
    m_bConfigured = true;
    m_client.Request("configurationDone", Json::object());
}

bool CCliAttachSession::Execute(const std::string& line)
{
    std::string command, rest, file, number;
    SplitCommand(line, command, rest);
    int value = 0;
    if (command.empty())
        return true;
    // These four can be given in any number while a waiting host is still held. Any other command,
    // even an unknown one, ends the configuration.
    if (command != "break" && command != "clear" && command != "watch" && command != "unwatch")
        Configure();
    if (command == "quit" || command == "stop") {
        return false;
    } else if (command == "break" || command == "clear") {
        if (!SplitFileLine(rest, file, number) || !ParseInt(number, value) || value < 1) {
            Complain("usage: " + command + " FILE LINE");
            return true;
        }
        // The path is the key of m_breakpoints, so a relative and an absolute spelling of one file
        // must come out the same to share one set.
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
        // Cleared without waiting for a `continued` event, so that Debug holds back the next
        // command that needs a pause until the new stop.
        m_bPaused = false;
        m_client.Request(kRequests.at(command), {{"threadId", 1}});
    } else if (command == "pause") {
        if (!m_bPaused)
            m_client.Request("pause", {{"threadId", 1}});
    } else if (command == "frame") {
        // Rows count from 0: with three frames, 0 to 2 are accepted. A refused number leaves the
        // row chosen before.
        if (!m_bPaused || !ParseInt(rest, value) || value < 0 || static_cast<size_t>(value) >= m_frames.size()) {
            Complain("no frame " + rest);
            return true;
        }
        PrintRow(static_cast<size_t>(value));
        m_nFrame = static_cast<size_t>(value);
        PrintFrame(m_nFrame);
    } else if (command == "watch") {
        if (rest.empty()) {
            Complain("usage: watch EXPR");
            return true;
        }
        m_watches.push_back(rest);
        // While the host runs the watch is only stored; the next stop evaluates it with the
        // others.
        if (m_bPaused)
            PrintWatch(m_watches.size() - 1, m_frames[m_nFrame].id);
    } else if (command == "unwatch") {
        // Watches are numbered from 1 as PrintWatch shows them: `unwatch 2` erases index 1, and
        // the former watch 3 becomes watch 2.
        if (!ParseInt(rest, value) || value < 1 || static_cast<size_t>(value) > m_watches.size())
            Complain("no watch " + rest);
        else
            m_watches.erase(m_watches.begin() + (value - 1));
    } else if (command == "print") {
        // Debug lets `print` through without a pause only once the session has ended, and the
        // answer is then `not found`.
        const std::string text = m_bPaused ? Evaluate(rest, "hover", m_frames[m_nFrame].id) : "";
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
        // Takes in what has already arrived, so that the checks below see the current state.
        Pump(0);
        std::string line, command, rest;
        if (reader.Peek(line)) {
            SplitCommand(line, command, rest);
            // After the end no stop will come, so commands held back are let through and answered
            // instead of waiting forever.
            if (!NeedsPause(command) || m_bPaused || m_bEnded) {
                reader.Pop();
                if (!Execute(line))
                    break;
                continue;
            }
            // The held command has not reached Execute, which would configure. Without this call a
            // host waiting for its debugger would never run to the stop that the command waits
            // for.
            Configure();
        } else if (reader.AtEnd()) {
            // The same holds when the input had only breakpoints and watches: the host must be let
            // go before its stop can be awaited.
            Configure();
            if (m_bPaused || m_bEnded)
                break;
        }
        // Waits briefly for messages, so the loop neither spins nor leaves new commands unread for
        // long.
        Pump(5);
    }
    m_client.Disconnect();
    return 0;
}

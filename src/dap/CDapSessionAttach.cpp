// The DAP session attached to a Lua state of a running host (the agent), and corvel-cli dap's
// relay of a client to such an agent.
#include "dap/CDapSession.h"

#include <algorithm>
#include <unistd.h>

#include "dap/AgentAddress.h"
#include "dap/CDapChannel.h"
#include "dap/CDapRelay.h"
#include "dap/ClientText.h"
#include "dap/DapTexts.h"
#include "debugger/CBreakpointIndex.h"
#include "platform/Path.h"

namespace {

// The line a breakpoint at `line` stops at: itself when it carries code, else the next line
// that does, else the last one before it; 0 when the file has none.
int NearestCodeLine(const std::vector<int>& lines, int line)
{
    auto next = std::lower_bound(lines.begin(), lines.end(), line);
    if (next != lines.end())
        return *next;
    return lines.empty() ? 0 : lines.back();
}

// Gives the one spelling of a path that keys m_hostBreakpoints. Storing and lookup both go through
// here; a key made another way would miss its entry.
std::string HostKey(const std::string& path)
{
    return Path::Normalize(Path::MakeAbsolute(path));
}

} // namespace

// With a host, this claims a Lua state and only remembers it: StartHostRun starts the run later,
// once the client has had its chance to set breakpoints. Without a host, the request is handed to
// AttachRelay.
void CDapSession::OnAttach(const Json& request, const Json& args)
{
    if (m_phase != Phase::Initialized) {
        SendError(request, m_phase == Phase::Ended ? DapTexts::kSessionEnded : DapTexts::kAlreadyLaunched);
        return;
    }
    if (m_pHost == nullptr) {
        AttachRelay(request, args);
        return;
    }
    // Stays 0 when state is absent or no integer, which asks Claim for the first free state.
    long long number = 0;
    auto state = args.find("state");
    if (state != args.end() && state->is_number_integer())
        number = state->get<long long>();
    std::string problem;
    // A failed claim leaves the phase at Initialized, so the client can send attach again with
    // another number.
    lua_State* L = m_pHost->Claim(number, problem);
    if (L == nullptr) {
        SendError(request, problem);
        return;
    }
    m_pHostState = L;
    auto entry = args.find("stopOnEntry");
    m_bStopOnEntry = entry != args.end() && entry->is_boolean() && entry->get<bool>();
    // The callback looks in m_hostBreakpoints at each call, so breakpoints set later count without
    // installing it again.
    m_session.SetBreakpointAnswer([this](const char* file, int line) { return IsHostBreakpoint(file, line); });
    m_phase = Phase::Launched;
    // The response goes out before the initialized event, which in the protocol invites the client
    // to send its breakpoints. The state is claimed and the phase set by then.
    SendResponse(request);
    SendEvent("initialized");
}

// corvel-cli dap: the rest of the session is the agent's; it hears the client's initialize too.
void CDapSession::AttachRelay(const Json& request, const Json& args)
{
    auto address = args.find("address");
    if (address == args.end() || !address->is_string() || address->get<std::string>().empty()) {
        SendError(request, DapTexts::kNeedAddress);
        return;
    }
    std::string problem;
    const int fd = AgentAddress::Connect(address->get<std::string>(), problem);
    if (fd < 0) {
        SendError(request, "cannot attach to " + ClientText(address->get<std::string>()) + ": " + problem);
        return;
    }
    // Success sends no response here: the request is kept as text, and RunRelay forwards it so
    // that the agent's answer is the one the client gets.
    m_nRelayFd = fd;
    m_strAttach = request.dump();
}

int CDapSession::RunRelay()
{
    CDapRelay relay(m_channel, m_nRelayFd, m_nSeq);
    // The relay has the descriptor now, so the field no longer refers to it.
    m_nRelayFd = -1;
    // The agent must see initialize before attach, the order in which the client sent them.
    relay.Forward(m_strInitialize, true);
    relay.Forward(m_strAttach, false);
    return relay.Run();
}

// Replaces the whole set of one file's breakpoints. The request is first read into `wanted`, then
// each entry is moved to a line with code, stored and answered. Every entry yields exactly one
// answer, in request order, because the client matches answers to its breakpoints by position.
void CDapSession::OnSetHostBreakpoints(const Json& request, const Json& args, const std::string& path)
{
    // Each wanted line with its options; a hit condition that reads as none is answered alone.
    struct Wanted {
        long long line = 0;
        BreakpointOptions options;
        bool badHits = false;
    };
    std::vector<Wanted> wanted;
    auto breakpoints = args.find("breakpoints");
    auto legacy = args.find("lines");
    // Accepts an object with a line member or a bare number, so both request forms share it;
    // anything else reads as 0.
    auto lineOf = [](const Json& value) -> long long {
        const Json* line = &value;
        if (value.is_object()) {
            auto found = value.find("line");
            if (found == value.end())
                return 0;
            line = &*found;
        }
        return line->is_number_integer() ? line->get<long long>() : 0;
    };
    if (breakpoints != args.end() && breakpoints->is_array()) {
        for (const Json& breakpoint : *breakpoints) {
            Wanted entry;
            entry.line = lineOf(breakpoint);
            entry.badHits = breakpoint.is_object() && !ReadBreakpointOptions(breakpoint, entry.options);
            wanted.push_back(entry);
        }
    } else if (legacy != args.end() && legacy->is_array()) {
        // The older form, a plain list of numbers without options, is read only when breakpoints
        // is missing or no array.
        for (const Json& line : *legacy)
            wanted.push_back({lineOf(line), {}, false});
    }
    const std::string absolute = m_session.MakeAbsolute(path);
    std::vector<int> code;
    const bool compiles = m_pHost->CodeLines(absolute, code);
    std::sort(code.begin(), code.end());
    Json answers = Json::array();
    std::map<int, BreakpointOptions> stored;
    for (const Wanted& entry : wanted) {
        const long long clientLine = entry.line;
        // The range is checked before the cast, so a huge number cannot wrap to a valid int.
        // Anything outside it becomes 0, which ends as a refused breakpoint.
        const long long line = clientLine > -2 && clientLine < 1000000000 ? SourceLine(static_cast<int>(clientLine)) : 0;
        // A file that does not compile has no list of code lines, so the wanted line is taken as
        // it is. In one that compiles, the target is 0 only when no line carries code.
        const int target = line < 1 ? 0 : compiles ? NearestCodeLine(code, static_cast<int>(line)) : static_cast<int>(line);
        const int shown = ClientLine(static_cast<int>(std::max(line, 0LL)));
        if (entry.badHits) {
            answers.push_back({{"verified", false}, {"line", shown}, {"message", DapTexts::kBadHitCondition}});
            continue;
        }
        if (target == 0) {
            answers.push_back({{"verified", false}, {"line", shown}, {"message", DapTexts::kNoCode}});
            continue;
        }
        // Two wanted lines can land on one target: with code at 3 and 7, both 4 and 7 give 7. Both
        // are answered as verified, and the options of the later one hold.
        stored[target] = entry.options;
        answers.push_back({{"verified", true}, {"line", ClientLine(target)}, {"source", SourceOf(absolute)}});
    }
    // An empty request, or one with nothing usable, clears the file's entry.
    if (stored.empty())
        m_hostBreakpoints.erase(HostKey(absolute));
    else
        m_hostBreakpoints[HostKey(absolute)] = stored;
    PublishHostBreakpoints();
    SendResponse(request, {{"breakpoints", answers}});
}

// Builds the index anew from every file each time, so a file whose entry was erased drops out
// without a separate removal step.
void CDapSession::PublishHostBreakpoints()
{
    CBreakpointIndex index;
    index.Reset();
    for (const auto& [path, options] : m_hostBreakpoints) {
        std::vector<int> lines;
        for (const auto& entry : options)
            lines.push_back(entry.first);
        index.AddFile(path, lines, options);
    }
    m_session.GetDebugger().PublishBreakpoints(std::move(index));
}

bool CDapSession::IsHostBreakpoint(const char* file, int line) const
{
    auto found = m_hostBreakpoints.find(HostKey(file));
    return found != m_hostBreakpoints.end() && found->second.count(line) != 0;
}

bool CDapSession::StartHostRun()
{
    m_pHost->Adopting(m_session.GetDebugger());
    // The controller's own breakpoints are the project's (none): the session's go in after.
    if (!m_session.StartHosted(m_pHostState, m_bStopOnEntry))
        return false;
    PublishHostBreakpoints();
    // Said last, so that a host waiting for its debugger goes on only when the breakpoints are in
    // place. It is not reached when the run fails to start.
    m_pHost->Started();
    return true;
}

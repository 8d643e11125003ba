// The requests that look at a paused program: its one thread, the call stack rows, the locals
// of a row with tables expanded level by level, and watch and hover evaluation. They read the
// run's state only while the worker waits in its stop.
#include "dap/CDapSession.h"

#include "dap/ClientText.h"
#include "dap/DapTexts.h"
#include "debugger/DebugTexts.h"

namespace {

// No listing of a table gives more fields than this; a last row says how many were left out.
constexpr int kMaxChildren = 10000;

long long IntArgument(const nlohmann::json& args, const char* key, long long fallback)
{
    auto it = args.find(key);
    return it != args.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

// The part [start, start + count) of `items`; count 0 means all.
nlohmann::json Page(const nlohmann::json& items, long long start, long long count)
{
    nlohmann::json page = nlohmann::json::array();
    const long long size = static_cast<long long>(items.size());
    if (start < 0)
        start = 0;
    const long long end = count > 0 && count < size - start ? start + count : size;
    for (long long i = start; i < end; ++i)
        page.push_back(items[static_cast<std::size_t>(i)]);
    return page;
}

} // namespace

void CDapSession::OnThreads(const Json& request, const Json&)
{
    SendResponse(request, {{"threads", Json::array({{{"id", 1}, {"name", "main"}}})}});
}

void CDapSession::OnStackTrace(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    Json frames = Json::array();
    const auto& rows = m_session.GetRows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        frames.push_back({{"id", row + 1},
                          {"name", ClientText(rows[row].text)},
                          {"source", SourceOf(rows[row].file)},
                          {"line", ClientLine(rows[row].line)},
                          {"column", m_bColumnsStartAt1 ? 1 : 0}});
    SendResponse(request, {{"stackFrames", Page(frames, IntArgument(args, "startFrame", 0), IntArgument(args, "levels", 0))},
                           {"totalFrames", rows.size()}});
}

// A frame's locals and the upvalues of its function, each a reference of the debug session's
// variable tree.
void CDapSession::OnScopes(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    const long long frame = IntArgument(args, "frameId", 0);
    const auto& levels = m_session.GetDebugger().GetEngine().GetRowLevels();
    if (frame < 1 || frame > static_cast<long long>(m_session.GetRows().size()) ||
        frame > static_cast<long long>(levels.size())) {
        SendError(request, DapTexts::kNoSuchFrame);
        return;
    }
    const int level = levels[static_cast<std::size_t>(frame - 1)];
    CVariableTree& tree = m_session.GetVariables();
    Json scopes = Json::array({{{"name", "Locals"},
                                {"presentationHint", "locals"},
                                {"variablesReference", tree.LocalsScope(level)},
                                {"expensive", false}}});
    scopes.push_back({{"name", DebugTexts::kUpvaluesNode}, {"variablesReference", tree.UpvaluesScope(level)}, {"expensive", false}});
    SendResponse(request, {{"scopes", scopes}});
}

CDapSession::Json CDapSession::VariableOf(const DebugVariable& variable) const
{
    return {{"name", ClientText(variable.name)},
            {"value", ClientText(variable.value)},
            {"type", variable.type},
            {"variablesReference", variable.reference}};
}

void CDapSession::OnVariables(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    const long long reference = IntArgument(args, "variablesReference", 0);
    std::string filter;
    auto filterArg = args.find("filter");
    if (filterArg != args.end() && filterArg->is_string())
        filter = filterArg->get<std::string>();
    std::vector<DebugVariable> children;
    if (reference < 1 || reference >= 1000000000 ||
        !m_session.ListChildren(static_cast<int>(reference), children, kMaxChildren)) {
        SendError(request, DapTexts::kNoSuchReference);
        return;
    }
    Json variables = Json::array();
    // No variable is announced as indexed, so an indexed listing is empty.
    if (filter != "indexed")
        for (const DebugVariable& child : children)
            variables.push_back(VariableOf(child));
    SendResponse(request, {{"variables", Page(variables, IntArgument(args, "start", 0), IntArgument(args, "count", 0))}});
}

// The value is evaluated in the frame the variable belongs to (the selected one for a field
// reached from a watch); the answer is the variable as it is listed afterwards.
void CDapSession::OnSetVariable(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    const long long reference = IntArgument(args, "variablesReference", 0);
    auto nameArg = args.find("name");
    auto valueArg = args.find("value");
    if (nameArg == args.end() || !nameArg->is_string() || valueArg == args.end() || !valueArg->is_string() ||
        valueArg->get<std::string>().empty()) {
        SendError(request, DapTexts::kNeedNameAndValue);
        return;
    }
    const std::string name = nameArg->get<std::string>();
    std::vector<DebugVariable> children;
    if (reference < 1 || reference >= 1000000000 ||
        !m_session.ListChildren(static_cast<int>(reference), children, kMaxChildren)) {
        SendError(request, DapTexts::kNoSuchReference);
        return;
    }
    auto byName = [&]() {
        for (std::size_t i = 0; i < children.size(); ++i)
            if (ClientText(children[i].name) == name)
                return static_cast<int>(i);
        return -1;
    };
    int index = byName();
    if (index < 0) {
        SendError(request, DapTexts::NotFound(name));
        return;
    }
    const int level = m_session.GetVariables().LevelOf(static_cast<int>(reference));
    const auto& levels = m_session.GetDebugger().GetEngine().GetRowLevels();
    for (std::size_t row = 0; row < levels.size() && level >= 0; ++row)
        if (levels[row] == level)
            m_session.SetSelection(static_cast<int>(row));
    std::string error;
    if (!m_session.SetVariable(static_cast<int>(reference), index, valueArg->get<std::string>(), error)) {
        SendError(request, DebugTexts::kCannotSet + ClientText(name) + ": " + ClientText(error));
        return;
    }
    m_session.ListChildren(static_cast<int>(reference), children, kMaxChildren);
    index = byName();
    Json answer = index >= 0 ? VariableOf(children[static_cast<std::size_t>(index)]) : Json::object();
    answer.erase("name");
    SendResponse(request, answer);
}

// The row of frameId, else the top row: the level whose locals an evaluation sees.
bool CDapSession::SelectFrameOf(const Json& args)
{
    const long long frame = IntArgument(args, "frameId", 1);
    if (frame < 1 || frame > static_cast<long long>(m_session.GetRows().size()))
        return false;
    return m_session.SetSelection(static_cast<int>(frame - 1));
}

void CDapSession::OnEvaluate(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    std::string expression, context;
    auto expressionArg = args.find("expression");
    if (expressionArg == args.end() || !expressionArg->is_string() || expressionArg->get<std::string>().empty()) {
        SendError(request, DapTexts::kNeedExpression);
        return;
    }
    expression = expressionArg->get<std::string>();
    auto contextArg = args.find("context");
    if (contextArg != args.end() && contextArg->is_string())
        context = contextArg->get<std::string>();
    if (!SelectFrameOf(args)) {
        SendError(request, DapTexts::kNoSuchFrame);
        return;
    }
    std::string result;
    int reference = 0;
    if (context == "hover") {
        if (!m_session.GetHoverText(expression, result)) {
            SendError(request, DapTexts::NotFound(expression));
            return;
        }
    } else {
        reference = m_session.Evaluate(expression, result);
    }
    SendResponse(request, {{"result", ClientText(result)}, {"variablesReference", reference}});
}

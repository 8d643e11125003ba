// The requests that look at a paused program: its one thread, the call stack rows, the locals
// of a row with tables expanded level by level, and watch and hover evaluation. They read the
// run's state only while the worker waits in its stop.
#include "dap/CDapSession.h"

#include "dap/ClientText.h"
#include "dap/DapTexts.h"

namespace {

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

void CDapSession::OnScopes(const Json& request, const Json& args)
{
    if (!RequirePaused(request))
        return;
    const long long frame = IntArgument(args, "frameId", 0);
    if (frame < 1 || frame > static_cast<long long>(m_session.GetRows().size())) {
        SendError(request, DapTexts::kNoSuchFrame);
        return;
    }
    const int reference = m_variables.FrameReference(static_cast<int>(frame - 1));
    SendResponse(request, {{"scopes", Json::array({{{"name", "Locals"},
                                                   {"presentationHint", "locals"},
                                                   {"variablesReference", reference},
                                                   {"expensive", false}}})}});
}

// The engine lists the row's locals; a table among them gets a reference of its own.
CDapSession::Json CDapSession::LocalsOf(int row)
{
    Json variables = Json::array();
    if (row < 0 || !m_session.SetSelection(row))
        return variables;
    const std::vector<DebugLocalRow> locals = m_session.ListLocals();
    const auto& levels = m_session.GetDebugger().GetEngine().GetRowLevels();
    const int level = row < static_cast<int>(levels.size()) ? levels[row] : -1;
    for (std::size_t i = 0; i < locals.size(); ++i) {
        const int reference = locals[i].type == "table" && level >= 0
                                  ? m_variables.LocalReference(level, static_cast<int>(i) + 1)
                                  : 0;
        variables.push_back({{"name", ClientText(locals[i].name)},
                             {"value", ClientText(locals[i].value)},
                             {"type", locals[i].type},
                             {"variablesReference", reference}});
    }
    return variables;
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
    Json variables = Json::array();
    int row = -1;
    std::vector<CDapVariables::Child> children;
    if (reference > 0 && reference < 1000000000 && m_variables.FindFrame(static_cast<int>(reference), row)) {
        variables = LocalsOf(row);
    } else if (reference > 0 && reference < 1000000000 && m_variables.ListTable(static_cast<int>(reference), children)) {
        for (const auto& child : children)
            variables.push_back({{"name", ClientText(child.name)},
                                 {"value", ClientText(child.value)},
                                 {"type", child.type},
                                 {"variablesReference", child.reference}});
    } else {
        SendError(request, DapTexts::kNoSuchReference);
        return;
    }
    // No variable is announced as indexed, so an indexed listing is empty.
    if (filter == "indexed")
        variables = Json::array();
    SendResponse(request, {{"variables", Page(variables, IntArgument(args, "start", 0), IntArgument(args, "count", 0))}});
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
    if (context == "hover") {
        if (!m_session.GetHoverText(expression, result)) {
            SendError(request, DapTexts::NotFound(expression));
            return;
        }
    } else {
        result = m_session.Evaluate(expression);
    }
    SendResponse(request, {{"result", ClientText(result)}, {"variablesReference", 0}});
}

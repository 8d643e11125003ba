// The CLI's frame: answers the debugger's notifications and prints what the IDE would show.
#include "cli/CCliDebugFrame.h"

#include <cstdio>

#include "debugger/CDebugger.h"
#include "debugger/DebugMessages.h"
#include "project/CProject.h"

// Collects what the debugger reports about a stop and prints it to stdout as one block once the
// pause is announced. Position, call stack rows and locals arrive through separate notifications
// and are only stored, so they must come before OnDebugPaused, which prints whatever is held then.
// The commands of a paused program work on the same stored state and print their own part of it.
// Watch expressions and their results sit in two vectors that share an index and must keep equal
// lengths.
static void PrintLine(const std::string& text)
{
    // Writing by size keeps embedded null bytes; the flush lets a reader on a pipe, where stdout
    // is usually fully buffered, see the line at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

CCliDebugFrame::CCliDebugFrame(CProject& project, bool answerBreakpoints)
    : m_project(project), m_bAnswerBreakpoints(answerBreakpoints)
{
}

void CCliDebugFrame::OnDebugOutput(const char* text)
{
    // No line feed is added, so output that arrives in pieces joins up as it was written.
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool CCliDebugFrame::OnQueryBreakpoint(const char* file, int line)
{
    return m_bAnswerBreakpoints && m_project.IsBreakpoint(file, line);
}

void CCliDebugFrame::OnShowPosition(const char* file, int line)
{
    m_strStopPosition = std::string(file) + ":" + std::to_string(line);
}

void CCliDebugFrame::OnDebugRunning()
{
    m_nUIMode = UIMODE_RUN;
    // With no rows left and the selection back at -1, SelectFrame refuses every row until a new
    // stack has arrived.
    ClearRows();
}

void CCliDebugFrame::OnDebugPaused()
{
    m_nUIMode = UIMODE_BREAK;
    PrintStop();
}

void CCliDebugFrame::OnDebugExited()
{
    m_nUIMode = UIMODE_PROJECT;
    ClearRows();
}

void CCliDebugFrame::OnClearCallStack()
{
    ClearRows();
}

void CCliDebugFrame::OnAddCallStack(const CallStackEntry& entry)
{
    m_arrRows.push_back({entry.text, entry.file, entry.line});
}

void CCliDebugFrame::OnSelectCallStack(int row)
{
    // With three rows, 0 to 2 are accepted; -1 or 3 leaves the selection and the locals as they
    // were.
    if (row < 0 || row >= static_cast<int>(m_arrRows.size()))
        return;
    // Set before ShowLocals, so that OnGetLevel already answers with the new row if it is asked
    // during that call.
    m_nSelection = row;
    if (m_pDebugger != nullptr)
        m_pDebugger->ShowLocals();
}

int CCliDebugFrame::OnGetLevel()
{
    return m_nSelection;
}

void CCliDebugFrame::OnClearLocals()
{
    m_arrLocals.clear();
}

void CCliDebugFrame::OnAddLocal(const LocalVariableEntry& entry)
{
    m_arrLocals.push_back(std::string(entry.name) + " | " + entry.type + " | " + entry.value);
}

void CCliDebugFrame::OnRefreshWatches()
{
    RefreshWatches();
}

void CCliDebugFrame::ShowMessage(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool CCliDebugFrame::GetCursorTarget(CProjectFile*& entry, int& caretLine)
{
    if (m_pCursorEntry == nullptr)
        return false;
    entry = m_pCursorEntry;
    caretLine = m_nCursorLine;
    return true;
}

void CCliDebugFrame::SetCursorTarget(CProjectFile* entry, int caretLine)
{
    m_pCursorEntry = entry;
    m_nCursorLine = caretLine;
}

bool CCliDebugFrame::SelectFrame(int row)
{
    if (row < 0 || row >= static_cast<int>(m_arrRows.size()))
        return false;
    m_nSelection = row;
    if (m_pDebugger != nullptr)
        m_pDebugger->ShowLocals();
    // Results are renewed after the selection has changed and before anything is printed, so the
    // lines below don't show those stored for the previous row.
    RefreshWatches();
    PrintRow(row);
    PrintLocals();
    for (size_t i = 0; i < m_arrWatches.size(); ++i)
        PrintWatch(i);
    return true;
}

void CCliDebugFrame::AddWatch(const std::string& expression)
{
    m_arrWatches.push_back(expression);
    // The empty result keeps both vectors the same length; a watch added while the program runs
    // holds it until the next refresh.
    m_arrWatchResults.push_back(std::string());
    if (m_nUIMode == UIMODE_BREAK && m_pDebugger != nullptr) {
        m_arrWatchResults.back() = m_pDebugger->EvaluateWatch(expression);
        PrintWatch(m_arrWatches.size() - 1);
    }
}

bool CCliDebugFrame::RemoveWatch(int number)
{
    if (number < 1 || number > static_cast<int>(m_arrWatches.size()))
        return false;
    // Numbers count from 1 as printed: 2 erases index 1 from both vectors, and the former watch 3
    // becomes 2.
    m_arrWatches.erase(m_arrWatches.begin() + (number - 1));
    m_arrWatchResults.erase(m_arrWatchResults.begin() + (number - 1));
    return true;
}

void CCliDebugFrame::PrintHover(const std::string& name)
{
    char text[1000];
    if (m_nUIMode == UIMODE_BREAK && m_pDebugger != nullptr && m_pDebugger->GetHoverText(name.c_str(), text, sizeof text))
        PrintLine(text);
    else
        PrintLine("not found");
}

void CCliDebugFrame::ClearRows()
{
    m_arrRows.clear();
    m_nSelection = -1;
}

void CCliDebugFrame::RefreshWatches()
{
    // Rebuilt in the order of the expressions; without a debugger each watch still gets an empty
    // string, so PrintWatch can index both vectors.
    m_arrWatchResults.clear();
    for (const std::string& watch : m_arrWatches)
        m_arrWatchResults.push_back(m_pDebugger != nullptr ? m_pDebugger->EvaluateWatch(watch) : std::string());
}

void CCliDebugFrame::PrintRow(int row) const
{
    // The row is not checked here; callers pass only indexes below the row count.
    const Row& r = m_arrRows[row];
    PrintLine("#" + std::to_string(row) + " " + r.text + " | " + r.file + ":" + std::to_string(r.line));
}

void CCliDebugFrame::PrintLocals() const
{
    for (const std::string& local : m_arrLocals)
        PrintLine("local " + local);
}

void CCliDebugFrame::PrintWatch(size_t index) const
{
    PrintLine("watch " + std::to_string(index + 1) + " " + m_arrWatches[index] + " = " + m_arrWatchResults[index]);
}

void CCliDebugFrame::PrintStop() const
{
    PrintLine("stopped " + m_strStopPosition);
    for (size_t row = 0; row < m_arrRows.size(); ++row)
        PrintRow(static_cast<int>(row));
    PrintLocals();
    for (size_t i = 0; i < m_arrWatches.size(); ++i)
        PrintWatch(i);
    // Comes last, so whoever reads the output can take it as the end of the block.
    PrintLine("paused");
}

// The CLI's frame: answers the debugger's notifications and prints what the IDE would show.
#include "cli/CCliDebugFrame.h"

#include <cstdio>

#include "debugger/CDebugger.h"
#include "debugger/DebugMessages.h"
#include "project/CProject.h"

static void PrintLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

CCliDebugFrame::CCliDebugFrame(CProject& project, bool answerBreakpoints)
    : m_project(project), m_bAnswerBreakpoints(answerBreakpoints)
{
}

intptr_t CCliDebugFrame::WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    const char* text = reinterpret_cast<const char*>(wParam);
    switch (msg) {
    case WM_DEBUG_OUTPUT:
        std::fputs(text, stdout);
        std::fflush(stdout);
        return 0;
    case WM_DEBUG_QUERY_BREAKPOINT:
        return m_bAnswerBreakpoints && m_project.IsBreakpoint(text, static_cast<int>(lParam)) ? 1 : 0;
    case WM_DEBUG_SHOW_POSITION:
        m_strStopPosition = std::string(text) + ":" + std::to_string(lParam);
        return 0;
    case WM_DEBUG_RUNNING:
    case WM_DEBUG_EXITED:
        m_nUIMode = msg == WM_DEBUG_RUNNING ? UIMODE_RUN : UIMODE_PROJECT;
        ClearRows();
        return 0;
    case WM_DEBUG_PAUSED:
        m_nUIMode = UIMODE_BREAK;
        PrintStop();
        return 0;
    case WM_DEBUG_CLEAR_CALLSTACK:
        ClearRows();
        return 0;
    case WM_DEBUG_ADD_CALLSTACK: {
        const CallStackEntry* entry = reinterpret_cast<const CallStackEntry*>(wParam);
        m_arrRows.push_back({entry->text, entry->file, entry->line});
        return 0;
    }
    case WM_DEBUG_SELECT_CALLSTACK:
        if (wParam < m_arrRows.size()) {
            m_nSelection = static_cast<int>(wParam);
            if (m_pDebugger != nullptr)
                m_pDebugger->ShowLocals();
        }
        return 0;
    case WM_DEBUG_GET_LEVEL:
        return m_nSelection;
    case WM_DEBUG_CLEAR_LOCALS:
        m_arrLocals.clear();
        return 0;
    case WM_DEBUG_ADD_LOCAL: {
        const LocalVariableEntry* entry = reinterpret_cast<const LocalVariableEntry*>(wParam);
        m_arrLocals.push_back(std::string(entry->name) + " | " + entry->type + " | " + entry->value);
        return 0;
    }
    case WM_DEBUG_REFRESH_WATCHES:
        RefreshWatches();
        return 0;
    default:
        return 0;
    }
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
    m_arrWatchResults.clear();
    for (const std::string& watch : m_arrWatches)
        m_arrWatchResults.push_back(m_pDebugger != nullptr ? m_pDebugger->EvaluateWatch(watch) : std::string());
}

void CCliDebugFrame::PrintRow(int row) const
{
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
    PrintLine("paused");
}

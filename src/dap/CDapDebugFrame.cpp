// The DAP session's frame: the notifications of a debug run turned into the session's events
// and into the rows and locals its requests read.
#include "dap/CDapDebugFrame.h"

#include <cstring>

#include "dap/IDapRunListener.h"
#include "debugger/CDebugger.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"
#include "project/CProject.h"

// Takes debug messages in through WindowProc and keeps the state of the current stop: the mode,
// the call stack rows, the selected row and the locals. Output, pauses, resumes and exits go on to
// the listener after that state is updated, so a listener that reads the frame back sees the new
// state. The project and the listener are held by reference and must outlive the frame.
CDapDebugFrame::CDapDebugFrame(CProject& project, IDapRunListener& listener) : m_project(project), m_listener(listener)
{
}

intptr_t CDapDebugFrame::WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return DispatchDebugMessage(*this, msg, wParam, lParam);
}

bool CDapDebugFrame::SelectRow(int row)
{
    // A bad row leaves the earlier selection in place.
    if (row < 0 || row >= static_cast<int>(m_arrRows.size()))
        return false;
    m_nSelection = row;
    return true;
}

const std::vector<CDapDebugFrame::Local>& CDapDebugFrame::ListLocals()
{
    // ShowLocals refills the list through OnAddLocal before it returns. The row has to be selected
    // first, and the returned reference shows the next listing once one is made. Without a
    // debugger the list is empty.
    m_arrLocals.clear();
    if (m_pDebugger != nullptr)
        m_pDebugger->ShowLocals();
    return m_arrLocals;
}

void CDapDebugFrame::OnDebugOutput(const char* text)
{
    IDapRunListener::OutputKind kind = IDapRunListener::OutputKind::Program;
    // Compares addresses, not characters: a program that prints the same words from another buffer
    // still counts as Program. The null test matters because m_pErrorText is null when no error is
    // being written.
    if (text != nullptr && text == m_pErrorText.load())
        kind = IDapRunListener::OutputKind::Error;
    else if (m_nUIMode == UIMODE_PROJECT && text != nullptr && std::strcmp(text, DebugTexts::kProgramExited) == 0)
        kind = IDapRunListener::OutputKind::Debugger;
    m_listener.OnRunOutput(text != nullptr ? text : "", kind);
}

bool CDapDebugFrame::OnQueryBreakpoint(const char* file, int line)
{
    // With answering switched off the project is not asked, and the run goes past its breakpoints.
    const bool set = m_bAnswerBreakpoints && m_project.IsBreakpoint(file, line);
    if (set)
        m_bBreakpointHit = true;
    return set;
}

void CDapDebugFrame::OnShowPosition(const char*, int)
{
}

void CDapDebugFrame::OnDebugRunning()
{
    // Read before the mode is overwritten, so that a first start is not reported as a resume.
    const bool wasPaused = m_nUIMode == UIMODE_BREAK;
    m_nUIMode = UIMODE_RUN;
    // The only place the flag is cleared; it stays set through the whole stop.
    m_bBreakpointHit = false;
    m_arrRows.clear();
    m_nSelection = -1;
    if (wasPaused)
        m_listener.OnRunResumed();
}

void CDapDebugFrame::OnDebugPaused()
{
    m_nUIMode = UIMODE_BREAK;
    m_listener.OnRunPaused();
}

void CDapDebugFrame::OnDebugExited()
{
    m_nUIMode = UIMODE_PROJECT;
    m_arrRows.clear();
    m_nSelection = -1;
    m_listener.OnRunExited();
}

void CDapDebugFrame::OnClearCallStack()
{
    m_arrRows.clear();
    m_nSelection = -1;
}

void CDapDebugFrame::OnAddCallStack(const CallStackEntry& entry)
{
    // Rows keep their order of arrival, so the index of a row is also the level OnGetLevel
    // reports.
    m_arrRows.push_back({entry.text, entry.file, entry.line});
}

void CDapDebugFrame::OnSelectCallStack(int row)
{
    SelectRow(row);
}

int CDapDebugFrame::OnGetLevel()
{
    // This is -1 while no row is selected.
    return m_nSelection;
}

void CDapDebugFrame::OnClearLocals()
{
    m_arrLocals.clear();
}

void CDapDebugFrame::OnAddLocal(const LocalVariableEntry& entry)
{
    m_arrLocals.push_back({entry.name, entry.type, entry.value});
}

void CDapDebugFrame::ShowMessage(const std::string& text)
{
    m_listener.OnUserMessage(text);
}

bool CDapDebugFrame::GetCursorTarget(CProjectFile*&, int&)
{
    return false;
}

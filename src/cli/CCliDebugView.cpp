// The terminal's view of a debug session: prints what the IDE's panes would show at a stop.
#include "cli/CCliDebugView.h"

#include <cstdio>

#include "debugger/CDebugSession.h"
#include "debugger/DebugMessages.h"

// Turns the session's current state into lines on stdout, reading rows, locals and watches from
// the session each time instead of keeping copies. A change to break mode prints the whole stop,
// while PrintFrame, PrintWatch and PrintVariables serve single commands. SetSession must come
// before the first two, since only OnModeChanged checks for a missing session. The cursor target
// is the one piece of debugging state held here.
CCliDebugView::CCliDebugView(bool reportEnd) : m_bReportEnd(reportEnd)
{
}

void CCliDebugView::SetCursorTarget(CProjectFile* entry, int caretLine)
{
    m_pCursorEntry = entry;
    m_nCursorLine = caretLine;
}

void CCliDebugView::PrintLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CCliDebugView::PrintVariables(const char* kind, const std::vector<DebugVariable>& variables)
{
    for (const DebugVariable& variable : variables)
        PrintLine(std::string(kind) + " " + variable.name + " | " + variable.type + " | " + variable.value);
}

void CCliDebugView::PrintFrame(int row) const
{
    // The caller must have checked the row: a negative one would turn into a huge index.
    PrintRow(static_cast<size_t>(row));
    PrintLocals();
    PrintWatches();
}

void CCliDebugView::PrintWatch(size_t index) const
{
    // The index counts from 0 and must exist; the printed number is one higher, so index 0 appears
    // as "watch 1".
    const DebugWatchRow& watch = m_pSession->GetWatches()[index];
    PrintLine("watch " + std::to_string(index + 1) + " " + watch.expression + " = " + watch.result);
}

// A stop arrives as one batch ending in the mode; the session holds all of it by then.
void CCliDebugView::OnModeChanged(int mode, int previous)
{
    (void)previous;
    if (mode == UIMODE_BREAK && m_pSession != nullptr)
        PrintStop();
}

void CCliDebugView::OnOutput(const char* text, size_t length, DebugOutputKind kind)
{
    (void)kind;
    // The text is written by its length, so it needs no terminating null, and no line feed is
    // added.
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void CCliDebugView::OnRunEnded(int status)
{
    (void)status;
    if (!m_bReportEnd)
        return;
    std::fputs("exited\n", stdout);
    std::fflush(stdout);
}

void CCliDebugView::ShowMessage(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool CCliDebugView::GetCursorTarget(CProjectFile*& entry, int& caretLine)
{
    // A null entry means no target, which is also what the cursor command stores when the project
    // has no such file; the outputs then stay untouched.
    if (m_pCursorEntry == nullptr)
        return false;
    entry = m_pCursorEntry;
    caretLine = m_nCursorLine;
    return true;
}

void CCliDebugView::PrintRow(size_t row) const
{
    const DebugStackRow& r = m_pSession->GetRows()[row];
    PrintLine("#" + std::to_string(row) + " " + r.text + " | " + r.file + ":" + std::to_string(r.line));
}

void CCliDebugView::PrintLocals() const
{
    for (const DebugLocalRow& local : m_pSession->GetLocals())
        PrintLine("local " + local.name + " | " + local.type + " | " + local.value);
}

void CCliDebugView::PrintWatches() const
{
    for (size_t i = 0; i < m_pSession->GetWatches().size(); ++i)
        PrintWatch(i);
}

void CCliDebugView::PrintStop() const
{
    std::string stop = "stopped " + m_pSession->GetStopFile() + ":" + std::to_string(m_pSession->GetStopLine());
    // An error extends the first line instead of adding one, as in "stopped FILE:12 error:
    // MESSAGE", so the block keeps its layout for both kinds of stop.
    if (m_pSession->StoppedAtError())
        stop += " error: " + m_pSession->GetErrorMessage();
    PrintLine(stop);
    for (size_t row = 0; row < m_pSession->GetRows().size(); ++row)
        PrintRow(row);
    PrintLocals();
    PrintWatches();
    PrintLine("paused");
}

// Go to Line: a small dialog asks for a line number; the editor then shows that line in the
// middle of its view with the caret at its start. A number out of range means the nearest line.
#pragma once

#include <wx/dialog.h>

class CLuaEditor;
class wxTextCtrl;

class CGoToLineDlg : public wxDialog {
public:
    CGoToLineDlg(wxWindow* parent, int lineCount, int currentLine);

    // Asks through ShowModalDialog; on OK true with the chosen line (1 to lineCount).
    static bool Ask(wxWindow* parent, int lineCount, int currentLine, int& line);
    // The line an answer names, moved into 1 to lineCount; 0 when the answer is no number.
    static int LineOfAnswer(const wxString& answer, int lineCount);
    // Shows a 1-based line in the middle of the editor's view with the caret at its start.
    static void ShowLine(CLuaEditor& editor, int line);

    bool IsLoaded() const { return m_pLine != nullptr; }
    wxTextCtrl* GetLineText() const { return m_pLine; }

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_pLine = nullptr;
    int m_nLineCount;
    int m_nChosen = 0;
};

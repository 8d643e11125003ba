// The Go to Line dialog (res/goto_line.xrc), its answer and the scroll that centres the line.
#include "editor/CGoToLineDlg.h"

#include <algorithm>
#include <climits>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/CLuaEditor.h"
#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/ScintillaMessages.h"
#include "editor/SearchTexts.h"

using namespace Sci;

// Asks for a line number in a modal dialog, turns the typed text into a line that exists and
// scrolls an editor to it. The constructor leaves m_pLine null when the resource cannot be loaded,
// and Ask then returns false without showing anything. OnOK keeps the parsed line in m_nChosen,
// where 0 means no answer yet. ShowLine needs no dialog and clamps its line again by the editor's
// own count.
CGoToLineDlg::CGoToLineDlg(wxWindow* parent, int lineCount, int currentLine) : m_nLineCount(std::max(1, lineCount))
{
    if (!EnsureXrcResource("goto_line.xrc", "IDD_GOTO_LINE") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_GOTO_LINE"))
        return;
    SetClientSize(ConvertDialogToPixels(wxSize(186, 45)));
    if (auto* label = XRCCTRL(*this, "IDC_GOTO_LABEL", wxStaticText))
        label->SetLabel(wxString::Format(SearchTexts::kLineNumber, m_nLineCount));
    WidenLabelsToFit(this);
    m_pLine = XRCCTRL(*this, "IDC_GOTO_LINE", wxTextCtrl);
    if (m_pLine != nullptr) {
        m_pLine->ChangeValue(wxString::Format("%d", currentLine));
        m_pLine->SelectAll();
        m_pLine->SetFocus();
    }
    Bind(wxEVT_BUTTON, &CGoToLineDlg::OnOK, this, wxID_OK);
}

bool CGoToLineDlg::Ask(wxWindow* parent, int lineCount, int currentLine, int& line)
{
    CGoToLineDlg dialog(parent, lineCount, currentLine);
    if (!dialog.IsLoaded() || ShowModalDialog(dialog) != wxID_OK || dialog.m_nChosen == 0)
        return false;
    line = dialog.m_nChosen;
    return true;
}

int CGoToLineDlg::LineOfAnswer(const wxString& answer, int lineCount)
{
    const std::string text = answer.Strip(wxString::both).utf8_string();
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at == text.size())
        return 0;
    long long number = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return 0;
        // Capping after each digit keeps the product far inside long long, however many digits are
        // typed.
        number = std::min<long long>(number * 10 + (text[at] - '0'), INT_MAX);
    }
    if (negative)
        number = -number;
    // With 120 lines, "0" and "-5" give 1 and "500" gives 120, so a real number never returns the
    // 0 that means no number.
    return static_cast<int>(std::clamp<long long>(number, 1, std::max(1, lineCount)));
}

// A text that is no number keeps the dialog open with the text selected for another try.
void CGoToLineDlg::OnOK(wxCommandEvent& event)
{
    m_nChosen = m_pLine != nullptr ? LineOfAnswer(m_pLine->GetValue(), m_nLineCount) : 0;
    if (m_nChosen == 0) {
        if (m_pLine != nullptr) {
            m_pLine->SetFocus();
            m_pLine->SelectAll();
        }
        return;
    }
    // Skipping lets the dialog's default OK handling end the modal loop.
    event.Skip();
}

void CGoToLineDlg::ShowLine(CLuaEditor& editor, int line)
{
    const int count = static_cast<int>(editor.Call(SCI_GETLINECOUNT));
    const uintptr_t line0 = static_cast<uintptr_t>(std::clamp(line, 1, std::max(1, count)) - 1);
    editor.Call(SCI_ENSUREVISIBLE, line0);
    editor.Call(SCI_GOTOLINE, line0);
    // Folded or wrapped lines make display rows differ from document lines, so the scroll is
    // computed in rows: row 100 on a 40-row screen puts row 80 at the top, and row 5 gives 0.
    const intptr_t shown = editor.Call(SCI_VISIBLEFROMDOCLINE, line0);
    const intptr_t rows = editor.Call(SCI_LINESONSCREEN);
    editor.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uintptr_t>(std::max<intptr_t>(0, shown - rows / 2)));
}

// The Breakpoint dialog (res/breakpoint.xrc).
#include "editor/CBreakpointDlg.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/BreakpointTexts.h"
#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/TextFromBytes.h"
#include "platform/Path.h"

namespace {

// Edits a copy of one breakpoint's options. Ask builds the dialog from the caller's options, runs
// it modally and copies the answer back only on OK, so a cancel or a failed load leaves them as
// they were. The constructor fills the fields, and OnOK reads them back into m_options before it
// closes the dialog.
std::string Utf8(const wxTextCtrl* field)
{
    return field != nullptr ? field->GetValue().utf8_string() : std::string();
}

} // namespace

CBreakpointDlg::CBreakpointDlg(wxWindow* parent, const wxString& title, const BreakpointOptions& options,
                               bool logFirst)
    : m_options(options)
{
    if (!EnsureXrcResource("breakpoint.xrc", "IDD_BREAKPOINT") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_BREAKPOINT"))
        return;
    SetTitle(title);
    SetClientSize(ConvertDialogToPixels(wxSize(260, 110)));
    WidenLabelsToFit(this);
    m_pCondition = XRCCTRL(*this, "IDC_BP_CONDITION", wxTextCtrl);
    m_pHits = XRCCTRL(*this, "IDC_BP_HITS", wxTextCtrl);
    m_pLog = XRCCTRL(*this, "IDC_BP_LOG", wxTextCtrl);
    m_pEnabled = XRCCTRL(*this, "IDC_BP_ENABLED", wxCheckBox);
    if (m_pCondition == nullptr || m_pHits == nullptr || m_pLog == nullptr || m_pEnabled == nullptr) {
        // IsLoaded looks at this pointer alone, so a resource that lacks just one of the four
        // fields must clear it to count as not loaded.
        m_pCondition = nullptr;
        return;
    }
    m_pCondition->ChangeValue(wxString::FromUTF8(options.condition));
    m_pHits->ChangeValue(wxString::FromUTF8(options.GetHitText()));
    m_pLog->ChangeValue(wxString::FromUTF8(options.log));
    m_pEnabled->SetValue(options.enabled);
    wxTextCtrl* first = logFirst ? m_pLog : m_pCondition;
    first->SetFocus();
    first->SelectAll();
    Bind(wxEVT_BUTTON, &CBreakpointDlg::OnOK, this, wxID_OK);
    // Enter in any field is OK, as in the other dialogs.
    Bind(wxEVT_TEXT_ENTER, &CBreakpointDlg::OnOK, this);
}

bool CBreakpointDlg::Ask(wxWindow* parent, const wxString& title, BreakpointOptions& options, bool logFirst)
{
    CBreakpointDlg dialog(parent, title, options, logFirst);
    if (!dialog.IsLoaded() || ShowModalDialog(dialog) != wxID_OK)
        return false;
    options = dialog.GetOptions();
    return true;
}

wxString CBreakpointDlg::TitleFor(const std::string& path, int line)
{
    return wxString::Format(BreakpointTexts::kTitle, TextFromBytes(Path::FileName(path)), line);
}

void CBreakpointDlg::OnOK(wxCommandEvent&)
{
    // The fields are read into a copy, so a refused hit count leaves m_options untouched and the
    // dialog open.
    BreakpointOptions answer = m_options;
    if (!answer.SetHitText(Utf8(m_pHits))) {
        RefuseDialogInput(*this, BreakpointTexts::kBadHits, m_pHits);
        return;
    }
    // Blanks at both ends of the condition are dropped, so one made only of spaces becomes empty;
    // the log message is kept exactly as typed.
    answer.condition = m_pCondition->GetValue().Strip(wxString::both).utf8_string();
    answer.log = Utf8(m_pLog);
    answer.enabled = m_pEnabled->GetValue();
    m_options = answer;
    EndDialogWithOk(*this);
}

// The settings are exchanged with the controls in one order: listing, output, prefix,
// intermediate.
#include "editor/CProjectSettingsDlg.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/WxFilePath.h"
#include "platform/Path.h"
#include "project/ProjectTexts.h"

// Edits a project's build settings in a modal dialog. Ask copies them into the members,
// TransferDataToWindow fills the controls from there, and on OK TransferDataFromWindow brings the
// edits back to the members for Ask to hand out. m_bLoaded is set only once the resource has
// loaded; until then both transfers refuse and Ask returns false without showing anything.
CProjectSettingsDlg::CProjectSettingsDlg(wxWindow* parent)
{
    if (!EnsureXrcResource("dialog_133.xrc", "dialog_133") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "dialog_133"))
        return;
    SetClientSize(ConvertDialogToPixels(wxSize(231, 129)));
    WidenLabelsToFit(this);
    m_bLoaded = true;
    Bind(wxEVT_BUTTON, &CProjectSettingsDlg::OnOK, this, wxID_OK);
}

bool CProjectSettingsDlg::Ask(wxWindow* parent, CProjectSettings& settings)
{
    CProjectSettingsDlg dialog(parent);
    if (!dialog.IsLoaded())
        return false;
    dialog.m_bListing = settings.listing;
    dialog.m_strOutputDir = settings.output;
    dialog.m_strPrefix = settings.prefix;
    dialog.m_strIntermediateDir = settings.intermediate;
    dialog.TransferDataToWindow();
    if (ShowModalDialog(dialog) != wxID_OK)
        return false;
    // The caller's settings are written only from here on, so a cancelled dialog leaves them as
    // they were.
    settings.listing = dialog.m_bListing;
    settings.output = dialog.m_strOutputDir;
    settings.prefix = dialog.m_strPrefix;
    settings.intermediate = dialog.m_strIntermediateDir;
    return true;
}

static wxTextCtrl* TextAt(wxWindow* dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
}

bool CProjectSettingsDlg::TransferDataToWindow()
{
    if (!m_bLoaded)
        return false;
    if (auto* listing = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LISTING)))
        listing->SetValue(m_bListing != 0);
    // ChangeValue sets the text without sending the text event that SetValue would.
    TextAt(this, IDC_OUTPUT)->ChangeValue(WxFilePath::FromBytes(m_strOutputDir));
    TextAt(this, IDC_PREFIX)->ChangeValue(WxFilePath::FromBytes(m_strPrefix));
    TextAt(this, IDC_INTERMEDIATE)->ChangeValue(WxFilePath::FromBytes(m_strIntermediateDir));
    return true;
}

bool CProjectSettingsDlg::TransferDataFromWindow()
{
    if (!m_bLoaded)
        return false;
    // The state is kept as an int of 0 or 1; if the checkbox is not found, the previous value
    // stays.
    if (auto* listing = dynamic_cast<wxCheckBox*>(FindWindow(IDC_LISTING)))
        m_bListing = listing->GetValue() ? 1 : 0;
    m_strOutputDir = WxFilePath::ToBytes(TextAt(this, IDC_OUTPUT)->GetValue());
    m_strPrefix = WxFilePath::ToBytes(TextAt(this, IDC_PREFIX)->GetValue());
    m_strIntermediateDir = WxFilePath::ToBytes(TextAt(this, IDC_INTERMEDIATE)->GetValue());
    return true;
}

// The prefix names the output files inside the output directory: a path there could make a
// build or Clean write or delete outside it.
void CProjectSettingsDlg::OnOK(wxCommandEvent&)
{
    // The edits must be read first, since the check below looks at the member and not at the
    // control. After a refusal the members keep the rejected text, but the dialog has not ended
    // and Ask has copied nothing out.
    TransferDataFromWindow();
    if (!Path::IsPlainName(m_strPrefix)) {
        RefuseDialogInput(*this, ProjectTexts::kPrefixNotPlain, TextAt(this, IDC_PREFIX));
        return;
    }
    EndDialogWithOk(*this);
}

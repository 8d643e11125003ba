// The New Project dialog's behaviour: the type list, the folder browser and the OK checks
// (the same rules corvel-cli applies, CheckNewProjectAnswers).
#include "editor/CNewProjectDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/TextFromBytes.h"
#include "editor/WxFilePath.h"
#include "project/NewProjectRules.h"

// Runs the dialog that asks for a new project's name, folder and type. Ask builds it, shows it
// modally and copies the answers out only after OK. In between, StoreControls reads the text
// controls into the fields and LoadControls writes the fields back; both button handlers store
// first, so typed text is not lost. The table here feeds the type list, and each row carries its
// type as item data, so a choice does not depend on the row order.
static const struct {
    int type;
    const char* text;
} kProjectTypes[] = {
    {PROJECT_TYPE_EMPTY, "Empty Project"},
    {PROJECT_TYPE_HELLO_WORLD, "Hello World Project"},
};

CNewProjectDlg::CNewProjectDlg(wxWindow* parent)
{
    // On failure m_list stays null and no handler is bound; Ask takes the null list as the sign
    // not to show the dialog.
    if (!EnsureXrcResource("dialog_134.xrc", "dialog_134") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "dialog_134"))
        return;
    SetClientSize(ConvertDialogToPixels(wxSize(283, 130)));
    WidenLabelsToFit(this);
    m_list = dynamic_cast<wxListCtrl*>(FindWindow(IDC_TYPES));
    InitTypeList();
    LoadControls();
    Bind(wxEVT_BUTTON, &CNewProjectDlg::OnBrowse, this, IDC_BROWSE);
    Bind(wxEVT_BUTTON, &CNewProjectDlg::OnOK, this, wxID_OK);
}

bool CNewProjectDlg::Ask(wxWindow* parent, CNewProjectAnswers& answers)
{
    CNewProjectDlg dialog(parent);
    if (dialog.m_list == nullptr || ShowModalDialog(dialog) != wxID_OK)
        return false;
    answers.name = dialog.m_strName;
    answers.location = dialog.m_strLocation;
    answers.type = dialog.m_nType;
    return true;
}

// One column "Type" of 70 pixels, the rows with their type as item data, none selected.
void CNewProjectDlg::InitTypeList()
{
    if (m_list == nullptr)
        return;
    // 70 pixels, or as wide as the longest type name in this font.
    int width = 70;
    // A name measuring 50 pixels gives 62, so the column stays at 70, while one measuring 110
    // widens it to 122.
    for (const auto& type : kProjectTypes)
        width = std::max(width, m_list->GetTextExtent(type.text).x + 12);
    m_list->InsertColumn(0, "Type", wxLIST_FORMAT_LEFT, width);
    for (const auto& type : kProjectTypes) {
        const long row = m_list->InsertItem(m_list->GetItemCount(), type.text);
        m_list->SetItemData(row, type.type);
    }
}

void CNewProjectDlg::StoreControls()
{
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_NAME)))
        m_strName = name->GetValue().utf8_string();
    if (auto* location = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_LOCATION)))
        m_strLocation = WxFilePath::ToBytes(location->GetValue());
}

void CNewProjectDlg::LoadControls()
{
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_NAME)))
        name->ChangeValue(wxString::FromUTF8(m_strName));
    if (auto* location = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_LOCATION)))
        location->ChangeValue(WxFilePath::FromBytes(m_strLocation));
}

// Gives the item data of the first selected row, or -1 when none is selected. The search starts at
// -1 so that row 0 is included.
int CNewProjectDlg::SelectedType() const
{
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 ? -1 : static_cast<int>(m_list->GetItemData(row));
}

// The folder browser opens in the current directory; a typed name survives the browse.
void CNewProjectDlg::OnBrowse(wxCommandEvent&)
{
    StoreControls();
    wxDirDialog browser(nullptr, wxString(), wxGetCwd(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (ShowModalDialog(browser) != wxID_OK || browser.GetPath().empty())
        return;
    m_strLocation = WxFilePath::ToBytes(browser.GetPath());
    LoadControls();
}

void CNewProjectDlg::OnOK(wxCommandEvent&)
{
    StoreControls();
    const int type = SelectedType();
    // A refusal leaves the new text in the fields, but the caller's answers stay untouched because
    // Ask copies them only after OK.
    const std::string problem = CheckNewProjectAnswers(m_strName, m_strLocation, type);
    if (!problem.empty()) {
        ShowMessageBox(TextFromBytes(problem), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    m_nType = type;
    EndDialogWithOk(*this);
}

// The controls of the dialog are found by their resource names; the request is exchanged with
// them as a whole.
#include "app/CFindInFilesDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/FileSearchTexts.h"

namespace {
// Gives null both when no control has the name and when it is of another class, so one test covers
// the two cases.
template <class Control>
Control* Find(wxWindow* dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog->FindWindow(XRCID(name)));
}
} // namespace

// The base is built empty and LoadDialog then creates the window from the resource. An early
// return leaves m_bLoaded false, which makes Ask return false without showing anything.
CFindInFilesDlg::CFindInFilesDlg(wxWindow* parent, bool projectOpen) : m_bProjectOpen(projectOpen)
{
    if (!EnsureXrcResource("find_in_files.xrc", "IDD_FIND_IN_FILES") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_FIND_IN_FILES"))
        return;
    // Later code uses these five controls without testing them, so a resource that lacks one
    // counts as not loaded.
    m_bLoaded = Find<wxTextCtrl>(this, "IDC_FIND_WHAT") != nullptr && Find<wxTextCtrl>(this, "IDC_FIND_FOLDER") &&
                Find<wxTextCtrl>(this, "IDC_FIND_TYPES") && Find<wxRadioButton>(this, "IDC_FIND_IN_PROJECT") &&
                Find<wxRadioButton>(this, "IDC_FIND_IN_FOLDER");
    if (!m_bLoaded)
        return;
    GetSizer()->SetSizeHints(this);
    // OnOK does not skip the event, so wxDialog's own handling of the button does not run and a
    // refused request leaves the dialog open.
    Bind(wxEVT_BUTTON, &CFindInFilesDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFindInFilesDlg::OnBrowse, this, XRCID("IDC_FIND_BROWSE"));
    // Bound without an id, so the events of both radio buttons arrive here as they propagate up
    // from the controls.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableWhere(); });
}

bool CFindInFilesDlg::Ask(wxWindow* parent, bool projectOpen, CFindInFilesRequest& request)
{
    CFindInFilesDlg dialog(parent, projectOpen);
    if (!dialog.IsLoaded())
        return false;
    // TransferDataToWindow fills the controls from m_request, so the request has to be in place
    // first.
    dialog.m_request = request;
    dialog.TransferDataToWindow();
    dialog.CentreOnParent();
    if (ShowModalDialog(dialog) != wxID_OK)
        return false;
    // OnOK has read the controls into m_request by now. On every other way out the caller's
    // request keeps its old values.
    request = dialog.m_request;
    return true;
}

bool CFindInFilesDlg::TransferDataToWindow()
{
    if (!m_bLoaded)
        return false;
    auto* what = Find<wxTextCtrl>(this, "IDC_FIND_WHAT");
    // ChangeValue sets the text without sending a text event; with all of it selected, typing
    // replaces the offered word.
    what->ChangeValue(wxString::FromUTF8(m_request.query.text));
    what->SelectAll();
    Find<wxTextCtrl>(this, "IDC_FIND_FOLDER")->ChangeValue(wxString::FromUTF8(m_request.folder));
    Find<wxTextCtrl>(this, "IDC_FIND_TYPES")->ChangeValue(wxString::FromUTF8(m_request.patterns));
    Find<wxCheckBox>(this, "IDC_FIND_MATCH_CASE")->SetValue(m_request.query.matchCase);
    Find<wxCheckBox>(this, "IDC_FIND_WHOLE_WORD")->SetValue(m_request.query.wholeWord);
    Find<wxCheckBox>(this, "IDC_FIND_REGEX")->SetValue(m_request.query.regularExpression);
    auto* project = Find<wxRadioButton>(this, "IDC_FIND_IN_PROJECT");
    // A request for the project falls back to the folder choice when no project can be searched:
    // inProject true with m_bProjectOpen false selects IDC_FIND_IN_FOLDER.
    project->Enable(m_bProjectOpen);
    (m_bProjectOpen && m_request.inProject ? project : Find<wxRadioButton>(this, "IDC_FIND_IN_FOLDER"))->SetValue(true);
    // SetValue sends no radio button event, so the handler bound in the constructor has not run
    // for the choice just made.
    EnableWhere();
    what->SetFocus();
    return true;
}

bool CFindInFilesDlg::TransferDataFromWindow()
{
    if (!m_bLoaded)
        return false;
    m_request.query.text = Find<wxTextCtrl>(this, "IDC_FIND_WHAT")->GetValue().utf8_string();
    m_request.query.matchCase = Find<wxCheckBox>(this, "IDC_FIND_MATCH_CASE")->GetValue();
    m_request.query.wholeWord = Find<wxCheckBox>(this, "IDC_FIND_WHOLE_WORD")->GetValue();
    m_request.query.regularExpression = Find<wxCheckBox>(this, "IDC_FIND_REGEX")->GetValue();
    m_request.inProject = Find<wxRadioButton>(this, "IDC_FIND_IN_PROJECT")->GetValue();
    // Folder and patterns are read even while disabled, so choosing the project does not lose what
    // they held.
    m_request.folder = Find<wxTextCtrl>(this, "IDC_FIND_FOLDER")->GetValue().utf8_string();
    m_request.patterns = Find<wxTextCtrl>(this, "IDC_FIND_TYPES")->GetValue().utf8_string();
    return true;
}

// The folder, its Browse button and the file types belong to the folder choice.
void CFindInFilesDlg::EnableWhere()
{
    const bool folder = Find<wxRadioButton>(this, "IDC_FIND_IN_FOLDER")->GetValue();
    // The Browse button is not among the controls the constructor requires, hence the null test.
    for (const char* name : {"IDC_FIND_FOLDER", "IDC_FIND_BROWSE", "IDC_FIND_TYPES"})
        if (wxWindow* control = FindWindow(XRCID(name)))
            control->Enable(folder);
}

void CFindInFilesDlg::OnBrowse(wxCommandEvent&)
{
    auto* folder = Find<wxTextCtrl>(this, "IDC_FIND_FOLDER");
    // Browsing starts from the folder now in the field; cancelling leaves that text unchanged.
    wxDirDialog browser(this, wxString(), folder->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (ShowModalDialog(browser) == wxID_OK && !browser.GetPath().empty())
        folder->ChangeValue(browser.GetPath());
}

// Why the request cannot be searched ("" when it can), and the field that holds the fault.
std::string CFindInFilesDlg::ProblemOf(const CFindInFilesRequest& request, const char*& field)
{
    std::string problem;
    // This search is only for trying the query and is thrown away. CFindInFiles::Start prepares
    // its own with the same call, so both judge a query alike.
    CFileSearch search;
    // The field is named before each check, so on a fault it already points to the control to
    // correct. After success it still names the folder field and has no meaning.
    field = "IDC_FIND_WHAT";
    if (!search.Prepare(request.query, problem))
        return problem;
    field = "IDC_FIND_FOLDER";
    // The folder matters only for a folder search. A relative one is made absolute first, as Start
    // does before its own check.
    if (!request.inProject && !FileSystem::IsDirectory(Path::MakeAbsolute(request.folder)))
        return FileSearchTexts::NotAFolder(request.folder);
    return std::string();
}

void CFindInFilesDlg::OnOK(wxCommandEvent&)
{
    // ProblemOf judges m_request, not the controls, so they must be read first.
    TransferDataFromWindow();
    const char* field = nullptr;
    if (const std::string problem = ProblemOf(m_request, field); !problem.empty()) {
        RefuseDialogInput(*this, wxString::FromUTF8(problem), Find<wxTextCtrl>(this, field));
        return;
    }
    EndDialogWithOk(*this);
}

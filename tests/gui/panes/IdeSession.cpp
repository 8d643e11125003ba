// The pane tests' session with the real IDE: every step goes through the frame's commands.
#include "panes/IdeSession.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/CCorvelApp.h"
#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "editor/CNewProjectDlg.h"
#include "project/CProjectFile.h"

// Sets the controls directly and hands the dialog a synthetic OK event, so its own handler decides
// whether the input is accepted. The name and location controls must exist as text controls,
// because the cast results are used unchecked.
int AnswerNewProject(CNewProjectDlg& dialog, const std::string& name, const std::string& location, int typeRow)
{
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewProjectDlg::IDC_NAME))->SetValue(wxString::FromUTF8(name));
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewProjectDlg::IDC_LOCATION))->SetValue(wxString::FromUTF8(location));
    // Row 0 is a real choice, so only a negative row leaves the dialog's selection as it was.
    if (typeRow >= 0)
        dialog.m_list->SetItemState(typeRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog.FindWindow(wxID_OK));
    // The event is handled before this call returns, so the return code read next already reflects
    // it.
    dialog.ProcessWindowEvent(ok);
    return dialog.GetReturnCode();
}

// An empty list gives an empty vector. Index i is row i in every column, which lets a caller pair
// names from one column with values from another.
std::vector<std::string> ColumnTexts(const wxListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (long row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column).utf8_string());
    return texts;
}

CIdeSession::CIdeSession()
{
    // The frame may be null here. Cases check Frame() first, since the other methods use the
    // pointer without a test.
    m_pFrame = wxGetApp().StartForTest();
    if (m_pFrame != nullptr) {
        m_pFrame->SetSize(1200, 900);
        m_pFrame->Raise();
    }
    PumpEvents(100);
}

CIdeSession::~CIdeSession()
{
    if (m_pFrame == nullptr)
        return;
    // A case may have closed the window itself.
    if (wxGetApp().GetMainFrame() == m_pFrame)
        m_pFrame->GetDebugger().StopDebuggingAndWait();
    PumpEvents(20);
    // The hook is dropped before closing, so no answer installed by a case reaches a dialog raised
    // by the close.
    SetModalDialogHook({});
    // A window left open here would only fail later, inside the framework's clean-up.
    EXPECT_TRUE(wxGetApp().CloseForTest()) << "the window did not close";
}

bool CIdeSession::NewProject(const std::string& name)
{
    // The lambda holds references to this call's arguments, so the previous hook must be back in
    // place before the method returns. Dialogs of another type are declined with false.
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* newProject = dynamic_cast<CNewProjectDlg*>(&dialog);
        if (newProject == nullptr)
            return false;
        result = AnswerNewProject(*newProject, name, m_dir.Path(), PROJECT_TYPE_EMPTY);
        return true;
    });
    m_pFrame->RunCommand(ID_FILE_NEW_PROJECT);
    SetModalDialogHook(previous);
    PumpEvents(20);
    return m_pFrame->GetProject().IsOpen() && m_pFrame->GetProject().GetProjectName() == name;
}

// The file is on disk before the project hears of it. The entry is then looked up by the same
// path, and callers check it for null.
CProjectFile* CIdeSession::AddFile(const std::string& fileName, const std::string& text)
{
    const std::string path = m_pFrame->GetProject().GetProjectDir() + "/" + fileName;
    WriteFileBytes(path, text);
    m_pFrame->GetProject().AddFile(path);
    PumpEvents(10);
    return m_pFrame->GetProject().FindFile(path);
}

bool CIdeSession::WaitForMode(int mode, int milliseconds)
{
    return WaitUntil([&] { return m_pFrame->GetMode() == mode; }, milliseconds);
}

bool CIdeSession::GoToBreak()
{
    m_pFrame->RunCommand(ID_BUILD_GO);
    if (WaitForMode(UIMODE_BREAK))
        return true;
    // What the build and the run said, to see why the run did not stop.
    for (int tab : {0, 1})
        ADD_FAILURE() << "output tab " << tab << ":\n"
                      << m_pFrame->GetOutputBar()->GetTabView(tab)->GetEditor().GetControl()->GetText().utf8_string();
    return false;
}

// Unlike GoToBreak, a timeout here records no test failure; the caller must check the result.
bool CIdeSession::CommandToBreak(int number)
{
    m_pFrame->RunCommand(number);
    // The resume switches to the running mode at once; the next stop switches back.
    return WaitUntil([&] { return m_pFrame->GetMode() == UIMODE_BREAK && m_pFrame->GetDebugger().IsPaused(); }, 10000);
}

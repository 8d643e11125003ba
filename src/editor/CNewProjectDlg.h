// The New Project dialog (dialog 134): the project's name, its directory and its type. OK
// checks the answers in order and creates the directory; a failed check keeps the dialog open.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "project/IProjectPrompts.h"

class wxListCtrl;

class CNewProjectDlg : public wxDialog {
public:
    enum { IDC_TYPES = 1002, IDC_NAME = 1003, IDC_LOCATION = 1004, IDC_BROWSE = 1005 };

    explicit CNewProjectDlg(wxWindow* parent = nullptr);

    // Shows the dialog through ShowModalDialog; on OK fills `answers` and returns true.
    static bool Ask(wxWindow* parent, CNewProjectAnswers& answers);

    std::string GetProjectName() const { return m_strName; }
    int GetProjectType() const { return m_nType; }
    std::string GetLocation() const { return m_strLocation; }

    // The controls' contents into the fields, and back.
    void StoreControls();
    void LoadControls();

    wxListCtrl* m_list = nullptr;

private:
    void InitTypeList();
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    int SelectedType() const;

    std::string m_strName;
    std::string m_strLocation;
    int m_nType = PROJECT_TYPE_EMPTY;
};

// The Find in Files dialog: the text and how to match it, and where to look (the project's
// files, or a folder and a file pattern). OK is refused, with the reason, for a text that
// cannot be searched for or a folder that does not exist; the dialog then stays open.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "project/CFileSearch.h"

struct CFindInFilesRequest {
    CFileSearchQuery query;
    bool inProject = false;
    std::string folder;
    std::string patterns = "*.lua";
};

class CFindInFilesDlg : public wxDialog {
public:
    // `projectOpen`: the project choice is offered (and otherwise disabled).
    CFindInFilesDlg(wxWindow* parent, bool projectOpen);

    // Shows `request` through ShowModalDialog; on Find copies the answers back and returns true.
    static bool Ask(wxWindow* parent, bool projectOpen, CFindInFilesRequest& request);

    bool IsLoaded() const { return m_bLoaded; }
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    CFindInFilesRequest m_request;

private:
    static std::string ProblemOf(const CFindInFilesRequest& request, const char*& field);
    void EnableWhere();
    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    bool m_bLoaded = false;
    bool m_bProjectOpen = false;
};

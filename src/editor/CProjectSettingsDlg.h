// The Project properties dialog (dialog 133): the four build settings. It checks nothing; OK
// stores every edit, the empty text included.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "project/IProjectPrompts.h"

class CProjectSettingsDlg : public wxDialog {
public:
    enum { IDC_OUTPUT = 1003, IDC_PREFIX = 1005, IDC_LISTING = 1006, IDC_INTERMEDIATE = 1007 };

    explicit CProjectSettingsDlg(wxWindow* parent = nullptr);

    // Shows `settings` through ShowModalDialog; on OK copies the edits back and returns true.
    static bool Ask(wxWindow* parent, CProjectSettings& settings);

    bool IsLoaded() const { return m_bLoaded; }
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int m_bListing = 0;
    std::string m_strOutputDir;
    std::string m_strPrefix;
    std::string m_strIntermediateDir;

private:
    void OnOK(wxCommandEvent& event);

    bool m_bLoaded = false;
};

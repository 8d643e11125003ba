// The Breakpoint dialog: the condition, hit count and log message of one breakpoint, and
// whether it is enabled. A hit count that is not one refuses the OK.
#pragma once

#include <wx/dialog.h>

#include "project/BreakpointOptions.h"

class wxCheckBox;
class wxTextCtrl;

class CBreakpointDlg : public wxDialog {
public:
    // The keyboard starts in the condition field, or in the log message's for a log point.
    CBreakpointDlg(wxWindow* parent, const wxString& title, const BreakpointOptions& options, bool logFirst = false);

    // Asks through ShowModalDialog; on OK true with `options` changed to the answer.
    static bool Ask(wxWindow* parent, const wxString& title, BreakpointOptions& options, bool logFirst = false);
    // "Breakpoint at NAME:LINE".
    static wxString TitleFor(const std::string& path, int line);

    bool IsLoaded() const { return m_pCondition != nullptr; }
    const BreakpointOptions& GetOptions() const { return m_options; }
    wxTextCtrl* GetConditionText() const { return m_pCondition; }
    wxTextCtrl* GetHitsText() const { return m_pHits; }
    wxTextCtrl* GetLogText() const { return m_pLog; }
    wxCheckBox* GetEnabledBox() const { return m_pEnabled; }

private:
    void OnOK(wxCommandEvent& event);

    BreakpointOptions m_options;
    wxTextCtrl* m_pCondition = nullptr;
    wxTextCtrl* m_pHits = nullptr;
    wxTextCtrl* m_pLog = nullptr;
    wxCheckBox* m_pEnabled = nullptr;
};

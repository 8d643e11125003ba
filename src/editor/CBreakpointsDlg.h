// The Breakpoints list (Debug > Breakpoints...): every breakpoint of the project, enabled or
// not, with its condition, hit count and log message; each can be enabled, disabled, edited
// (the Breakpoint dialog, also by a double click) and deleted (also by the Delete key).
#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

class CProject;
class CProjectFile;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxKeyEvent;

class CBreakpointsDlg : public wxDialog {
public:
    // Called after each change of an entry's breakpoints, to redraw its markers.
    using Changed = std::function<void(CProjectFile&)>;

    CBreakpointsDlg(wxWindow* parent, CProject& project, Changed changed);
    static void Show(wxWindow* parent, CProject& project, Changed changed);

    bool IsLoaded() const { return m_pList != nullptr; }
    wxListCtrl* GetList() const { return m_pList; }
    wxButton* GetEnableButton() const { return m_pEnable; }
    // The row's texts, column by column, as shown.
    std::vector<wxString> GetRowTexts(long row) const;

private:
    struct Row {
        CProjectFile* entry;
        int line;
    };

    void Fill(long select);
    long Selected() const;
    void UpdateButtons();
    void OnSelection(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnEnable(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void Edit(long row);
    void Delete(long row);

    CProject& m_project;
    Changed m_changed;
    std::vector<Row> m_rows;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pEnable = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pDelete = nullptr;
};

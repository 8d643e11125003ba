// The watch list: one row per watch expression, with its value, and always one empty row at
// the end where a new watch is typed. Row i < m_arrExpressions.size() holds expression i.
#pragma once

#include <string>
#include <vector>

#include "app/CCJListCtrl.h"

class CWatchList : public CCJListCtrl {
public:
    CWatchList(wxWindow* parent, wxWindowID id, long extraStyle = 0);

    // An empty row at the end, selected.
    void AddNewWatchRow();
    // The user ended editing row's label with `text` (not cancelled).
    void OnEndEdit(long row, const std::string& text);
    // Writes expression row into the row's label and, while the program is paused, its value.
    void UpdateRow(long row);
    // Message 1039: every watch's value, whatever the mode.
    void RefreshAll();

    const std::vector<std::string>& GetExpressions() const { return m_arrExpressions; }

private:
    void OnItemActivated(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);
    wxWindow* RowArea();
    std::string Evaluate(const std::string& expression) const;
    void SetCell(long row, int column, const wxString& text);

    std::vector<std::string> m_arrExpressions;
};

// The call stack pane: one text row per listed stack level of the paused program, an arrow in
// the margin on the selected row. Selecting a row shows its source line and lists its locals.
#pragma once

#include <string>
#include <vector>

#include "app/CNotifyTabBar.h"

class CScintillaView;

class CCallStackBar : public CNotifyTabBar {
public:
    bool Create(CCJMDIFrameWnd* parent, int id, const wxString& caption, const wxSize& size, int side);

    // Message 1031 and every mode switch out of the paused mode.
    void Clear();
    // Message 1032: the row text, the level's file and its 1-based line.
    void AddRow(const char* text, const char* file, int line);
    // Message 1033 and a double-click; rows outside the list are ignored.
    void SelectRow(int row);
    // Message 1034: the selected row, -1 when none.
    int GetSelected() const { return m_nSelected; }
    int GetCurrentLevel() const { return m_nSelected; }

    int GetRowCount() const { return static_cast<int>(m_arrFiles.size()); }
    const std::string& GetRowFile(int row) const { return m_arrFiles[static_cast<size_t>(row)]; }
    unsigned GetRowLine(int row) const { return m_arrLines[static_cast<size_t>(row)]; }
    CScintillaView* GetStackView() const { return m_pView; }

    intptr_t OnViewNotify(CScintillaView* view, wxStyledTextEvent& event) override;

private:
    int m_nSelected = -1;
    std::vector<unsigned> m_arrLines;
    std::vector<std::string> m_arrFiles;
    CScintillaView* m_pView = nullptr;
};

// A report list whose rows are values that open: the locals and the watches panes. A row whose
// value is a table or a function (or the Upvalues node) carries an expander in its first column;
// opening it lists its children below it, indented, each of which opens in turn. Children are
// fetched from the debug session when a row is opened, and again at each stop for the rows that
// stay open. The value cell of a row that can be assigned is edited in place: the typed Lua
// expression's value is assigned to it through the session. The list is virtual: its rows are
// drawn from the lines, so opening a table of a thousand fields writes no row one by one.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/CCJListCtrl.h"
#include "debugger/DebugVariable.h"

class IPausedSession;
class wxTextCtrl;

class CVariableList : public CCJListCtrl {
public:
    enum Expander { kClosed = 0, kOpen = 1, kNone = 2 };

    struct Line {
        int depth;           // 0 for a root row
        int root;            // the root row it is under (or is)
        int parent;          // the reference it is a child of; 0 for a root row
        int index;           // its index among its parent's children (a root's among the roots)
        std::string key;     // names it across stops: the names on the path to it
        DebugVariable variable;
    };

    // `valueColumn` shows the value, `typeColumn` the type (-1 for none).
    CVariableList(wxWindow* parent, wxWindowID id, int valueColumn, int typeColumn, long extraStyle = 0);

    void SetSession(IPausedSession* session) { m_pSession = session; }
    // Root row i is local i of the selected level, and is assigned as such.
    void SetRootsAreLocals(bool locals) { m_bRootsAreLocals = locals; }
    IPausedSession* GetSession() const { return m_pSession; }

    // The rows of a stop or a refresh: `roots` with every open row's children under it. `keys`
    // name the roots across stops. Rows past them (`trailing` of them) are kept at the end.
    void ShowRoots(const std::vector<DebugVariable>& roots, const std::vector<std::string>& keys);
    // Opens a closed row or closes an open one; false when the row does not open.
    bool ToggleRow(long row);
    bool IsOpen(long row) const;
    // Begins editing the value cell of `row`; false when its value cannot be assigned.
    bool EditValue(long row);
    // The editor of a value cell while one is open, else null.
    wxTextCtrl* GetValueEditor() const { return m_pValueEditor; }
    // Why the last assignment failed ("" after one that worked).
    const std::string& GetLastError() const { return m_strLastError; }

    const std::vector<Line>& GetLines() const { return m_arrLines; }
    const Line* LineAt(long row) const;

protected:
    wxString OnGetItemText(long row, long column) const override;
    int OnGetItemImage(long row) const override;
    int OnGetItemColumnImage(long row, long column) const override;

    // How root `root` is assigned: the reference and index of its slot; false when it is not.
    virtual bool RootTarget(int root, int& reference, int& index) const;
    // Rows after the lines that the list keeps (the watch list's new-watch row).
    void SetTrailingRows(long count) { m_nTrailing = count; }
    // The window of the rows, below the header, whose coordinates hit tests take.
    wxWindow* RowArea();
    // Column under a point of the row area (-1 for none) and whether it is on the expander.
    int ColumnAt(const wxPoint& point, bool& onExpander);

    IPausedSession* m_pSession = nullptr;

private:
    void Rebuild();
    void AddChildren(const Line& line, int depth);
    void WriteRows(const std::vector<Line>& before, const std::vector<int>& beforeImages);
    static bool SameRow(const Line& a, const Line& b);
    void OnLeftDown(wxMouseEvent& event);
    void OnActivated(wxListEvent& event);
    void OnListKey(wxListEvent& event);
    void CommitValue(long row, const std::string& text);
    void CloseValueEditor();
    void ReportError(const std::string& name, const std::string& error);

    bool m_bRootsAreLocals = false;
    int m_nValueColumn;
    int m_nTypeColumn;
    long m_nTrailing = 0;
    std::vector<DebugVariable> m_arrRoots;
    std::vector<std::string> m_arrRootKeys;
    std::vector<Line> m_arrLines;
    std::vector<int> m_arrImages;   // the expander of each line's row
    std::set<std::string> m_setOpen;
    // Children fetched since the roots came, by key: a row opened again while the program runs
    // shows what it held at the stop.
    std::vector<std::pair<std::string, std::vector<DebugVariable>>> m_arrFetched;
    wxTextCtrl* m_pValueEditor = nullptr;
    std::string m_strLastError;
};

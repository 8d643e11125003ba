// Rows of values that open: the tree is kept as a list of lines, written into the report list
// in place (only cells whose text changed are written, so a step repaints little).
#include "app/CVariableList.h"

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/AppTexts.h"
#include "debugger/DebugTexts.h"
#include "debugger/IPausedSession.h"
#include "editor/TextFromBytes.h"

namespace {

constexpr int kExpanderSize = 11;
// The expander's part of the first column: the image and its margins.
constexpr int kExpanderZone = kExpanderSize + 8;
constexpr int kIndent = 3;   // spaces before a child's name per level

// A triangle pointing right (closed), down (open), or nothing.
wxBitmap ExpanderBitmap(int kind)
{
    wxImage image(kExpanderSize, kExpanderSize);
    image.InitAlpha();
    for (int y = 0; y < kExpanderSize; ++y)
        for (int x = 0; x < kExpanderSize; ++x) {
            bool on = false;
            if (kind == CVariableList::kClosed)
                on = x >= 3 && x <= 7 && y - 1 >= x - 3 && y - 1 <= 8 - (x - 3) && y >= 1 && y <= 9;
            else if (kind == CVariableList::kOpen)
                on = y >= 3 && y <= 7 && x - 1 >= y - 3 && x - 1 <= 8 - (y - 3) && x >= 1 && x <= 9;
            image.SetRGB(x, y, 80, 80, 80);
            image.SetAlpha(x, y, on ? 255 : 0);
        }
    return wxBitmap(image);
}

int ExpanderOf(const CVariableList::Line& line, const std::set<std::string>& open)
{
    if (line.variable.reference <= 0)
        return CVariableList::kNone;
    return open.count(line.key) != 0 ? CVariableList::kOpen : CVariableList::kClosed;
}

} // namespace

CVariableList::CVariableList(wxWindow* parent, wxWindowID id, int valueColumn, int typeColumn, long extraStyle)
    : CCJListCtrl(parent, id, wxLC_VIRTUAL | extraStyle), m_nValueColumn(valueColumn), m_nTypeColumn(typeColumn)
{
    auto* images = new wxImageList(kExpanderSize, kExpanderSize, false, 3);
    images->Add(ExpanderBitmap(kClosed));
    images->Add(ExpanderBitmap(kOpen));
    images->Add(ExpanderBitmap(kNone));
    AssignImageList(images, wxIMAGE_LIST_SMALL);
    RowArea()->Bind(wxEVT_LEFT_DOWN, &CVariableList::OnLeftDown, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CVariableList::OnActivated, this);
    Bind(wxEVT_LIST_KEY_DOWN, &CVariableList::OnListKey, this);
}

wxWindow* CVariableList::RowArea()
{
    // The generic control names the window of the rows only by a pointer to a class it does not
    // declare, so it is found among the children by address.
    for (wxWindow* child : GetChildren())
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin))
            return child;
    return this;
}

int CVariableList::ColumnAt(const wxPoint& point, bool& onExpander)
{
    int x = 0;
    CalcUnscrolledPosition(point.x, point.y, &x, nullptr);
    onExpander = x >= 0 && x < kExpanderZone;
    for (int column = 0, left = 0; column < GetColumnCount(); ++column) {
        left += GetColumnWidth(column);
        if (x >= 0 && x < left)
            return column;
    }
    return -1;
}

const CVariableList::Line* CVariableList::LineAt(long row) const
{
    if (row < 0 || row >= static_cast<long>(m_arrLines.size()))
        return nullptr;
    return &m_arrLines[static_cast<size_t>(row)];
}

void CVariableList::ShowRoots(const std::vector<DebugVariable>& roots, const std::vector<std::string>& keys)
{
    CloseValueEditor();
    m_arrRoots = roots;
    m_arrRootKeys = keys;
    m_arrRootKeys.resize(roots.size());
    m_arrFetched.clear();
    Rebuild();
}

bool CVariableList::IsOpen(long row) const
{
    const Line* line = LineAt(row);
    return line != nullptr && m_setOpen.count(line->key) != 0;
}

bool CVariableList::ToggleRow(long row)
{
    const Line* line = LineAt(row);
    if (line == nullptr || line->variable.reference <= 0)
        return false;
    CloseValueEditor();
    if (!m_setOpen.erase(line->key))
        m_setOpen.insert(line->key);
    Rebuild();
    return true;
}

void CVariableList::Rebuild()
{
    const std::vector<Line> before = std::move(m_arrLines);
    const std::vector<int> beforeImages = std::move(m_arrImages);
    m_arrLines.clear();
    for (size_t i = 0; i < m_arrRoots.size(); ++i) {
        m_arrLines.push_back({0, static_cast<int>(i), 0, static_cast<int>(i), m_arrRootKeys[i], m_arrRoots[i]});
        if (m_arrRoots[i].reference > 0 && m_setOpen.count(m_arrRootKeys[i]) != 0)
            AddChildren(m_arrLines.back(), 1);
    }
    m_arrImages.clear();
    for (const Line& line : m_arrLines)
        m_arrImages.push_back(ExpanderOf(line, m_setOpen));
    WriteRows(before, beforeImages);
}

// Children are fetched once per set of roots; an open child opens in turn. A value met again
// on the path has no reference (it shows as a reference to the row above), so this ends.
void CVariableList::AddChildren(const Line& line, int depth)
{
    const Line parent = line;   // the lines grow below
    const std::vector<DebugVariable>* children = nullptr;
    for (const auto& [key, fetched] : m_arrFetched)
        if (key == parent.key)
            children = &fetched;
    if (children == nullptr) {
        std::vector<DebugVariable> fetched;
        if (m_pSession == nullptr || !m_pSession->ListChildren(parent.variable.reference, fetched))
            return;
        m_arrFetched.emplace_back(parent.key, std::move(fetched));
        children = &m_arrFetched.back().second;
    }
    const std::vector<DebugVariable> list = *children;
    for (size_t i = 0; i < list.size(); ++i) {
        m_arrLines.push_back({depth, parent.root, parent.variable.reference, static_cast<int>(i),
                              parent.key + '\x1f' + list[i].name, list[i]});
        if (list[i].reference > 0 && m_setOpen.count(m_arrLines.back().key) != 0)
            AddChildren(m_arrLines.back(), depth + 1);
    }
}

bool CVariableList::SameRow(const Line& a, const Line& b)
{
    return a.depth == b.depth && a.variable.name == b.variable.name && a.variable.type == b.variable.type &&
           a.variable.value == b.variable.value;
}

// Every repainted row costs, and at a step most rows stay the same: only rows that changed are
// repainted, and all rows below the first one when the count changed.
void CVariableList::WriteRows(const std::vector<Line>& before, const std::vector<int>& beforeImages)
{
    const long count = static_cast<long>(m_arrLines.size());
    const long previous = static_cast<long>(before.size());
    if (count != previous) {
        long first = 0;
        while (first < count && first < previous && SameRow(m_arrLines[static_cast<size_t>(first)], before[static_cast<size_t>(first)]) &&
               m_arrImages[static_cast<size_t>(first)] == beforeImages[static_cast<size_t>(first)])
            ++first;
        SetItemCount(count + m_nTrailing);
        if (first < count + m_nTrailing)
            RefreshItems(first, count + m_nTrailing - 1);
        return;
    }
    for (long row = 0; row < count; ++row)
        if (!SameRow(m_arrLines[static_cast<size_t>(row)], before[static_cast<size_t>(row)]) ||
            m_arrImages[static_cast<size_t>(row)] != beforeImages[static_cast<size_t>(row)])
            RefreshItem(row);
}

wxString CVariableList::OnGetItemText(long row, long column) const
{
    const Line* line = LineAt(row);
    if (line == nullptr)
        return wxString();
    if (column == 0)
        return wxString(static_cast<size_t>(kIndent * line->depth), ' ') + TextFromBytes(line->variable.name);
    if (column == m_nTypeColumn)
        return TextFromBytes(line->variable.type);
    if (column == m_nValueColumn)
        return TextFromBytes(line->variable.value);
    return wxString();
}

int CVariableList::OnGetItemImage(long row) const
{
    return row >= 0 && row < static_cast<long>(m_arrImages.size()) ? m_arrImages[static_cast<size_t>(row)] : -1;
}

int CVariableList::OnGetItemColumnImage(long row, long column) const
{
    return column == 0 ? OnGetItemImage(row) : -1;
}

// A click on an expander opens or closes its row.
void CVariableList::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    CloseValueEditor();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    bool onExpander = false;
    if (ColumnAt(event.GetPosition(), onExpander) == 0 && onExpander && LineAt(row) != nullptr &&
        LineAt(row)->variable.reference > 0)
        CallAfter([this, row] { ToggleRow(row); });
}

// A double-click on a value cell edits it; elsewhere on a row that opens it opens or closes
// it (the expander has done so already). Return (the pointer elsewhere) does the same for the
// selected row: open or close it, else edit its value.
void CVariableList::OnActivated(wxListEvent& event)
{
    const long row = event.GetIndex();
    const Line* line = LineAt(row);
    if (line == nullptr) {
        event.Skip();
        return;
    }
    const wxPoint point = RowArea()->ScreenToClient(wxGetMousePosition());
    int flags = 0;
    bool onExpander = false;
    const int column = ColumnAt(point, onExpander);
    // The editor comes once the control is done with the click, which moves the focus.
    if (HitTest(point, flags) != row) {
        if (!ToggleRow(row))
            CallAfter([this, row] { EditValue(row); });
    } else if (column == m_nValueColumn) {
        CallAfter([this, row] { EditValue(row); });
    } else if (!(column == 0 && onExpander)) {
        ToggleRow(row);
    }
}

// Right or + opens the selected row, Left or - closes it, F2 edits its value.
void CVariableList::OnListKey(wxListEvent& event)
{
    const long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const int key = event.GetKeyCode();
    const bool open = key == WXK_RIGHT || key == '+' || key == WXK_ADD || key == WXK_NUMPAD_ADD;
    const bool close = key == WXK_LEFT || key == '-' || key == WXK_SUBTRACT || key == WXK_NUMPAD_SUBTRACT;
    if (LineAt(row) != nullptr && ((open && !IsOpen(row)) || (close && IsOpen(row))))
        ToggleRow(row);
    else if (key == WXK_F2 && LineAt(row) != nullptr)
        EditValue(row);
    else
        event.Skip();
}

bool CVariableList::RootTarget(int root, int& reference, int& index) const
{
    if (!m_bRootsAreLocals || m_pSession == nullptr || m_pSession->GetLocalsScope() == 0)
        return false;
    reference = m_pSession->GetLocalsScope();
    index = root;
    return true;
}

bool CVariableList::EditValue(long row)
{
    const Line* line = LineAt(row);
    int reference = 0, index = 0;
    if (line == nullptr || !line->variable.editable || m_pSession == nullptr || !m_pSession->IsPaused())
        return false;
    if (line->depth == 0 && !RootTarget(line->root, reference, index))
        return false;
    CloseValueEditor();
    EnsureVisible(row);
    wxRect rect;
    if (!GetSubItemRect(row, m_nValueColumn, rect))
        return false;
    wxWindow* area = RowArea();
    const wxPoint at = area->ScreenToClient(ClientToScreen(rect.GetPosition()));
    m_pValueEditor = new wxTextCtrl(area, wxID_ANY, TextFromBytes(line->variable.value), at,
                                    wxSize(rect.width, rect.height), wxTE_PROCESS_ENTER);
    m_pValueEditor->SelectAll();
    m_pValueEditor->SetFocus();
    m_pValueEditor->Bind(wxEVT_TEXT_ENTER, [this, row](wxCommandEvent&) {
        const std::string text = m_pValueEditor->GetValue().utf8_string();
        CallAfter([this, row, text] {
            CloseValueEditor();
            CommitValue(row, text);
        });
    });
    m_pValueEditor->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE)
            CallAfter([this] { CloseValueEditor(); });
        else
            key.Skip();
    });
    // Leaving the list for another window ends the edit; the list's own focus moves do not.
    m_pValueEditor->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& focus) {
        focus.Skip();
        wxWindow* next = focus.GetWindow();
        if (next != nullptr && (next == this || next->GetParent() == this))
            return;
        CallAfter([this] { CloseValueEditor(); });
    });
    return true;
}

void CVariableList::CloseValueEditor()
{
    if (m_pValueEditor == nullptr)
        return;
    wxTextCtrl* editor = m_pValueEditor;
    m_pValueEditor = nullptr;
    editor->Hide();
    editor->Destroy();
    SetFocus();
}

void CVariableList::CommitValue(long row, const std::string& text)
{
    const Line* line = LineAt(row);
    if (line == nullptr || text.empty() || m_pSession == nullptr)
        return;
    int reference = line->parent, index = line->index;
    if (line->depth == 0 && !RootTarget(line->root, reference, index))
        return;
    const std::string name = line->variable.name;
    std::string error;
    if (m_pSession->SetVariable(reference, index, text, error))
        ReportError(name, std::string());
    else
        ReportError(name, error);
}

// After a failure the value stays as it was and the status bar says why; a success takes the
// last complaint away.
void CVariableList::ReportError(const std::string& name, const std::string& error)
{
    m_strLastError = error;
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
    if (frame == nullptr)
        return;
    if (error.empty())
        frame->SetStatusText(AppTexts::kReady, 0);
    else
        frame->SetStatusText(TextFromBytes(DebugTexts::kCannotSet + name + ": " + error), 0);
}

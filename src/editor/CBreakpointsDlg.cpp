// The Breakpoints list (res/breakpoints.xrc) over the project's entries.
#include "editor/CBreakpointsDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/BreakpointTexts.h"
#include "editor/CBreakpointDlg.h"
#include "editor/DialogHooks.h"
#include "editor/EmbeddedXrc.h"
#include "editor/TextFromBytes.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

// Lists a project's breakpoints and applies changes straight to the project's entries. Fill builds
// the list and m_rows side by side, so a list row's number is also its index in m_rows. Each
// change follows one path: find the row's entry and line, change the entry, call m_changed, then
// Fill again with the same row number. The rows hold plain pointers to entries the project owns,
// so the project and those entries must outlive their use here.
CBreakpointsDlg::CBreakpointsDlg(wxWindow* parent, CProject& project, Changed changed)
    : m_project(project), m_changed(std::move(changed))
{
    if (!EnsureXrcResource("breakpoints.xrc", "IDD_BREAKPOINTS") ||
        !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_BREAKPOINTS"))
        return;
    m_pList = XRCCTRL(*this, "IDC_BREAKPOINTS_LIST", wxListCtrl);
    m_pEnable = XRCCTRL(*this, "IDC_BREAKPOINTS_ENABLE", wxButton);
    m_pEdit = XRCCTRL(*this, "IDC_BREAKPOINTS_EDIT", wxButton);
    m_pDelete = XRCCTRL(*this, "IDC_BREAKPOINTS_DELETE", wxButton);
    if (m_pList == nullptr || m_pEnable == nullptr || m_pEdit == nullptr || m_pDelete == nullptr) {
        // IsLoaded tests only the list, so a missing button has to clear it too; Show then skips
        // the dialog.
        m_pList = nullptr;
        return;
    }
    using namespace BreakpointTexts;
    const char* columns[] = {kColumnFile, kColumnLine, kColumnCondition, kColumnHits, kColumnLog, kColumnState};
    // Paired by position with the column titles above, and the loop's 6 must match both arrays.
    // Fill writes its texts by the same column numbers.
    const int widths[] = {110, 40, 120, 60, 140, 60};
    for (int i = 0; i < 6; ++i)
        m_pList->AppendColumn(columns[i], wxLIST_FORMAT_LEFT, FromDIP(widths[i]));
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CBreakpointsDlg::OnSelection, this);
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CBreakpointsDlg::OnSelection, this);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CBreakpointsDlg::OnActivated, this);
    m_pList->Bind(wxEVT_KEY_DOWN, &CBreakpointsDlg::OnKey, this);
    m_pEnable->Bind(wxEVT_BUTTON, &CBreakpointsDlg::OnEnable, this);
    m_pEdit->Bind(wxEVT_BUTTON, &CBreakpointsDlg::OnEdit, this);
    m_pDelete->Bind(wxEVT_BUTTON, &CBreakpointsDlg::OnDelete, this);
    // Comes after the columns and buttons are set up, since Fill writes to every column and
    // updates the buttons.
    Fill(0);
    m_pList->SetFocus();
}

void CBreakpointsDlg::Show(wxWindow* parent, CProject& project, Changed changed)
{
    CBreakpointsDlg dialog(parent, project, std::move(changed));
    if (dialog.IsLoaded())
        ShowModalDialog(dialog);
}

void CBreakpointsDlg::Fill(long select)
{
    m_rows.clear();
    m_pList->DeleteAllItems();
    for (const auto& entry : m_project.GetFiles()) {
        for (const auto& [line, options] : entry->GetAllBreakpoints()) {
            // Taken before the push, so the first breakpoint gets row 0 and the list and m_rows
            // stay in step.
            const long row = static_cast<long>(m_rows.size());
            m_rows.push_back({entry.get(), line});
            m_pList->InsertItem(row, TextFromBytes(entry->GetFileName()));
            m_pList->SetItem(row, 1, wxString::Format("%d", line));
            m_pList->SetItem(row, 2, wxString::FromUTF8(options.condition));
            m_pList->SetItem(row, 3, wxString::FromUTF8(options.GetHitText()));
            m_pList->SetItem(row, 4, wxString::FromUTF8(options.log));
            m_pList->SetItem(row, 5, options.enabled ? BreakpointTexts::kEnabled : BreakpointTexts::kDisabled);
        }
    }
    if (!m_rows.empty()) {
        // Keeps the selection inside the new list. With five rows, deleting row 4 calls Fill(4)
        // while four rows remain, and min(4, 3) selects row 3; deleting row 2 instead selects the
        // breakpoint that moved up into its place.
        const long row = std::min<long>(std::max<long>(select, 0), static_cast<long>(m_rows.size()) - 1);
        m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pList->EnsureVisible(row);
    }
    // Called even when no row was selected above, so that an empty list disables the buttons.
    UpdateButtons();
}

std::vector<wxString> CBreakpointsDlg::GetRowTexts(long row) const
{
    std::vector<wxString> texts;
    for (int column = 0; column < m_pList->GetColumnCount(); ++column)
        texts.push_back(m_pList->GetItemText(row, column));
    return texts;
}

long CBreakpointsDlg::Selected() const
{
    const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // A list row that m_rows doesn't hold counts as no selection, so callers can index m_rows with
    // any result that isn't -1.
    return row >= 0 && row < static_cast<long>(m_rows.size()) ? row : -1;
}

void CBreakpointsDlg::UpdateButtons()
{
    const long row = Selected();
    const bool any = row >= 0;
    m_pEdit->Enable(any);
    m_pDelete->Enable(any);
    m_pEnable->Enable(any);
    // The test of any comes first because row is -1 without a selection and must not index m_rows.
    const bool enabled = any && m_rows[row].entry->HasBreakpoint(m_rows[row].line);
    m_pEnable->SetLabel(enabled ? BreakpointTexts::kDisable : BreakpointTexts::kEnable);
}

void CBreakpointsDlg::OnSelection(wxListEvent& event)
{
    // Lets the list's own handling of the event go on as well.
    event.Skip();
    UpdateButtons();
}

void CBreakpointsDlg::OnActivated(wxListEvent& event)
{
    Edit(event.GetIndex());
}

void CBreakpointsDlg::OnKey(wxKeyEvent& event)
{
    // Delete with a modifier goes on to the list like other keys. Without a selection Delete gets
    // -1 and returns at once.
    if (event.GetKeyCode() == WXK_DELETE && event.GetModifiers() == wxMOD_NONE)
        Delete(Selected());
    else
        event.Skip();
}

void CBreakpointsDlg::OnEnable(wxCommandEvent&)
{
    const long row = Selected();
    if (row < 0)
        return;
    // A reference into m_rows, which Fill clears, so it must not be used after that call.
    const Row& at = m_rows[row];
    const BreakpointOptions* found = at.entry->FindBreakpointOptions(at.line);
    BreakpointOptions options = found != nullptr ? *found : BreakpointOptions{};
    options.enabled = !at.entry->HasBreakpoint(at.line);
    at.entry->SetBreakpointOptions(at.line, options);
    // Runs after the entry has changed, so markers redrawn from it show the new state. The
    // callback must not be empty, as calling an empty std::function throws.
    m_changed(*at.entry);
    Fill(row);
}

void CBreakpointsDlg::OnEdit(wxCommandEvent&)
{
    Edit(Selected());
}

void CBreakpointsDlg::OnDelete(wxCommandEvent&)
{
    Delete(Selected());
}

void CBreakpointsDlg::Edit(long row)
{
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return;
    // A copy, so the entry and line stay usable whatever happens to m_rows while the dialog is
    // open.
    const Row at = m_rows[row];
    const BreakpointOptions* found = at.entry->FindBreakpointOptions(at.line);
    BreakpointOptions options = found != nullptr ? *found : BreakpointOptions{};
    if (!CBreakpointDlg::Ask(this, CBreakpointDlg::TitleFor(at.entry->GetPath(), at.line), options))
        return;
    at.entry->SetBreakpointOptions(at.line, options);
    m_changed(*at.entry);
    Fill(row);
}

void CBreakpointsDlg::Delete(long row)
{
    // The row comes from Selected, which gives -1 for no selection.
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return;
    const Row at = m_rows[row];
    at.entry->RemoveBreakpoint(at.line);
    m_changed(*at.entry);
    Fill(row);
}

// The Lua source view: creation, commands with their enable rules, breakpoints, the modified
// flag and printing.
#include "editor/CLuaView.h"

#include <memory>

#include <wx/accel.h>
#include <wx/generic/printps.h>
#include <wx/log.h>
#include <wx/aui/tabmdi.h>
#include <wx/toplevel.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/xrc/xmlres.h>

#include "debugger/DebugMessages.h"
#include "editor/CBreakpointMenu.h"
#include "editor/CLuaDoc.h"
#include "editor/CLuaFrame.h"
#include "editor/CEditorHost.h"
#include "editor/CFindBar.h"
#include "editor/CGoToLineDlg.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/CPrintSpooler.h"
#include "editor/ScintillaMessages.h"
#include "project/CProjectFile.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLuaView, wxView);

namespace {
int ToggleBreakpointId()
{
    return XRCID("ID_TOGGLE_BREAKPOINT");
}

constexpr int kSearchCommands[] = {ID_EDIT_FIND, ID_EDIT_FIND_NEXT, ID_EDIT_FIND_PREVIOUS, ID_EDIT_REPLACE,
                                   ID_EDIT_GOTO_LINE};

constexpr int kEditingCommands[] = {ID_EDIT_TOGGLE_COMMENT, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_RESET};

bool IsSearchCommand(int wxId)
{
    for (int number : kSearchCommands)
        if (WxIdOf(number) == wxId)
            return true;
    return false;
}

// One print job of a view's text: pages laid out when the job starts, drawn one by one. With
// the printer's dialog data, the job prints the selection when that dialog's choice says so.
class CLuaPrintout : public wxPrintout {
public:
    CLuaPrintout(CLuaEditor& editor, bool selectionOnly, const wxString& title,
                 const wxPrintDialogData* choice = nullptr)
        : wxPrintout(title), m_editor(editor), m_bSelectionOnly(selectionOnly), m_pChoice(choice)
    {
    }

    void OnPreparePrinting() override
    {
        MapScreenSizeToPage();
        const bool selectionOnly = m_pChoice != nullptr ? m_pChoice->GetSelection() : m_bSelectionOnly;
        m_editor.PreparePrint(*GetDC(), GetLogicalPageRect(), selectionOnly, m_nPages);
    }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override
    {
        *minPage = m_nPages > 0 ? 1 : 0;
        *maxPage = m_nPages;
        *pageFrom = *minPage;
        *pageTo = m_nPages;
    }
    bool HasPage(int page) override { return page >= 1 && page <= m_nPages; }
    bool OnPrintPage(int page) override
    {
        MapScreenSizeToPage();
        m_editor.PrintPage(*GetDC(), page, GetLogicalPageRect());
        return true;
    }
    void OnEndPrinting() override { m_editor.EndPrint(); }

private:
    CLuaEditor& m_editor;
    bool m_bSelectionOnly;
    const wxPrintDialogData* m_pChoice;
    int m_nPages = 0;
};
} // namespace

CLuaView::CLuaView()
{
    for (int id : {wxID_UNDO, wxID_REDO, wxID_CUT, wxID_COPY, wxID_PASTE, wxID_CLEAR, wxID_SELECTALL})
        Bind(wxEVT_MENU, &CLuaView::OnCommand, this, id);
    Bind(wxEVT_MENU, &CLuaView::OnCommand, this, ToggleBreakpointId());
    for (int number : kSearchCommands)
        Bind(wxEVT_MENU, &CLuaView::OnSearchCommand, this, WxIdOf(number));
    for (int number : kEditingCommands)
        Bind(wxEVT_MENU, &CLuaView::OnEditingCommand, this, WxIdOf(number));
    Bind(wxEVT_MENU, &CLuaView::OnPrint, this, wxID_PRINT);
    Bind(wxEVT_MENU, &CLuaView::OnPrintPreview, this, wxID_PREVIEW);
}

CLuaDoc* CLuaView::GetLuaDocument() const
{
    return dynamic_cast<CLuaDoc*>(GetDocument());
}

CLuaFrame* CLuaView::GetLuaFrame() const
{
    return dynamic_cast<CLuaFrame*>(GetFrame());
}

bool CLuaView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    wxAuiMDIParentFrame* parent = CEditorHost::Get().GetDocumentParent();
    if (parent == nullptr)
        return false;
    auto* frame = new CLuaFrame(doc, this, parent, doc->GetUserReadableName());
    if (!m_editor.Create(frame, EDITOR_ID)) {
        frame->Destroy();
        return false;
    }
    m_editor.InitSourceMargins();
    m_editor.InitLuaStyles();
    m_editor.InitSourceEditing();

    wxStyledTextCtrl* ctrl = m_editor.GetControl();
    ctrl->Bind(wxEVT_STC_SAVEPOINTREACHED, &CLuaView::OnSavePointReached, this);
    ctrl->Bind(wxEVT_STC_SAVEPOINTLEFT, &CLuaView::OnSavePointLeft, this);
    ctrl->Bind(wxEVT_STC_MARGINCLICK, &CLuaView::OnMarginClick, this);
    ctrl->Bind(wxEVT_STC_MARGIN_RIGHT_CLICK, &CLuaView::OnMarginRightClick, this);
    ctrl->Bind(wxEVT_CONTEXT_MENU, &CLuaView::OnContextMenu, this);
    ctrl->Bind(wxEVT_IDLE, &CLuaView::OnEditorIdle, this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ctrl, 1, wxEXPAND);
    frame->SetSizer(sizer);
    SetFrame(frame);
    frame->Show(true);
    frame->Layout();
    return true;
}

void CLuaView::OnDraw(wxDC*)
{
    // The control paints itself.
}

void CLuaView::OnUpdate(wxView* sender, wxObject* hint)
{
    wxView::OnUpdate(sender, hint);
    // Keys in a source window follow the main frame's table, which changes with the mode.
    if (!m_bKeyTableRemoved && GetFrame() != nullptr) {
        GetFrame()->SetAcceleratorTable(wxNullAcceleratorTable);
        m_bKeyTableRemoved = true;
    }
}

bool CLuaView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    wxView::Activate(false);
    if (deleteWindow && GetFrame() != nullptr) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}

void CLuaView::Activate()
{
    if (CLuaFrame* frame = GetLuaFrame()) {
        auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(frame->GetParent() != nullptr ? wxGetTopLevelParent(frame) : nullptr);
        // Each stop of a run comes here: a window already in front is not raised again (a
        // raise makes the whole main window repaint).
        if (parent == nullptr || parent->GetActiveChild() != frame)
            frame->Activate();
        // A main window not shown yet (a document opened at the start) is not raised: that would
        // show it before its menus are final, which then lays it out again.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(frame));
        if (top != nullptr && top != frame && top->IsShown() && !top->IsActive())
            top->Raise();
    }
    // SCI_GRABFOCUS does not move the toolkit's keyboard focus: the window's own call does.
    if (wxWindow::FindFocus() != m_editor.GetControl())
        m_editor.GetControl()->SetFocus();
}

void CLuaView::CloseFrame()
{
    if (GetFrame() != nullptr)
        GetFrame()->Close();
}

void CLuaView::ToggleBreakpoint(int line)
{
    CLuaDoc* doc = GetLuaDocument();
    CProjectFile* entry = doc != nullptr ? doc->GetProjectFile() : nullptr;
    if (entry == nullptr)
        return;
    // A click on a disabled breakpoint removes it, as on any other.
    if (m_editor.HasDisabledMarker(line)) {
        CBreakpointMenu::Remove(*this, line);
        return;
    }
    line = CEditorHost::Get().BreakpointToggleLine(*entry, line);
    if (line == 0)
        return;
    if (m_editor.ToggleBreakpointMarker(line))
        entry->AddBreakpoint(line);
    else
        entry->RemoveBreakpoint(line);
}

bool CLuaView::IsCommandEnabled(int wxId) const
{
    switch (wxId) {
    case wxID_UNDO:
        return m_editor.CanUndo();
    case wxID_REDO:
        return m_editor.CanRedo();
    case wxID_CUT:
    case wxID_COPY:
    case wxID_CLEAR:
        return m_editor.HasSelection();
    case wxID_PASTE:
        return CanPasteCached();
    case wxID_SELECTALL:
    case wxID_PRINT:
    case wxID_PREVIEW:
        return true;
    default:
        break;
    }
    if (wxId == ToggleBreakpointId()) {
        const CLuaDoc* doc = GetLuaDocument();
        return doc != nullptr && doc->HasProjectFile();
    }
    if (wxId == WxIdOf(ID_EDIT_REPLACE) || wxId == WxIdOf(ID_EDIT_TOGGLE_COMMENT))
        return m_editor.Call(Sci::SCI_GETREADONLY) == 0;
    if (wxId == WxIdOf(ID_VIEW_ZOOM_IN) || wxId == WxIdOf(ID_VIEW_ZOOM_OUT) || wxId == WxIdOf(ID_VIEW_ZOOM_RESET))
        return true;
    return IsSearchCommand(wxId);
}

CFindBar* CLuaView::GetFindBar()
{
    if (m_pFindBar == nullptr && GetFrame() != nullptr && GetFrame()->GetSizer() != nullptr) {
        m_pFindBar = new CFindBar(GetFrame(), m_editor);
        GetFrame()->GetSizer()->Add(m_pFindBar, 0, wxEXPAND);
    }
    return m_pFindBar;
}

void CLuaView::OnSearchCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == WxIdOf(ID_EDIT_GOTO_LINE)) {
        int line = 0;
        if (CGoToLineDlg::Ask(wxGetTopLevelParent(GetFrame()), static_cast<int>(m_editor.Call(Sci::SCI_GETLINECOUNT)),
                              m_editor.GetCurrentLine(), line))
            CGoToLineDlg::ShowLine(m_editor, line);
        m_editor.GetControl()->SetFocus();
        return;
    }
    CFindBar* bar = GetFindBar();
    if (bar == nullptr)
        return;
    if (id == WxIdOf(ID_EDIT_FIND) || id == WxIdOf(ID_EDIT_REPLACE))
        bar->Open(id == WxIdOf(ID_EDIT_REPLACE));
    else
        bar->FindAgain(id == WxIdOf(ID_EDIT_FIND_NEXT));
}

void CLuaView::OnEditingCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == WxIdOf(ID_EDIT_TOGGLE_COMMENT))
        m_editor.ToggleLineComments();
    else if (id == WxIdOf(ID_VIEW_ZOOM_IN))
        m_editor.ZoomIn();
    else if (id == WxIdOf(ID_VIEW_ZOOM_OUT))
        m_editor.ZoomOut();
    else if (id == WxIdOf(ID_VIEW_ZOOM_RESET))
        m_editor.ResetZoom();
}

bool CLuaView::CanPasteCached() const
{
    constexpr long long kFreshMs = 500;
    const long long now = wxGetLocalTimeMillis().GetValue();
    if (m_nCanPasteAt == 0 || now - m_nCanPasteAt >= kFreshMs || now < m_nCanPasteAt) {
        m_bCanPaste = m_editor.CanPaste();
        m_nCanPasteAt = now;
    }
    return m_bCanPaste;
}

void CLuaView::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case wxID_UNDO: m_editor.Undo(); return;
    case wxID_REDO: m_editor.Redo(); return;
    case wxID_CUT: m_editor.Cut(); return;
    case wxID_COPY: m_editor.Copy(); return;
    case wxID_PASTE: m_editor.Paste(); return;
    case wxID_CLEAR: m_editor.Clear(); return;
    case wxID_SELECTALL: m_editor.SelectAll(); return;
    default: break;
    }
    if (event.GetId() == ToggleBreakpointId())
        ToggleBreakpoint(m_editor.GetCurrentLine());
}

wxPrintout* CLuaView::OnCreatePrintout()
{
    return CreatePrintout(false);
}

wxPrintout* CLuaView::CreatePrintout(bool selectionOnly)
{
    return new CLuaPrintout(m_editor, selectionOnly, GetDocument() ? GetDocument()->GetUserReadableName() : "");
}

// The paper, orientation and printer of File > Print Setup, kept for the whole session.
wxPrintData& CLuaView::PrintSetupData()
{
    return GetDocumentManager()->GetPageSetupDialogData().GetPrintData();
}

void CLuaView::OnPrint(wxCommandEvent&)
{
    wxPrintDialogData data(PrintSetupData());
    // The print dialog offers the selection only when there is one, and then starts on it.
    const bool selection = m_editor.HasSelection();
    data.EnableSelection(selection);
    data.SetSelection(selection);
    data.SetAllPages(!selection);
    // The printer's own dialog runs the job; a test's hook answers a dialog of the same data.
    bool prompt = true;
    {
        std::unique_ptr<wxPrintDialogBase> dialog(wxPrintFactory::GetFactory()->CreatePrintDialog(GetFrame(), &data));
        int answer = wxID_CANCEL;
        if (dialog != nullptr && AnswerModalDialogByHook(*dialog, answer)) {
            if (answer != wxID_OK)
                return;
            data = dialog->GetPrintDialogData();
            prompt = false;
        }
    }
    // A job answered to go to a file is rendered as PostScript, as the command line's printing
    // does: the desktop's printer would first wait for a print server.
    std::unique_ptr<wxPrinterBase> printer;
    if (!prompt && data.GetPrintData().GetPrintMode() == wxPRINT_MODE_FILE)
        printer = std::make_unique<wxPostScriptPrinter>(&data);
    else
        printer = std::make_unique<wxPrinter>(&data);
    CLuaPrintout printout(m_editor, false, GetDocument() ? GetDocument()->GetUserReadableName() : "",
                          &printer->GetPrintDialogData());
    wxLogNull quiet;   // the PostScript renderer's font-metric notes
    if (printer->Print(GetFrame(), &printout, prompt))
        PrintSetupData() = printer->GetPrintDialogData().GetPrintData();
}

bool CLuaView::PrintDirect(const std::string& printer, std::string& reason)
{
    std::unique_ptr<wxPrintout> printout(CreatePrintout(false));
    CPrintSpooler spooler(printer);
    return spooler.Print(*printout, reason);
}

void CLuaView::OnPrintPreview(wxCommandEvent&)
{
    auto* preview = new wxPrintPreview(CreatePrintout(false), CreatePrintout(false), &PrintSetupData());
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(GetFrame()), "Print Preview");
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show(true);
}

void CLuaView::OnSavePointReached(wxStyledTextEvent&)
{
    if (GetDocument() != nullptr)
        GetDocument()->Modify(false);
}

void CLuaView::OnSavePointLeft(wxStyledTextEvent&)
{
    if (GetDocument() != nullptr)
        GetDocument()->Modify(true);
}

void CLuaView::OnMarginClick(wxStyledTextEvent& event)
{
    if (event.GetMargin() != 1)
        return;
    const int line = static_cast<int>(m_editor.Call(Sci::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(event.GetPosition()))) + 1;
    ToggleBreakpoint(line);
}

void CLuaView::OnMarginRightClick(wxStyledTextEvent& event)
{
    if (event.GetMargin() != 1)
        return;
    const int line = static_cast<int>(m_editor.Call(Sci::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(event.GetPosition()))) + 1;
    CBreakpointMenu::Show(*this, line);
}

// The margins have the breakpoint menu: the editing menu is the text's alone.
void CLuaView::OnContextMenu(wxContextMenuEvent& event)
{
    wxStyledTextCtrl* ctrl = m_editor.GetControl();
    const wxPoint at = ctrl->ScreenToClient(event.GetPosition());
    if (event.GetPosition() != wxDefaultPosition && at.x >= 0 && at.x < ctrl->GetMarginWidth(0) + ctrl->GetMarginWidth(1))
        return;
    event.Skip();
}

void CLuaView::OnEditorIdle(wxIdleEvent& event)
{
    event.Skip();
    // A project opened (or a file added to it) after the document: draw the entry's markers
    // now, so a later save-all keeps the stored breakpoints.
    const CLuaDoc* doc = GetLuaDocument();
    CProjectFile* entry = doc != nullptr ? doc->GetProjectFile() : nullptr;
    if (entry == m_pShownEntry)
        return;
    m_pShownEntry = entry;
    if (entry != nullptr)
        entry->ApplyBreakpointMarkers(m_editor);
}

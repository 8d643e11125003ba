// The view of a Lua source document: a coloured Lua editor with line numbers and a breakpoint
// margin filling its document window, with a find bar under it when asked for. It runs the Edit
// commands (searching and Go to Line too) and the Print commands, turns the editor's save point
// into the document's modified flag and keeps breakpoints of editor and project entry in step.
#pragma once

#include <string>

#include <wx/docview.h>
#include <wx/stc/stc.h>

#include "editor/CLuaEditor.h"

class CFindBar;
class CLuaDoc;
class CLuaFrame;
class CProjectFile;
class wxPrintData;
class wxPrintout;

class CLuaView : public wxView {
public:
    enum { EDITOR_ID = 101 };

    CLuaView();

    CLuaEditor& GetEditor() { return m_editor; }
    CLuaDoc* GetLuaDocument() const;
    CLuaFrame* GetLuaFrame() const;

    // Brings the document window and the main window forward and gives the editor the focus.
    void Activate();
    using wxView::Activate;
    // Closes the document window as the user would (the document asks about unsaved text).
    void CloseFrame();
    // Toggles the breakpoint of a 1-based line; during a debug run the nearest line with code.
    void ToggleBreakpoint(int line);
    // The enable rule of the commands the view handles.
    bool IsCommandEnabled(int wxId) const;
    // The find bar under the editor, made hidden on first use.
    CFindBar* GetFindBar();

    // The entry whose markers the editor shows, remembered to notice a project opened later.
    void SetShownEntry(CProjectFile* entry) { m_pShownEntry = entry; }

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    wxPrintout* OnCreatePrintout() override;
    // A printout of the whole text, or of the selection only.
    wxPrintout* CreatePrintout(bool selectionOnly);
    // The whole document to `printer` (the default one when empty) with no dialog. False with
    // the reason when nothing was printed.
    bool PrintDirect(const std::string& printer, std::string& reason);

    CLuaEditor m_editor;

private:
    void OnCommand(wxCommandEvent& event);
    void OnSearchCommand(wxCommandEvent& event);
    void OnEditingCommand(wxCommandEvent& event);
    wxPrintData& PrintSetupData();
    void OnPrint(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnSavePointReached(wxStyledTextEvent& event);
    void OnSavePointLeft(wxStyledTextEvent& event);
    void OnMarginClick(wxStyledTextEvent& event);
    void OnMarginRightClick(wxStyledTextEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnEditorIdle(wxIdleEvent& event);

    bool CanPasteCached() const;

    bool m_bKeyTableRemoved = false;
    // Asking the clipboard is a round trip to the X server that also serves events; the
    // enable rule runs on every idle turn, so its answer is kept for a moment.
    mutable bool m_bCanPaste = false;
    mutable long long m_nCanPasteAt = 0;
    CProjectFile* m_pShownEntry = nullptr;
    CFindBar* m_pFindBar = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CLuaView);
};

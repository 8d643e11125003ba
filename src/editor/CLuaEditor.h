// The one wrapper of the editing control: every operation reaches the control through Call with
// the control's documented message numbers. Source views, text panes and the call stack pane
// each own one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/stc/stc.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include "project/BreakpointOptions.h"
#include "project/IBreakpointMarkers.h"

class CProjectFile;
class wxDC;
class wxFile;

class CLuaEditor : public IBreakpointMarkers {
public:
    // Markers 2 to 4 lie over a breakpoint that is not plain: a condition or hit count, a log
    // point, a disabled breakpoint (which has no marker 0).
    enum {
        LINE_MARKER_BREAKPOINT = 0,
        LINE_MARKER_CURRENT = 1,
        LINE_MARKER_CONDITIONAL = 2,
        LINE_MARKER_LOG = 3,
        LINE_MARKER_DISABLED = 4,
    };
    static constexpr size_t kBlockSize = 131072;

    CLuaEditor() = default;
    ~CLuaEditor() override;
    CLuaEditor(const CLuaEditor&) = delete;
    CLuaEditor& operator=(const CLuaEditor&) = delete;

    // Creates the control as a child of `parent`; false when it cannot be created.
    bool Create(wxWindow* parent, int id);
    wxStyledTextCtrl* GetControl() const { return m_pCtrl.get(); }
    bool IsCreated() const { return m_pCtrl.get() != nullptr; }

    intptr_t Call(int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;

    void InitSourceMargins();
    void InitListMargins();
    void InitLuaStyles();
    // Source views only: matching brackets, kept indentation and the margin fitted to the zoom.
    void InitSourceEditing();

    // Lines are 1-based unless named otherwise.
    int LineFromPoint(const wxPoint& client) const;
    bool ToggleBreakpointMarker(int line);
    bool HasBreakpointMarker(int line) const;
    void ClearBreakpointMarkers() override;
    void AddBreakpointMarker(int line) override;
    void AddBreakpointOptionsMarker(int line, const BreakpointOptions& options) override;
    // A disabled breakpoint's marker is on the line.
    bool HasDisabledMarker(int line) const;
    // The options of the breakpoint marked on the line (where the text has moved it), or null.
    const BreakpointOptions* FindOptionsMarker(int line) const;
    // Makes the entry's breakpoints and their options those the markers show now, telling the
    // entry only when they differ.
    void SyncBreakpoints(CProjectFile& entry) const;
    void SetCurrentLine(int line);
    int GetCurrentMarkerLine() const; // line of marker 1, 0 when none
    void StoreBreakpoints(CProjectFile& entry) const;
    void SetStackMarker(int line0);

    // The whole text becomes the file's bytes; false when the file could not be read.
    bool Load(wxFile& file);
    void SetSavePoint() { Call(2014); }
    bool IsModified() const;
    // The text as the file's bytes, and back (the save point is set, the caret at the start).
    std::string GetBytes() const;
    void SetBytes(const std::string& bytes);
    // True when the text is not valid UTF-8 and is shown in the single-byte code page.
    bool IsSingleByte() const { return m_bSingleByte; }
    // How typed lines end: SC_EOL_LF, SC_EOL_CRLF or SC_EOL_CR.
    int GetLineEndMode() const { return m_nLineEndMode; }

    bool CanUndo() const;
    void Undo();
    bool CanRedo() const;
    void Redo();
    void SelectAll();
    bool HasSelection() const;
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    bool CanPaste() const;
    void GrabFocus();

    void SetReadOnly(bool readOnly);
    void AddText(const char* text, size_t length);
    void ClearAll();
    std::string GetLine(int line) const;
    void GotoLastLine();
    int GetCurrentLine() const;
    int GetCaretLine() const { return GetCurrentLine(); }
    void GetSelection(int& start, int& end) const;

    // The caret's 1-based line and column (tabs counted to their stop).
    void GetCaretLineColumn(int& line, int& column) const;
    // The bracket at or before the caret and its partner, or -1: what is highlighted now.
    long GetBraceAt() const { return m_nBraceAt; }
    long GetBraceMatch() const { return m_nBraceMatch; }
    // Adds "-- " at the start of each line of the selection (or the caret's line), or removes
    // it when every line that is not empty starts with "--"; one undo step.
    void ToggleLineComments();
    void ZoomIn();
    void ZoomOut();
    void ResetZoom();

    // Printing: pages of the whole text or of the selection, laid out on `page` of `dc`.
    bool PreparePrint(wxDC& dc, const wxRect& page, bool selectionOnly, int& pageCount);
    int PrintPage(wxDC& dc, int page, const wxRect& drawRect);
    void EndPrint();
    const std::vector<uint32_t>& GetPageStarts() const { return m_pageStarts; }

    // The value tip of the hover; the mode and the value come from the editor host.
    void OnHover(const wxPoint& client);
    bool IsCallTipShowing() const;
    const std::string& GetCallTipText() const { return m_strCallTip; }
    // The text position the last tip was anchored at.
    long GetCallTipStart() const { return m_nCallTipStart; }

private:
    void OnMouseMove(wxMouseEvent& event);
    void ApplyLineEndMode();
    void HighlightBraces();
    void IndentNewLine(int typed);
    long BraceNear(long caret) const;
    bool IsCodeAt(long position) const;
    void GetSelectedLines(intptr_t& first, intptr_t& last) const;
    std::string LineHead(intptr_t line) const;
    void FitLineNumberMargin();
    long LastPrintedPosition(long end) const;
    std::string GetTextRange(long from, long to) const;

    wxWeakRef<wxStyledTextCtrl> m_pCtrl;
    bool m_bSingleByte = false;
    int m_nLineEndMode = 2; // SC_EOL_LF
    std::vector<uint32_t> m_pageStarts;
    long m_nPrintEnd = 0;
    std::string m_strCallTip;
    long m_nCallTipStart = -1;
    long m_nBraceAt = -1;
    long m_nBraceMatch = -1;
    // The options of each marker 2 to 4, by the marker's handle (the control moves markers with
    // the text, so the handle finds the line).
    struct OptionsMarker {
        int handle;
        BreakpointOptions options;
    };
    std::vector<OptionsMarker> m_optionsMarkers;
    void RemoveOptionsMarkers(int line);
};

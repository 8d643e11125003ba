// A read-only text pane (an output tab, the call stack): a panel filled by one editor that
// only its own operations write to. The control's notifications go to the hosting bar.
#pragma once

#include <string>

#include <wx/panel.h>

#include "editor/CLuaEditor.h"

class CScintillaView : public wxPanel {
public:
    explicit CScintillaView(wxWindow* parent);
    // With a pane id taken earlier (ReservePaneId), for a pane made after others.
    CScintillaView(wxWindow* parent, int paneId);

    CLuaEditor& GetEditor() { return m_editor; }
    const CLuaEditor& GetEditor() const { return m_editor; }
    int GetEditorId() const { return m_nEditorId; }

    void ClearText();
    // Adds the text at the caret and shows the end.
    void AppendText(const std::string& text);
    void AppendText(const char* text, size_t length);

    // The control id that the next pane's editor takes.
    static int PeekNextPaneId() { return s_nNextPaneId; }
    static int ReservePaneId() { return s_nNextPaneId++; }

    CLuaEditor m_editor;

private:
    void OnSize(wxSizeEvent& event);
    void OnNotify(wxStyledTextEvent& event);

    int m_nEditorId = 0;
    static int s_nNextPaneId;
};

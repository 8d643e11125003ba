// The find bar of a document window: a strip under the editor with the text to find, for
// Replace the text to put in its place, match case, whole word and regular expression, and what
// the last search came to. Nothing it finds or misses is ever a message box: the result is
// shown in the bar and in the status bar. The last search is shared by every document, so F3
// goes on with it in any of them.
#pragma once

#include <wx/panel.h>

#include "editor/CTextSearch.h"

class CLuaEditor;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CFindBar : public wxPanel {
public:
    // The bar starts hidden; `parent` lays it out under the editor.
    CFindBar(wxWindow* parent, CLuaEditor& editor);

    // Shows the bar (with the replace row for Replace), takes the selection or the word at the
    // caret as the text to find and puts the keyboard in that text.
    void Open(bool replace);
    // Hides the bar; the keyboard goes back to the editor.
    void Close();
    // Find Next and Find Previous: the last search again (the word at the caret when there was
    // none yet); with nothing to search for the bar opens.
    void FindAgain(bool forward);
    void ReplaceOnce();
    void ReplaceAll();

    bool IsReplaceShown() const;
    wxTextCtrl* GetFindText() const { return m_pFindText; }
    wxTextCtrl* GetReplaceText() const { return m_pReplaceText; }
    // The result of the last search as the bar shows it; empty after a plain hit.
    wxString GetMessage() const;

private:
    void OnKey(wxKeyEvent& event);
    void OnOption(wxCommandEvent& event);
    bool RunMnemonic(int key);
    bool FindFromBar(bool forward);
    void ShowReplaceRow(bool show);
    CSearchOptions ReadOptions() const;
    void ShowOptions(const CSearchOptions& options);
    void Report(CTextSearch::Result result, bool forward, const std::string& text);
    void ShowMessage(const wxString& text, bool failure);
    std::string StartingText() const;
    std::string TextBetween(long from, long to) const;

    CLuaEditor& m_editor;
    wxTextCtrl* m_pFindText = nullptr;
    wxTextCtrl* m_pReplaceText = nullptr;
    wxCheckBox* m_pMatchCase = nullptr;
    wxCheckBox* m_pWholeWord = nullptr;
    wxCheckBox* m_pRegularExpression = nullptr;
    wxStaticText* m_pMessage = nullptr;
};

// The find bar: its controls from res/find_bar.xrc, the keys of its texts, the searches it runs
// through CTextSearch and the result it shows in itself and in the status bar.
#include "editor/CFindBar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "editor/CLuaEditor.h"
#include "editor/EmbeddedXrc.h"
#include "editor/ScintillaMessages.h"
#include "editor/SearchTexts.h"

using namespace Sci;

namespace {
// The last search of any document, and what replaced its hits.
CSearchOptions s_lastSearch;
std::string s_lastReplacement;

// A selection longer than this, or of more than one line, is not taken as the text to find.
constexpr long kMaxStartingText = 200;

// The status bar's first field shows a search's result until the next search has none; it then
// gets back the text it had before, unless someone has written another one meanwhile.
wxString s_statusShown;
wxString s_statusBefore;

wxStatusBar* StatusBarOf(wxWindow* window)
{
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(window));
    return frame != nullptr ? frame->GetStatusBar() : nullptr;
}

void ShowStatus(wxWindow* window, const wxString& text)
{
    wxStatusBar* bar = StatusBarOf(window);
    if (bar == nullptr)
        return;
    const wxString current = bar->GetStatusText(0);
    if (s_statusShown.empty() || current != s_statusShown)
        s_statusBefore = current;
    bar->SetStatusText(text, 0);
    s_statusShown = text;
}

void ClearStatus(wxWindow* window)
{
    wxStatusBar* bar = StatusBarOf(window);
    if (bar != nullptr && !s_statusShown.empty() && bar->GetStatusText(0) == s_statusShown)
        bar->SetStatusText(s_statusBefore, 0);
    s_statusShown.clear();
}

bool IsInside(const wxWindow* window, const wxWindow* ancestor)
{
    for (const wxWindow* w = window; w != nullptr; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

CFindBar::CFindBar(wxWindow* parent, CLuaEditor& editor) : m_editor(editor)
{
    if (!EnsureXrcResource("find_bar.xrc", "IDD_FIND_BAR") ||
        !wxXmlResource::Get()->LoadPanel(this, parent, "IDD_FIND_BAR"))
        return;
    Hide();
    // Laid out at a size it can hold, so no control is ever squeezed below its minimum.
    SetSize(GetBestSize());
    m_pFindText = XRCCTRL(*this, "IDC_FIND_TEXT", wxTextCtrl);
    m_pReplaceText = XRCCTRL(*this, "IDC_REPLACE_TEXT", wxTextCtrl);
    m_pMatchCase = XRCCTRL(*this, "IDC_MATCH_CASE", wxCheckBox);
    m_pWholeWord = XRCCTRL(*this, "IDC_WHOLE_WORD", wxCheckBox);
    m_pRegularExpression = XRCCTRL(*this, "IDC_REGULAR_EXPRESSION", wxCheckBox);
    m_pMessage = XRCCTRL(*this, "IDC_FIND_MESSAGE", wxStaticText);

    Bind(wxEVT_CHAR_HOOK, &CFindBar::OnKey, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindFromBar(true); }, XRCID("IDC_FIND_NEXT"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindFromBar(false); }, XRCID("IDC_FIND_PREVIOUS"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReplaceOnce(); }, XRCID("IDC_REPLACE"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReplaceAll(); }, XRCID("IDC_REPLACE_ALL"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, XRCID("IDC_FIND_CLOSE"));
    Bind(wxEVT_CHECKBOX, &CFindBar::OnOption, this);
}

void CFindBar::Open(bool replace)
{
    if (m_pFindText == nullptr)
        return;
    // Asked again while the keyboard is in the bar, the text stays what the user typed.
    if (!IsShown() || !IsInside(wxWindow::FindFocus(), this)) {
        const std::string word = StartingText();
        m_pFindText->ChangeValue(wxString::FromUTF8(word.empty() ? s_lastSearch.text : word));
        m_pReplaceText->ChangeValue(wxString::FromUTF8(s_lastReplacement));
        ShowOptions(s_lastSearch);
        ShowMessage(wxString(), false);
    }
    ShowReplaceRow(replace);
    if (!IsShown()) {
        Show();
        GetParent()->Layout();
    }
    m_pFindText->SetFocus();
    m_pFindText->SelectAll();
}

void CFindBar::Close()
{
    if (IsShown()) {
        Hide();
        GetParent()->Layout();
    }
    m_editor.GetControl()->SetFocus();
}

bool CFindBar::IsReplaceShown() const
{
    return IsShown() && m_pReplaceText != nullptr && m_pReplaceText->IsShown();
}

wxString CFindBar::GetMessage() const
{
    return m_pMessage != nullptr ? m_pMessage->GetLabel() : wxString();
}

void CFindBar::ShowReplaceRow(bool show)
{
    for (const char* name : {"IDC_REPLACE_LABEL", "IDC_REPLACE_TEXT", "IDC_REPLACE", "IDC_REPLACE_ALL"})
        if (wxWindow* control = FindWindow(XRCID(name)))
            control->Show(show);
    if (IsShown()) {
        GetParent()->Layout();
        Layout();
    }
}

CSearchOptions CFindBar::ReadOptions() const
{
    CSearchOptions options;
    options.text = m_pFindText->GetValue().utf8_string();
    options.matchCase = m_pMatchCase->GetValue();
    options.wholeWord = m_pWholeWord->GetValue();
    options.regularExpression = m_pRegularExpression->GetValue();
    return options;
}

void CFindBar::ShowOptions(const CSearchOptions& options)
{
    m_pMatchCase->SetValue(options.matchCase);
    m_pWholeWord->SetValue(options.wholeWord);
    m_pRegularExpression->SetValue(options.regularExpression);
}

void CFindBar::OnOption(wxCommandEvent&)
{
    const CSearchOptions options = ReadOptions();
    s_lastSearch.matchCase = options.matchCase;
    s_lastSearch.wholeWord = options.wholeWord;
    s_lastSearch.regularExpression = options.regularExpression;
}

// Return in the text to find searches (Shift+Return backwards); in Find, a hit hands the
// keyboard to the editor, as a find dialog closes on its hit, so typing replaces the hit.
// Return in the replacement replaces; Escape closes the bar; Alt and a letter underlined in the
// bar presses that button or check box.
void CFindBar::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        Close();
        return;
    }
    if (event.GetModifiers() == wxMOD_ALT && RunMnemonic(key))
        return;
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        event.Skip();
        return;
    }
    if (event.GetEventObject() == m_pReplaceText) {
        ReplaceOnce();
    } else if (event.GetEventObject() == m_pFindText) {
        if (FindFromBar(!event.ShiftDown()) && !IsReplaceShown())
            m_editor.GetControl()->SetFocus();
    } else {
        event.Skip();
    }
}

// The toolkit leaves the mnemonics of buttons in a panel of the main window dead, so the bar
// reads them from its own labels.
bool CFindBar::RunMnemonic(int key)
{
    for (wxWindow* child : GetChildren()) {
        const wxString label = child->GetLabel();
        const int amp = label.Find('&');
        if (!child->IsShown() || !child->IsEnabled() || amp == wxNOT_FOUND || amp + 1 >= static_cast<int>(label.length()) ||
            wxToupper(label[static_cast<size_t>(amp + 1)]) != wxToupper(key))
            continue;
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
            box->SetValue(!box->GetValue());
            wxCommandEvent toggled(wxEVT_CHECKBOX, box->GetId());
            toggled.SetEventObject(box);
            toggled.SetInt(box->GetValue() ? 1 : 0);
            box->ProcessWindowEvent(toggled);
            return true;
        }
        if (dynamic_cast<wxButton*>(child) != nullptr) {
            wxCommandEvent clicked(wxEVT_BUTTON, child->GetId());
            clicked.SetEventObject(child);
            child->ProcessWindowEvent(clicked);
            return true;
        }
    }
    return false;
}

bool CFindBar::FindFromBar(bool forward)
{
    const CSearchOptions options = ReadOptions();
    s_lastSearch = options;
    if (options.text.empty()) {
        m_pFindText->SetFocus();
        return false;
    }
    const CTextSearch::Result result = CTextSearch(m_editor, options).Find(forward);
    Report(result, forward, options.text);
    return result != CTextSearch::NOT_FOUND;
}

void CFindBar::FindAgain(bool forward)
{
    if (IsShown())
        s_lastSearch = ReadOptions();
    if (s_lastSearch.text.empty())
        s_lastSearch.text = StartingText();
    if (s_lastSearch.text.empty()) {
        Open(false);
        return;
    }
    if (m_pFindText != nullptr && !IsShown()) {
        m_pFindText->ChangeValue(wxString::FromUTF8(s_lastSearch.text));
        ShowOptions(s_lastSearch);
    }
    Report(CTextSearch(m_editor, s_lastSearch).Find(forward), forward, s_lastSearch.text);
}

void CFindBar::ReplaceOnce()
{
    s_lastSearch = ReadOptions();
    s_lastReplacement = m_pReplaceText->GetValue().utf8_string();
    Report(CTextSearch(m_editor, s_lastSearch).Replace(s_lastReplacement), true, s_lastSearch.text);
}

void CFindBar::ReplaceAll()
{
    s_lastSearch = ReadOptions();
    s_lastReplacement = m_pReplaceText->GetValue().utf8_string();
    const int count = CTextSearch(m_editor, s_lastSearch).ReplaceAll(s_lastReplacement);
    if (count == 0) {
        Report(CTextSearch::NOT_FOUND, true, s_lastSearch.text);
        return;
    }
    const wxString text = count == 1 ? wxString(SearchTexts::kReplacedOne)
                                     : wxString::Format(SearchTexts::kReplacedMany, count);
    ShowMessage(text, false);
    ShowStatus(this, text);
}

void CFindBar::Report(CTextSearch::Result result, bool forward, const std::string& text)
{
    switch (result) {
    case CTextSearch::FOUND:
        ShowMessage(wxString(), false);
        ClearStatus(this);
        break;
    case CTextSearch::FOUND_WRAPPED: {
        const wxString note = forward ? SearchTexts::kPassedEnd : SearchTexts::kPassedStart;
        ShowMessage(note, false);
        ShowStatus(this, note);
        break;
    }
    case CTextSearch::NOT_FOUND: {
        const wxString note = wxString::Format(SearchTexts::kNotFound, wxString::FromUTF8(text));
        ShowMessage(note, true);
        ShowStatus(this, note);
        break;
    }
    }
}

void CFindBar::ShowMessage(const wxString& text, bool failure)
{
    if (m_pMessage == nullptr)
        return;
    m_pMessage->SetForegroundColour(failure ? wxColour(192, 0, 0) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    m_pMessage->SetLabel(text);
    m_pMessage->SetToolTip(text);
    if (IsShown())
        Layout();
}

std::string CFindBar::StartingText() const
{
    int start = 0, end = 0;
    m_editor.GetSelection(start, end);
    if (start != end) {
        const std::string selected = end - start <= kMaxStartingText ? TextBetween(start, end) : std::string();
        return selected.find_first_of("\r\n") == std::string::npos ? selected : std::string();
    }
    const uintptr_t caret = static_cast<uintptr_t>(m_editor.Call(SCI_GETCURRENTPOS));
    return TextBetween(static_cast<long>(m_editor.Call(SCI_WORDSTARTPOSITION, caret, 1)),
                       static_cast<long>(m_editor.Call(SCI_WORDENDPOSITION, caret, 1)));
}

std::string CFindBar::TextBetween(long from, long to) const
{
    if (to <= from)
        return std::string();
    std::string buffer(static_cast<size_t>(to - from) + 1, '\0');
    TextRange range{{from, to}, buffer.data()};
    m_editor.Call(SCI_GETTEXTRANGE, 0, reinterpret_cast<intptr_t>(&range));
    buffer.resize(static_cast<size_t>(to - from));
    return buffer;
}

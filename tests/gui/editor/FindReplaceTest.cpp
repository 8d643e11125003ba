// Find, replace and Go to Line in the whole IDE, driven by real key presses: Ctrl+F and typing
// over the hit, F3 and Shift+F3 round the ends of the text with the status bar saying so, a
// search that finds nothing (no message box), Ctrl+H with Replace All undone by one Ctrl+Z,
// regular expressions with groups, the match case and whole word rules, edit keys in the
// find bar, and Ctrl+G with what is typed landing on that line of the saved file.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "editor/CFindBar.h"
#include "editor/CGoToLineDlg.h"
#include "editor/CLuaView.h"
#include "editor/CTextSearch.h"
#include "editor/CommandIds.h"
#include "editor/ScintillaMessages.h"
#include "editor/SearchTexts.h"
#include "support/IdeFixture.h"

using namespace Sci;

namespace {
const char kProgram[] =
    "local count = 0\n"             // 1
    "local name = \"counter\"\n"    // 2
    "for i = 1, 3 do\n"             // 3
    "   count = count + i\n"        // 4
    "end\n"                         // 5
    "print(name, count)\n";         // 6

// The positions of every plain "count" of kProgram, in order.
std::vector<int> CountHits()
{
    std::vector<int> hits;
    const std::string text = kProgram;
    for (size_t at = text.find("count"); at != std::string::npos; at = text.find("count", at + 1))
        hits.push_back(static_cast<int>(at));
    return hits;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
} // namespace

class FindReplaceTest : public CIdeTest {
protected:
    void TearDown() override
    {
        SetMessageBoxHook(m_previousHook);
        CIdeTest::TearDown();
    }

    // The IDE with `text` open as a file, the keyboard in its editor and the caret at the start.
    // From here on any message box fails the test.
    CLuaView* OpenText(const std::string& text, const std::string& name = "find.lua")
    {
        m_path = m_dir.File(name);
        WriteFileBytes(m_path, text);
        if (!Start({wxString::FromUTF8(m_path)}))
            return nullptr;
        CLuaView* view = GetActiveLuaView();
        if (view == nullptr)
            return nullptr;
        m_previousHook = SetMessageBoxHook([](const wxString& text, const wxString&, long) {
            ADD_FAILURE() << "a message box appeared: " << text;
            return wxOK;
        });
        m_pFrame->Raise();
        view->Activate();
        view->GetEditor().Call(SCI_GOTOPOS, 0);
        PumpEvents(100);
        return view;
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }
    void Type(const std::string& text) { TypeKeys(m_sim, text); }
    void Click(wxWindow* window)
    {
        m_sim.MouseMove(window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
        PumpEvents(60);
        m_sim.MouseClick();
        PumpEvents(120);
    }

    // A check box of the bar set by its Alt key (the options last used are kept between searches).
    void SetOption(const char* name, char key, bool on)
    {
        wxCheckBox* box = XRCCTRL(*Bar(), name, wxCheckBox);
        ASSERT_NE(box, nullptr);
        if (box->GetValue() != on)
            Key(key, wxMOD_ALT);
        ASSERT_EQ(box->GetValue(), on) << name;
    }

    CLuaEditor& Editor() { return GetActiveLuaView()->GetEditor(); }
    CFindBar* Bar() { return GetActiveLuaView()->GetFindBar(); }
    std::pair<int, int> Selection()
    {
        int start = 0, end = 0;
        Editor().GetSelection(start, end);
        return {start, end};
    }
    wxString Status() { return m_pFrame->GetStatusBar()->GetStatusText(0); }
    bool EditorHasFocus() { return wxWindow::FindFocus() == Editor().GetControl(); }
    bool SaveByKeys()
    {
        Key('s', wxMOD_CONTROL);
        return WaitUntil([&] { return !GetActiveLuaView()->GetDocument()->IsModified(); }, 3000);
    }

    std::string m_path;
    wxUIActionSimulator m_sim;
    MessageBoxHook m_previousHook;
};

TEST_F(FindReplaceTest, CtrlFFindsAWordAndTypingReplacesIt)
{
    ASSERT_NE(OpenText(kProgram), nullptr);
    Key('f', wxMOD_CONTROL);
    ASSERT_TRUE(Bar()->IsShown());
    EXPECT_FALSE(Bar()->IsReplaceShown());
    EXPECT_EQ(wxWindow::FindFocus(), Bar()->GetFindText());
    EXPECT_EQ(Bar()->GetFindText()->GetValue(), "local") << "the word at the caret is the starting text";
    Type("name");
    SaveScreenshot("find-bar");
    Key(WXK_RETURN);
    const int name = static_cast<int>(std::string(kProgram).find("name"));
    EXPECT_EQ(Selection(), std::make_pair(name, name + 4));
    EXPECT_TRUE(EditorHasFocus()) << "the hit takes the keyboard, so typing replaces it";
    Type("title");
    ASSERT_TRUE(SaveByKeys());
    EXPECT_EQ(ReadFileBytes(m_path), Replaced(kProgram, "local name", "local title"));

    // A selection of one line is the starting text too.
    Editor().Call(SCI_SETSEL, 6, 11);
    Key('f', wxMOD_CONTROL);
    EXPECT_EQ(Bar()->GetFindText()->GetValue(), "count");
    Key(WXK_ESCAPE);
    EXPECT_FALSE(Bar()->IsShown());
    EXPECT_TRUE(EditorHasFocus());
}

TEST_F(FindReplaceTest, FindNextAndPreviousWrapAroundAndSaySoInTheStatusBar)
{
    ASSERT_NE(OpenText(kProgram), nullptr);
    const wxString ready = Status();
    const std::vector<int> hits = CountHits();
    ASSERT_EQ(hits.size(), 5u);
    Key('f', wxMOD_CONTROL);
    Type("count");
    Key(WXK_RETURN);
    EXPECT_EQ(Selection().first, hits[0]);
    for (size_t i = 1; i < hits.size(); ++i) {
        Key(WXK_F3);
        EXPECT_EQ(Selection().first, hits[i]) << "hit " << i;
        EXPECT_EQ(Status(), ready);
    }
    Key(WXK_F3);
    EXPECT_EQ(Selection(), std::make_pair(hits[0], hits[0] + 5));
    EXPECT_EQ(Status(), SearchTexts::kPassedEnd);
    EXPECT_EQ(Bar()->GetMessage(), SearchTexts::kPassedEnd);
    Key(WXK_F3);
    EXPECT_EQ(Selection().first, hits[1]);
    EXPECT_EQ(Status(), ready) << "a plain hit gives the status bar its text back";

    Key(WXK_F3, wxMOD_SHIFT);
    EXPECT_EQ(Selection().first, hits[0]);
    Key(WXK_F3, wxMOD_SHIFT);
    EXPECT_EQ(Selection().first, hits[4]);
    EXPECT_EQ(Status(), SearchTexts::kPassedStart);
    EXPECT_FALSE(GetActiveLuaView()->GetDocument()->IsModified());
}

TEST_F(FindReplaceTest, NotFoundIsSaidInTheBarAndTheStatusBarWithNoMessageBox)
{
    ASSERT_NE(OpenText(kProgram), nullptr);
    Editor().Call(SCI_SETSEL, 20, 20);
    Key('f', wxMOD_CONTROL);
    Type("zebra");
    Key(WXK_RETURN);
    const std::string expected = "Cannot find the string 'zebra'";
    EXPECT_EQ(Status(), expected);
    EXPECT_EQ(Bar()->GetMessage(), expected);
    EXPECT_EQ(Selection(), std::make_pair(20, 20));
    EXPECT_EQ(wxWindow::FindFocus(), Bar()->GetFindText()) << "the keyboard stays in the bar for another try";
    SaveScreenshot("find-bar-not-found");
    // F3 and Find Previous of the menu say the same, and still no box.
    Key(WXK_F3);
    m_pFrame->RunCommand(ID_EDIT_FIND_PREVIOUS);
    PumpEvents(50);
    EXPECT_EQ(Status(), expected);
    EXPECT_FALSE(GetActiveLuaView()->GetDocument()->IsModified());
}

TEST_F(FindReplaceTest, CtrlHReplacesAllInOneStepThatOneCtrlZUndoes)
{
    ASSERT_NE(OpenText(kProgram), nullptr);
    Key('h', wxMOD_CONTROL);
    ASSERT_TRUE(Bar()->IsReplaceShown());
    Type("count");
    Click(Bar()->GetReplaceText());
    ASSERT_EQ(wxWindow::FindFocus(), Bar()->GetReplaceText());
    Key('a', wxMOD_CONTROL);
    Type("total");
    SaveScreenshot("find-bar-replace");
    Key('a', wxMOD_ALT);   // Replace All
    const std::string replaced = Replaced(kProgram, "count", "total");
    EXPECT_EQ(Editor().GetBytes(), replaced);
    EXPECT_EQ(Bar()->GetMessage(), "5 occurrences replaced");
    EXPECT_EQ(Status(), "5 occurrences replaced");

    Key(WXK_ESCAPE);
    ASSERT_TRUE(EditorHasFocus());
    Key('z', wxMOD_CONTROL);
    EXPECT_EQ(Editor().GetBytes(), kProgram);
    EXPECT_FALSE(GetActiveLuaView()->GetDocument()->IsModified());
    Key('y', wxMOD_CONTROL);
    EXPECT_EQ(Editor().GetBytes(), replaced);

    // Replace one at a time: the first Return finds, each next one replaces and moves on.
    Key('z', wxMOD_CONTROL);
    Editor().Call(SCI_GOTOPOS, 0);
    Key('h', wxMOD_CONTROL);
    Type("count");
    Click(Bar()->GetReplaceText());
    Key('a', wxMOD_CONTROL);
    Type("n");
    Key(WXK_RETURN);
    Key(WXK_RETURN);
    Key(WXK_RETURN);
    EXPECT_EQ(Editor().GetBytes(), Replaced(Replaced(kProgram, "local count", "local n"), "\"counter\"", "\"ner\""));
}

TEST_F(FindReplaceTest, RegularExpressionsFindAndReplaceWithGroups)
{
    const std::string text = "x = 10\ny = 200\nz = w\nxx = 3\n";
    ASSERT_NE(OpenText(text), nullptr);
    Key('h', wxMOD_CONTROL);
    SetOption("IDC_REGULAR_EXPRESSION", 'g', true);
    SetOption("IDC_MATCH_CASE", 'c', false);
    SetOption("IDC_WHOLE_WORD", 'o', false);
    Key('h', wxMOD_CONTROL);   // back to the text to find, which stays as it was
    ASSERT_EQ(wxWindow::FindFocus(), Bar()->GetFindText());
    Type("^([a-z]) = ([0-9]+)$");
    Key(WXK_RETURN);
    EXPECT_EQ(Selection(), std::make_pair(0, 6)) << "a hit anchored at the line's start and end";
    Click(Bar()->GetReplaceText());
    Key('a', wxMOD_CONTROL);
    Type("\\2 = \\1");
    Key('a', wxMOD_ALT);
    EXPECT_EQ(Editor().GetBytes(), "10 = x\n200 = y\nz = w\nxx = 3\n");
    EXPECT_EQ(Bar()->GetMessage(), "2 occurrences replaced");
}

// The options as the search sees them, on one line of look-alike words; each search starts at
// the top and goes round once.
TEST_F(FindReplaceTest, MatchCaseAndWholeWordDecideWhichWordsAreHits)
{
    ASSERT_NE(OpenText("Count count counter recount COUNT count\n"), nullptr);
    const struct {
        const char* text;
        bool matchCase, wholeWord, regex;
        std::vector<int> hits;
    } cases[] = {
        {"count", false, false, false, {0, 6, 12, 22, 28, 34}},
        {"count", true, false, false, {6, 12, 22, 34}},
        {"count", false, true, false, {0, 6, 28, 34}},
        {"count", true, true, false, {6, 34}},
        {"c[a-z]*r", true, false, true, {12}},
        {"[A-Z]+ ", true, false, true, {28}},
        {"\\<c", false, false, true, {0, 6, 12, 28, 34}},
        {"cou.t", false, false, false, {}},
    };
    for (const auto& c : cases) {
        CSearchOptions options;
        options.text = c.text;
        options.matchCase = c.matchCase;
        options.wholeWord = c.wholeWord;
        options.regularExpression = c.regex;
        Editor().Call(SCI_GOTOPOS, 0);
        CTextSearch search(Editor(), options);
        std::vector<int> hits;
        while (search.Find(true) == CTextSearch::FOUND)
            hits.push_back(Selection().first);
        EXPECT_EQ(hits, c.hits) << c.text << " case " << c.matchCase << " word " << c.wholeWord;
    }

    // The bar's check boxes by their keys reach the search.
    Editor().Call(SCI_GOTOPOS, 0);
    Key('f', wxMOD_CONTROL);
    SetOption("IDC_MATCH_CASE", 'c', true);
    SetOption("IDC_WHOLE_WORD", 'o', true);
    SetOption("IDC_REGULAR_EXPRESSION", 'g', false);
    Key('f', wxMOD_CONTROL);
    Type("count");
    Key(WXK_RETURN);
    EXPECT_EQ(Selection().first, 6);
    Key(WXK_F3);
    EXPECT_EQ(Selection().first, 34);
}

// Patterns that match an empty place (^, \<) are replaced once per place and the search ends;
// every hit of Replace All is undone together.
TEST_F(FindReplaceTest, ReplaceAllOfEmptyHitsEndsAndIsOneUndoStep)
{
    const std::string text = "a = 1\nb = 2\n\nc = 3";
    ASSERT_NE(OpenText(text), nullptr);
    const struct {
        const char* pattern;
        const char* replacement;
        int count;
        const char* result;
    } cases[] = {
        {"^", "-- ", 4, "-- a = 1\n-- b = 2\n-- \n-- c = 3"},
        {"\\<", "_", 6, "_a = _1\n_b = _2\n\n_c = _3"},
        {"^$", "--", 1, "a = 1\nb = 2\n--\nc = 3"},
        {"^", "", 4, "a = 1\nb = 2\n\nc = 3"},
        {" *= *", "=", 3, "a=1\nb=2\n\nc=3"},
    };
    for (const auto& c : cases) {
        CSearchOptions options;
        options.text = c.pattern;
        options.regularExpression = true;
        EXPECT_EQ(CTextSearch(Editor(), options).ReplaceAll(c.replacement), c.count) << c.pattern;
        EXPECT_EQ(Editor().GetBytes(), c.result) << c.pattern;
        Editor().Undo();
        EXPECT_EQ(Editor().GetBytes(), text) << c.pattern;
    }
}

// Ctrl+C, Ctrl+V and the other edit keys belong to the find bar's text while it has the
// keyboard: the document is not touched.
TEST_F(FindReplaceTest, EditKeysInTheFindBarEditItsText)
{
    ASSERT_NE(OpenText(kProgram), nullptr);
    const int print = static_cast<int>(std::string(kProgram).find("print"));
    Editor().Call(SCI_SETSEL, static_cast<uintptr_t>(print), print + 5);
    Key('c', wxMOD_CONTROL);
    Editor().Call(SCI_GOTOPOS, 0);
    Key('f', wxMOD_CONTROL);
    ASSERT_EQ(Bar()->GetFindText()->GetValue(), "local");
    Key('v', wxMOD_CONTROL);
    EXPECT_EQ(Bar()->GetFindText()->GetValue(), "print");
    Key('a', wxMOD_CONTROL);
    Key('x', wxMOD_CONTROL);
    EXPECT_EQ(Bar()->GetFindText()->GetValue(), "");
    Key('z', wxMOD_CONTROL);
    EXPECT_EQ(Editor().GetBytes(), kProgram);
    EXPECT_FALSE(GetActiveLuaView()->GetDocument()->IsModified());
}

TEST(GoToLineAnswer, NumbersOutOfRangeMeanTheNearestLine)
{
    const struct {
        const char* answer;
        int line;
    } cases[] = {
        {"150", 150}, {" 7 ", 7}, {"+5", 5}, {"0", 1}, {"-3", 1},
        {"201", 200}, {"99999999999999999999", 200}, {"", 0}, {"abc", 0}, {"12a", 0}, {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGoToLineDlg::LineOfAnswer(c.answer, 200), c.line) << "'" << c.answer << "'";
}

TEST_F(FindReplaceTest, CtrlGShowsTheLineInTheMiddleAndTypingLandsOnIt)
{
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    ASSERT_NE(OpenText(text), nullptr);
    std::string answer;
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
        auto* goTo = dynamic_cast<CGoToLineDlg*>(&dialog);
        if (goTo == nullptr)
            return false;
        dialog.CallAfter([this, goTo, &answer] {
            goTo->Raise();
            goTo->GetLineText()->SetFocus();
            PumpEvents(50);
            EXPECT_EQ(goTo->GetLineText()->GetStringSelection(), goTo->GetLineText()->GetValue())
                << "the current line, selected, so typing replaces it";
            Type(answer);
            SaveScreenshot("goto-line-dialog");
            Key(WXK_RETURN);
        });
        return false;   // the real dialog runs; the typing above happens inside it
    });
    answer = "150";
    Key('g', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return Editor().GetCurrentLine() == 150; }, 3000));
    const int rows = static_cast<int>(Editor().Call(SCI_LINESONSCREEN));
    ASSERT_GT(rows, 4);
    EXPECT_EQ(Editor().Call(SCI_GETCURRENTPOS), Editor().Call(SCI_POSITIONFROMLINE, 149)) << "the caret at the line's start";
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), 149 - rows / 2) << "the line in the middle of the view";
    EXPECT_TRUE(EditorHasFocus());
    Type("X");
    ASSERT_TRUE(SaveByKeys());
    EXPECT_EQ(ReadFileBytes(m_path), Replaced(text, "\nline 150\n", "\nXline 150\n"));

    answer = "9999";
    Key('g', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return Editor().GetCurrentLine() == 301; }, 3000)) << "past the end: the last line";
    answer = "0";
    Key('g', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return Editor().GetCurrentLine() == 1; }, 3000)) << "before the start: the first line";
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), 0);
    SetModalDialogHook(previous);
}

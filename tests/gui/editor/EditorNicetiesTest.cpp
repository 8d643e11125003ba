// The small helpers of the source editor in the whole IDE, by real key presses: Toggle Comment
// (Ctrl+/) and its single undo, the indentation a new line keeps in each line-end mode, the
// brackets highlighted at the caret, the caret's line and column in the status bar, and the
// zoom keys; none of them touches a byte the user did not edit.
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "editor/ScintillaMessages.h"
#include "support/IdeFixture.h"

using namespace Sci;

class EditorNicetiesTest : public CIdeTest {
protected:
    // The IDE with `bytes` open as a file, the keyboard in its editor and the caret at `caret`.
    CLuaView* OpenText(const std::string& bytes, int caret = 0)
    {
        m_path = m_dir.File("nice.lua");
        WriteFileBytes(m_path, bytes);
        if (!Start({wxString::FromUTF8(m_path)}))
            return nullptr;
        CLuaView* view = GetActiveLuaView();
        if (view == nullptr)
            return nullptr;
        m_pFrame->Raise();
        view->Activate();
        view->GetEditor().Call(SCI_GOTOPOS, static_cast<uintptr_t>(caret));
        PumpEvents(100);
        return view;
    }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(80);
    }
    bool SaveByKeys()
    {
        Key('s', wxMOD_CONTROL);
        return WaitUntil([&] { return !GetActiveLuaView()->GetDocument()->IsModified(); }, 3000);
    }
    CLuaEditor& Editor() { return GetActiveLuaView()->GetEditor(); }
    bool Modified() { return GetActiveLuaView()->GetDocument()->IsModified(); }
    void Select(int anchor, int caret) { Editor().Call(SCI_SETSEL, static_cast<uintptr_t>(anchor), caret); }
    int LineStart(int line0) { return static_cast<int>(Editor().Call(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line0))); }

    std::string m_path;
    wxUIActionSimulator m_sim;
};

TEST_F(EditorNicetiesTest, ToggleCommentAddsAndRemovesDashesAndIsOneUndoStep)
{
    const std::string text = "local a = 1\n\n   b = 2\nprint(a)\n";
    ASSERT_NE(OpenText(text), nullptr);
    // Lines 1 to 3 selected whole: the selection ends at the start of line 4, which stays.
    Select(0, LineStart(3));
    Key('/', wxMOD_CONTROL);
    const std::string commented = "-- local a = 1\n\n--    b = 2\nprint(a)\n";
    EXPECT_EQ(Editor().GetBytes(), commented) << "the empty line gets no dashes";
    Key('z', wxMOD_CONTROL);
    EXPECT_EQ(Editor().GetBytes(), text) << "one Ctrl+Z takes back every line";
    EXPECT_FALSE(Modified());
    Select(0, LineStart(3));
    Key('/', wxMOD_CONTROL);
    ASSERT_EQ(Editor().GetBytes(), commented);
    // The selection still covers the three lines, so the second toggle takes the dashes away.
    Key('/', wxMOD_CONTROL);
    EXPECT_EQ(Editor().GetBytes(), text);

    // The caret's line alone; a line whose dashes have no blank after them loses just the dashes,
    // and a range with one line not commented is commented as a whole.
    const struct {
        const char* before;
        int anchor, caret;
        const char* after;
    } cases[] = {
        {"x = 1\ny = 2\n", 8, 8, "x = 1\n-- y = 2\n"},
        {"--x = 1\ny = 2\n", 2, 2, "x = 1\ny = 2\n"},
        {"-- x\ny\n", 0, 6, "-- -- x\n-- y\n"},
        {"-- x\n--y\n", 1, 6, "x\ny\n"},
    };
    for (const auto& c : cases) {
        Editor().SetBytes(c.before);
        Select(c.anchor, c.caret);
        Key('/', wxMOD_CONTROL);
        EXPECT_EQ(Editor().GetBytes(), c.after) << c.before;
    }
}

// Return copies the previous line's leading blanks byte for byte, tabs included, and the new
// line ends as the file's lines do.
TEST_F(EditorNicetiesTest, ReturnKeepsTheIndentationInEachLineEndMode)
{
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("if x then") + eol + " \tlocal y = 1" + eol + "end" + eol;
        if (GetActiveLuaView() == nullptr)
            ASSERT_NE(OpenText(text), nullptr);
        else
            Editor().SetBytes(text);
        const int endOfLine2 = static_cast<int>(Editor().Call(SCI_GETLINEENDPOSITION, 1));
        Editor().Call(SCI_GOTOPOS, static_cast<uintptr_t>(endOfLine2));
        Key(WXK_RETURN);
        Key('z');
        const std::string expected = std::string("if x then") + eol + " \tlocal y = 1" + eol + " \tz" + eol + "end" + eol;
        EXPECT_EQ(Editor().GetBytes(), expected) << "line end " << (eol[0] == '\r' ? eol[1] == '\n' ? "CRLF" : "CR" : "LF");
    }
    ASSERT_TRUE(SaveByKeys());
    EXPECT_EQ(ReadFileBytes(m_path), "if x then\r \tlocal y = 1\r \tz\rend\r");

    // A line without blanks gives none; Return in the middle of an indented line indents the rest.
    Editor().SetBytes("a\n  bc\n");
    Editor().Call(SCI_GOTOPOS, 1);
    Key(WXK_RETURN);
    Editor().Call(SCI_GOTOPOS, static_cast<uintptr_t>(Editor().GetBytes().find('c')));
    Key(WXK_RETURN);
    EXPECT_EQ(Editor().GetBytes(), "a\n\n  b\n  c\n");
}

TEST_F(EditorNicetiesTest, BracketsAtTheCaretAreHighlightedAndALoneOneIsMarked)
{
    const std::string text = "print((1 + 2) * t[3]) -- (\ns = \"(\"\nf(";
    ASSERT_NE(OpenText(text), nullptr);
    auto at = [&](const char* what, size_t from = 0) { return static_cast<long>(text.find(what, from)); };
    const long outer = at("(");
    const long close = at(") --");
    const struct {
        long caret;
        long brace, match;
    } cases[] = {
        {outer + 1, outer, close},                        // just after the opening bracket
        {outer, outer, close},                            // just before it
        {close + 1, close, outer},                        // after the closing one
        {at("(1") + 1, at("(1"), at(") *")},              // the inner pair: the one before the caret wins
        {at("[") + 1, at("["), at("]")},
        {at("1 +") + 1, -1, -1},                          // no bracket at the caret
        {at("(\n") + 1, -1, -1},                          // in a comment
        {at("\"(") + 2, -1, -1},                          // in a string
        {static_cast<long>(text.size()), static_cast<long>(text.size()) - 1, -1},   // a lone one
    };
    for (const auto& c : cases) {
        Editor().Call(SCI_GOTOPOS, static_cast<uintptr_t>(c.caret));
        EXPECT_TRUE(WaitUntil([&] { return Editor().GetBraceAt() == c.brace && Editor().GetBraceMatch() == c.match; }, 2000))
            << "caret " << c.caret << ": " << Editor().GetBraceAt() << ", " << Editor().GetBraceMatch();
    }
    SaveScreenshot("brace-lone");
    // By keys: Home of the last line puts the caret before "f(", where no bracket is.
    Key(WXK_HOME);
    EXPECT_TRUE(WaitUntil([&] { return Editor().GetBraceAt() == -1; }, 2000));
    EXPECT_FALSE(Modified());
}

TEST_F(EditorNicetiesTest, StatusBarShowsTheCaretsLineAndColumn)
{
    ASSERT_NE(OpenText("first\n\tx = 1\nlast line\n"), nullptr);
    auto pane = [&] { return m_pFrame->GetStatusBar()->GetStatusText(1); };
    EXPECT_TRUE(WaitUntil([&] { return pane() == "Ln 1, Col 1"; }, 2000)) << pane();
    Key(WXK_DOWN);
    Key(WXK_END);
    // The tab reaches column 4 (tabs are three wide), then "x = 1".
    EXPECT_TRUE(WaitUntil([&] { return pane() == "Ln 2, Col 9"; }, 2000)) << pane();
    Key(WXK_DOWN);
    Key(WXK_HOME);
    Key(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return pane() == "Ln 3, Col 6"; }, 2000)) << pane();
    SaveScreenshot("status-caret");
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetStatusText(0), "Ready");
}

// Zoom, moves and highlights change no byte: an edit taken back and a save give the file as it was.
TEST_F(EditorNicetiesTest, ZoomKeysChangeTheZoomAndCtrl0ResetsIt)
{
    const std::string bytes = "local t = {1, (2)}\r\n\tif t then  \r\n\t\tprint(t[1])\r\n\tend";
    ASSERT_NE(OpenText(bytes), nullptr);
    auto zoom = [&] { return static_cast<int>(Editor().Call(SCI_GETZOOM)); };
    ASSERT_EQ(zoom(), 0);
    Key('=', wxMOD_CONTROL);
    EXPECT_EQ(zoom(), 1);
    Key('=', wxMOD_CONTROL | wxMOD_SHIFT);   // Ctrl++ on a US keyboard
    EXPECT_EQ(zoom(), 2);
    Key(WXK_NUMPAD_ADD, wxMOD_CONTROL);
    EXPECT_EQ(zoom(), 3);
    Key('-', wxMOD_CONTROL);
    EXPECT_EQ(zoom(), 2);
    SaveScreenshot("zoomed");
    Key('0', wxMOD_CONTROL);
    EXPECT_EQ(zoom(), 0);
    Key('-', wxMOD_CONTROL);
    EXPECT_EQ(zoom(), -1);
    m_pFrame->RunCommand(ID_VIEW_ZOOM_RESET);
    EXPECT_EQ(zoom(), 0);

    for (int key : {WXK_DOWN, WXK_END, WXK_DOWN, WXK_LEFT, WXK_LEFT, WXK_UP, WXK_HOME})
        Key(key);
    EXPECT_FALSE(Modified());
    Key('x');
    Key(WXK_BACK);
    ASSERT_TRUE(Modified());
    ASSERT_TRUE(SaveByKeys());
    EXPECT_EQ(ReadFileBytes(m_path), bytes);
}

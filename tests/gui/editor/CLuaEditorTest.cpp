// The editor wrapper in a Lua source view: set-up, markers and breakpoints, the hover tip and
// printing.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/uiaction.h>

#include "EditorFixture.h"
#include "editor/ScintillaMessages.h"
#include "project/CProjectFile.h"

using namespace Sci;

namespace {
// Drives a live editor through its wrapper and reads the outcome back with raw Scintilla messages.
// Each test starts on a new document made in SetUp, and SetText both loads and styles the text, so
// style checks can follow at once. The hover tests set the host's mode and values, then aim at
// characters through PointOf. The printing tests attach a printout to a BitmapPage, let
// OnPreparePrinting fill the editor's page starts, and finish with OnEndPrinting, which turns
// wrapping off again.
enum {
    SCI_STYLEGETFORE = 2481,
    SCI_STYLEGETBACK = 2482,
    SCI_STYLEGETBOLD = 2483,
    SCI_STYLEGETSIZE = 2485,
    SCI_STYLEGETFONT = 2486,
    SCI_STYLEGETEOLFILLED = 2487,
    SCI_GETTABWIDTH = 2121,
    SCI_GETUSETABS = 2125,
    SCI_GETINDENTATIONGUIDES = 2133,
    SCI_COLOURISE = 4003,
    SCI_STYLERESETDEFAULT = 2058,
};

std::string StyleFont(CLuaEditor& editor, int style)
{
    // Zeroed, so the name read back ends at a terminator whatever the message writes.
    char name[128] = {};
    editor.Call(SCI_STYLEGETFONT, static_cast<uintptr_t>(style), reinterpret_cast<intptr_t>(name));
    return name;
}

void SetText(CLuaEditor& editor, const std::string& text)
{
    editor.SetBytes(text);
    // Styles the whole text now (-1 means to the end). Scintilla otherwise styles as it paints,
    // and a style read straight after loading could be out of date.
    editor.Call(SCI_COLOURISE, 0, -1);
}

// A point inside the character at `position`.
wxPoint PointOf(CLuaEditor& editor, int position)
{
    const wxPoint p = editor.GetControl()->PointFromPosition(position);
    // PointFromPosition gives the character's top left corner; the shift moves off that edge,
    // where a hit test could pick the neighbouring character.
    return wxPoint(p.x + 2, p.y + 4);
}
} // namespace

class CLuaEditorTest : public CEditorTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because NewDocument needs its document manager and frame. A
        // fatal failure in SetUp keeps the test body from running.
        CEditorTest::SetUp();
        m_pView = NewDocument();
        ASSERT_NE(m_pView, nullptr);
    }
    CLuaEditor& Editor() { return m_pView->GetEditor(); }
    CLuaView* m_pView = nullptr;
};

TEST_F(CLuaEditorTest, StylesFollowTheColouringTable)
{
    struct Row {
        int style;
        const char* font; // null: left as the control made it
        int size;         // 0: left
        int fore;         // -1: left
        int back;         // -1: left
        bool bold;
        bool eolFilled;
    };
    // The control's initial look, taken from a fresh one.
    wxStyledTextCtrl plain(m_pFrame, wxID_ANY);
    // Values a row leaves alone are compared with this untouched control, so the test does not
    // depend on the platform's defaults.
    const auto initial = [&](int msg, int style) { return plain.SendMsg(msg, static_cast<uintptr_t>(style)); };
    // Scintilla packs colours as 0xBBGGRR, so 0xFF0000 is blue. Black is 0 and a real expectation,
    // which is why "left" is -1 for colours. Bold and EOL filling have no "left" value and are
    // checked in each row.
    const Row rows[] = {
        {STYLE_DEFAULT, "Verdana", 9, -1, -1, false, false},
        {SCE_LUA_DEFAULT, nullptr, 0, 0x808080, -1, false, false},
        {SCE_LUA_COMMENTLINE, "Courier", 9, 0x00AA00, -1, false, false},
        {SCE_LUA_COMMENTDOC, nullptr, 0, 0x7F7F7F, -1, false, false},
        {SCE_LUA_NUMBER, nullptr, 0, 0xFF0000, -1, false, false},
        {SCE_LUA_WORD, "Verdana", 9, 0x000000, -1, true, false},
        {SCE_LUA_STRING, nullptr, 0, 0x7F007F, -1, false, false},
        {SCE_LUA_CHARACTER, nullptr, 0, 0x7F007F, -1, false, false},
        {SCE_LUA_OPERATOR, "Verdana", 9, 0x000000, -1, true, false},
        {SCE_LUA_STRINGEOL, nullptr, 0, 0x000000, 0xE0C0E0, false, true},
        {SCE_LUA_COMMENT, nullptr, 0, -1, -1, false, false},
        {SCE_LUA_LITERALSTRING, nullptr, 0, -1, -1, false, false},
        {SCE_LUA_IDENTIFIER, nullptr, 0, -1, -1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        CLuaEditor& e = Editor();
        // A null font skips the check altogether, unlike the sizes and colours below, which fall
        // back to the fresh control.
        if (row.font != nullptr) {
            EXPECT_EQ(StyleFont(e, row.style), row.font);
        }
        // The 9 points of STYLE_DEFAULT must not spread: SCE_LUA_NUMBER, with size 0 in its row,
        // is expected to keep the fresh control's size.
        EXPECT_EQ(e.Call(SCI_STYLEGETSIZE, row.style), row.size ? row.size : initial(SCI_STYLEGETSIZE, row.style));
        EXPECT_EQ(e.Call(SCI_STYLEGETFORE, row.style), row.fore >= 0 ? row.fore : initial(SCI_STYLEGETFORE, row.style));
        EXPECT_EQ(e.Call(SCI_STYLEGETBACK, row.style), row.back >= 0 ? row.back : initial(SCI_STYLEGETBACK, row.style));
        EXPECT_EQ(e.Call(SCI_STYLEGETBOLD, row.style) != 0, row.bold);
        EXPECT_EQ(e.Call(SCI_STYLEGETEOLFILLED, row.style) != 0, row.eolFilled);
    }
    EXPECT_EQ(Editor().Call(SCI_GETLEXER), SCLEX_LUA);
    EXPECT_EQ(Editor().Call(SCI_GETTABWIDTH), 3);
    EXPECT_EQ(Editor().Call(SCI_GETUSETABS), 0);
    EXPECT_NE(Editor().Call(SCI_GETINDENTATIONGUIDES), 0);
}

TEST_F(CLuaEditorTest, ExactlyTheTwentyTwoKeywordsAreColouredAsWords)
{
    const std::vector<std::string> keywords = {"and",   "break", "do",  "else",   "elseif", "end",  "false", "for",
                                               "function", "global", "if", "in", "local", "nil", "not", "or",
                                               "repeat", "return", "then", "true",  "until", "while"};
    const std::vector<std::string> others = {"goto", "elsif", "print", "Local", "ends", "self"};
    // The first line "x = 1\n" takes bytes 0 to 5, so 6 is the first letter of the word under
    // test. The " y" behind it ends the word.
    const auto styleOf = [&](const std::string& word) {
        SetText(Editor(), "x = 1\n" + word + " y\n");
        return Editor().Call(SCI_GETSTYLEAT, 6);
    };
    for (const std::string& word : keywords)
        EXPECT_EQ(styleOf(word), SCE_LUA_WORD) << word;
    // Near misses matter here: "Local" differs from a keyword only in case, and "ends" merely
    // begins with one.
    for (const std::string& word : others)
        EXPECT_NE(styleOf(word), SCE_LUA_WORD) << word;
    SetText(Editor(), "-- note\n");
    EXPECT_EQ(Editor().Call(SCI_GETSTYLEAT, 1), SCE_LUA_COMMENTLINE);
    SetText(Editor(), "s = \"open\n");
    // Position 5 is the "o" after the opening quote. The lexer gives an unclosed string this style
    // from its start, not just at the line end.
    EXPECT_EQ(Editor().Call(SCI_GETSTYLEAT, 5), SCE_LUA_STRINGEOL);
}

TEST_F(CLuaEditorTest, SourceMarginsShowNumbersAndAClickableSymbolColumn)
{
    CLuaEditor& e = Editor();
    EXPECT_EQ(e.Call(SCI_GETMARGINTYPEN, 0), SC_MARGIN_NUMBER);
    // The expected width is measured in the line number style, room for six digits, so it follows
    // the font instead of a fixed pixel count.
    EXPECT_EQ(e.Call(SCI_GETMARGINWIDTHN, 0), 6 * e.Call(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<intptr_t>("9")));
    EXPECT_EQ(e.Call(SCI_GETMARGINTYPEN, 1), SC_MARGIN_SYMBOL);
    EXPECT_EQ(e.Call(SCI_GETMARGINWIDTHN, 1), 10);
    // Scintilla reports clicks only for a sensitive margin; the number margin stays insensitive.
    EXPECT_NE(e.Call(SCI_GETMARGINSENSITIVEN, 1), 0);
    EXPECT_EQ(e.Call(SCI_GETMARGINSENSITIVEN, 0), 0);
}

TEST_F(CLuaEditorTest, MarkersToggleAndBreakpointsFollowEditedLines)
{
    CLuaEditor& e = Editor();
    SetText(e, std::string(12, '\n'));
    // The result tells whether the line has a marker after the call: true when set, false when the
    // second call removes it.
    EXPECT_TRUE(e.ToggleBreakpointMarker(4));
    EXPECT_FALSE(e.ToggleBreakpointMarker(4));
    EXPECT_FALSE(e.HasBreakpointMarker(4));

    // The project must exist before the entry, whose constructor takes it.
    MakeProject({});
    CProjectFile entry(m_pProject.get());
    // This breakpoint has no marker in the text. Storing replaces the entry's list with the marked
    // lines and does not merge, so 2 disappears.
    entry.AddBreakpoint(2);
    e.StoreBreakpoints(entry);
    EXPECT_TRUE(entry.GetBreakpoints().empty());

    for (int line : {1, 5, 9})
        e.AddBreakpointMarker(line);
    e.StoreBreakpoints(entry);
    EXPECT_EQ(entry.GetBreakpoints(), (std::vector<int>{1, 5, 9}));

    // Two lines inserted above line 5 move its marker (and the one of line 9) down by two.
    e.Call(SCI_GOTOPOS, static_cast<uintptr_t>(e.Call(Sci::SCI_POSITIONFROMLINE, 2)));
    e.AddText("a\nb\n", 4);
    e.StoreBreakpoints(entry);
    EXPECT_EQ(entry.GetBreakpoints(), (std::vector<int>{1, 7, 11}));

    e.ClearBreakpointMarkers();
    e.StoreBreakpoints(entry);
    EXPECT_TRUE(entry.GetBreakpoints().empty());
}

TEST_F(CLuaEditorTest, OneArrowStaysOnTheLastLineSet)
{
    CLuaEditor& e = Editor();
    SetText(e, std::string(20, '\n'));
    e.SetCurrentLine(7);
    e.SetCurrentLine(12);
    EXPECT_EQ(e.GetCurrentMarkerLine(), 12);
    EXPECT_EQ(e.Call(SCI_MARKERNEXT, 12, 1 << CLuaEditor::LINE_MARKER_CURRENT), -1);
    EXPECT_EQ(e.GetCurrentLine(), 12);
    EXPECT_EQ(e.Call(SCI_GETCURRENTPOS), e.Call(Sci::SCI_POSITIONFROMLINE, 11));
}

TEST_F(CLuaEditorTest, LinesAreReadWithTheirLineEnds)
{
    CLuaEditor& e = Editor();
    SetText(e, "one\r\ntwo\n\nlast");
    EXPECT_EQ(e.GetLine(1), "one\r\n");
    EXPECT_EQ(e.GetLine(2), "two\n");
    EXPECT_EQ(e.GetLine(3), "\n");
    EXPECT_EQ(e.GetLine(4), "last");
    // The text has four lines; a number past the end gives an empty string.
    EXPECT_EQ(e.GetLine(9), "");
}

TEST_F(CLuaEditorTest, HoverTipFollowsTheAlgorithm)
{
    CLuaEditor& e = Editor();
    m_pView->Activate();
    // Offsets used below: the first "alpha" is 0 to 4, "beta" 8 to 11, the second "alpha" 15 to
    // 19, and 21 is the empty second line.
    SetText(e, "alpha = beta + alpha\n\n\nx\n");
    PumpEvents(30);
    m_host.hoverValues = {{"alpha", "local alpha : 1 "}, {"beta", "global beta : 2 "}};

    m_host.mode = 1;
    e.OnHover(PointOf(e, 2));
    EXPECT_FALSE(e.IsCallTipShowing()) << "no tip outside a pause";
    // The host records each word it is asked for, so an empty list shows that the mode is checked
    // before the lookup.
    EXPECT_TRUE(m_host.hoverWords.empty());

    m_host.mode = 3;
    e.OnHover(PointOf(e, 2));
    ASSERT_TRUE(e.IsCallTipShowing());
    EXPECT_EQ(e.GetCallTipText(), "local alpha : 1 ");
    EXPECT_EQ(m_host.hoverWords.back(), "alpha");
    EXPECT_EQ(e.GetCallTipStart(), 0) << "anchored at the word start";

    // The same text over another occurrence of the word: the tip stays where it was.
    e.OnHover(PointOf(e, 17));
    EXPECT_EQ(m_host.hoverWords.back(), "alpha");
    EXPECT_TRUE(e.IsCallTipShowing());
    EXPECT_EQ(e.GetCallTipStart(), 0);

    // Another value: replaced, anchored at the new word.
    e.OnHover(PointOf(e, 10));
    EXPECT_TRUE(e.IsCallTipShowing());
    EXPECT_EQ(e.GetCallTipText(), "global beta : 2 ");
    EXPECT_EQ(e.GetCallTipStart(), 8);

    // White space evaluates the empty word, which names nothing: the tip goes.
    e.OnHover(PointOf(e, 21));
    EXPECT_EQ(m_host.hoverWords.back(), "");
    EXPECT_FALSE(e.IsCallTipShowing());

    e.OnHover(PointOf(e, 2));
    EXPECT_TRUE(e.IsCallTipShowing());
    // In mode 2 a hover takes down a tip that is already up, even over a word with a value.
    m_host.mode = 2;
    e.OnHover(PointOf(e, 2));
    EXPECT_FALSE(e.IsCallTipShowing());
}

TEST_F(CLuaEditorTest, RealMouseMovesShowTheTip)
{
    CLuaEditor& e = Editor();
    m_pView->Activate();
    SetText(e, "count = 3\n");
    PumpEvents(50);
    m_host.mode = 3;
    m_host.hoverValues = {{"count", "global count : 3 "}};
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates. OnHover is not called here, so the tip must come
    // from the control's own mouse handling, which needs events served for a while.
    sim.MouseMove(e.GetControl()->ClientToScreen(PointOf(e, 2)));
    EXPECT_TRUE(WaitUntil([&] { return e.IsCallTipShowing(); }, 2000));
    EXPECT_EQ(e.GetCallTipText(), "global count : 3 ");
}

namespace {
// A printout drawn into a bitmap the size of a small page.
struct BitmapPage {
    // Declared before `dc`, which is constructed on it and is destroyed first.
    wxBitmap bitmap{400, 560};
    wxMemoryDC dc{bitmap};
    // Supplies what the print framework would set, and must run before OnPreparePrinting, which
    // lays out pages for this size. The printout keeps a pointer to `dc`, so the page has to
    // outlive it.
    void Attach(wxPrintout& printout)
    {
        printout.SetDC(&dc);
        printout.SetPageSizePixels(400, 560);
        printout.SetPaperRectPixels(wxRect(0, 0, 400, 560));
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(96, 96);
    }
    bool HasInk()
    {
        // The bitmap is taken out of the DC while its pixels are read, then selected again so that
        // drawing can go on.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        // On a page cleared to white, a red value below 128 means something dark was drawn.
        // Without clearing first, the answer means nothing.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) < 128)
                    return true;
        return false;
    }
};

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "print(\"line " + std::to_string(i) + "\")\n";
    return text;
}
} // namespace

TEST_F(CLuaEditorTest, PrintingPaginatesTheWholeTextAndDrawsEachPage)
{
    CLuaEditor& e = Editor();
    SetText(e, NumberedLines(300));
    BitmapPage page;
    std::unique_ptr<wxPrintout> printout(m_pView->CreatePrintout(false));
    page.Attach(*printout);
    printout->OnPreparePrinting();
    int minPage, maxPage, from, to;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_GT(maxPage, 3);
    EXPECT_EQ(minPage, 1);
    const auto& starts = e.GetPageStarts();
    // One entry per page, holding the text position where that page begins.
    ASSERT_EQ(static_cast<int>(starts.size()), maxPage);
    EXPECT_EQ(starts.front(), 0u);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(e.Call(SCI_GETWRAPMODE), SC_WRAP_WORD);
    // A new bitmap has undefined content, so it is whitened before the ink check.
    page.dc.SetBackground(*wxWHITE_BRUSH);
    page.dc.Clear();
    // The last page can only be drawn from a correct start position, so it tests the pagination
    // too.
    EXPECT_TRUE(printout->OnPrintPage(maxPage));
    EXPECT_TRUE(page.HasInk());
    printout->OnEndPrinting();
    EXPECT_EQ(e.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
}

TEST_F(CLuaEditorTest, PrintingTheSelectionRunsFromCaretToAnchor)
{
    CLuaEditor& e = Editor();
    SetText(e, NumberedLines(300));
    const int caret = static_cast<int>(e.Call(Sci::SCI_POSITIONFROMLINE, 99));
    const int anchor = static_cast<int>(e.Call(Sci::SCI_POSITIONFROMLINE, 250));
    e.Call(SCI_SETSEL, static_cast<uintptr_t>(anchor), caret); // anchor after the caret
    ASSERT_EQ(e.Call(SCI_GETANCHOR), anchor);
    ASSERT_EQ(e.Call(SCI_GETCURRENTPOS), caret);
    BitmapPage page;
    std::unique_ptr<wxPrintout> whole(m_pView->CreatePrintout(false));
    page.Attach(*whole);
    whole->OnPreparePrinting();
    // Counted now, because preparing the second printout refills the same list.
    const size_t wholePages = e.GetPageStarts().size();

    std::unique_ptr<wxPrintout> printout(m_pView->CreatePrintout(true));
    page.Attach(*printout);
    printout->OnPreparePrinting();
    const auto starts = e.GetPageStarts();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), static_cast<uint32_t>(caret));
    EXPECT_LT(starts.size(), wholePages);
    // PrintPage numbers pages from 1 and returns the position where the page's text ended; past
    // the last page it returns 0.
    EXPECT_EQ(e.PrintPage(page.dc, static_cast<int>(starts.size()), wxRect(0, 0, 400, 560)), anchor)
        << "the last page ends at the selection's end";
    EXPECT_EQ(e.PrintPage(page.dc, static_cast<int>(starts.size()) + 1, wxRect(0, 0, 400, 560)), 0);
    printout->OnEndPrinting();
}

TEST_F(CLuaEditorTest, ALongLineWrapsOnPaperOnly)
{
    CLuaEditor& e = Editor();
    std::string line = "x = \"";
    for (int i = 0; i < 400; ++i)
        line += "word ";
    SetText(e, line + "\"\n");
    BitmapPage page;
    std::unique_ptr<wxPrintout> printout(m_pView->CreatePrintout(false));
    page.Attach(*printout);
    printout->OnPreparePrinting();
    PumpEvents(50);
    // WrapCount gives the display lines of one text line. Scintilla may wrap later than the mode
    // change, hence the events served before this check and the wait after printing.
    EXPECT_GT(e.GetControl()->WrapCount(0), 1);
    printout->OnEndPrinting();
    EXPECT_TRUE(WaitUntil([&] { return e.GetControl()->WrapCount(0) == 1; }, 2000));

    SetText(e, "");
    printout.reset(m_pView->CreatePrintout(false));
    page.Attach(*printout);
    printout->OnPreparePrinting();
    int minPage, maxPage, from, to;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(maxPage, 0) << "an empty text has no page";
    EXPECT_FALSE(printout->HasPage(1));
    printout->OnEndPrinting();
}

// Conditional breakpoints and log points in the IDE as a user makes them: a right click in the
// margin, the Breakpoint dialog typed into key by key, the markers drawn for them, a run that
// stops only on the condition's pass, and the Breakpoints list that disables, edits and deletes.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "debugger/DebugMessages.h"
#include "editor/CBreakpointDlg.h"
#include "editor/CBreakpointMenu.h"
#include "editor/CBreakpointsDlg.h"
#include "editor/CEditorHost.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "panes/IdeSession.h"
#include "platform/FileSystem.h"
#include "project/CBreakpointSideFile.h"
#include "project/CProjectFile.h"

namespace {

const char* const kLoop = "local total = 0\n"          // 1
                          "for i = 1, 5 do\n"          // 2
                          "  total = total + i\n"      // 3
                          "end\n"                      // 4
                          "_ALERT('total ' .. total)\n";   // 5

// Chooses the margin menu's item labelled `label` and records every menu's labels.
class MenuChoice {
public:
    MenuChoice()
    {
        m_previous = CBreakpointMenu::SetHook([this](wxMenu& menu) {
            std::vector<std::string> labels;
            int chosen = wxID_NONE;
            for (const wxMenuItem* item : menu.GetMenuItems()) {
                labels.push_back(item->GetItemLabelText().utf8_string());
                if (labels.back() == choice)
                    chosen = item->GetId();
            }
            shown.push_back(labels);
            return chosen;
        });
    }
    ~MenuChoice() { CBreakpointMenu::SetHook(m_previous); }

    std::string choice;
    std::vector<std::vector<std::string>> shown;

private:
    CBreakpointMenu::Hook m_previous;
};

class BreakpointOptionsInIde : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_ide.Frame(), nullptr);
        ASSERT_TRUE(m_ide.NewProject("Demo"));
        m_pEntry = m_ide.AddFile("main.lua", kLoop);
        ASSERT_NE(m_pEntry, nullptr);
        CEditorHost::Get().ShowProjectFile(*m_pEntry);
        ASSERT_TRUE(WaitUntil([] { return GetActiveLuaView() != nullptr; }));
        ASSERT_TRUE(m_ide.Frame()->GetProject().SaveProject());
        PumpEvents(100);
    }

    CLuaEditor& Editor() const { return GetActiveLuaView()->GetEditor(); }

    // A real right click in the breakpoint margin beside a 1-based line.
    void RightClickMargin(int line)
    {
        wxStyledTextCtrl& text = *Editor().GetControl();
        const int y = text.PointFromPosition(text.PositionFromLine(line - 1)).y + text.TextHeight(0) / 2;
        const int x = text.GetMarginWidth(0) + text.GetMarginWidth(1) / 2;
        m_input.MouseMove(text.ClientToScreen(wxPoint(x, y)));
        PumpEvents(60);
        m_input.MouseClick(wxMOUSE_BTN_RIGHT);
        PumpEvents(200);
    }

    bool HasMarker(int line, int marker) const { return (Editor().GetControl()->MarkerGet(line - 1) & (1 << marker)) != 0; }

    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_input.Char(key, modifiers);
        PumpEvents(80);
    }

    void ClickOk(wxDialog& dialog) { ClickAt(m_input, dialog.FindWindow(wxID_OK), wxPoint(10, 8)); }

    // While alive, each Breakpoint dialog is answered by `answer`, called inside the real dialog.
    ModalDialogHook AnswerBreakpointDialogs(std::function<void(CBreakpointDlg&)> answer)
    {
        return SetModalDialogHook([answer](wxDialog& dialog, int&) {
            auto* breakpoint = dynamic_cast<CBreakpointDlg*>(&dialog);
            if (breakpoint == nullptr)
                return false;
            dialog.CallAfter([breakpoint, answer] { answer(*breakpoint); });
            return false;
        });
    }

    CIdeSession m_ide;
    CProjectFile* m_pEntry = nullptr;
    wxUIActionSimulator m_input;
};

} // namespace

TEST_F(BreakpointOptionsInIde, AConditionMadeInTheMarginStopsOnlyOnItsPassAndTheListChangesIt)
{
    const std::string lprPath = m_ide.Frame()->GetProject().GetProjectPath();
    const std::string lpr = ReadFileBytes(lprPath);

    // The margin's menu over a line without a breakpoint; the condition typed into the dialog.
    MenuChoice menu;
    menu.choice = "Insert Conditional Breakpoint...";
    std::string typedTitle;
    std::vector<std::string> refusals;
    ModalDialogHook previous = AnswerBreakpointDialogs([&](CBreakpointDlg& dialog) {
        typedTitle = dialog.GetTitle().utf8_string();
        dialog.Raise();
        dialog.GetConditionText()->SetFocus();
        PumpEvents(50);
        TypeKeys(m_input, "i == 4");
        // A hit count that is none is refused in a box and the dialog stays.
        Key(WXK_TAB);
        TypeKeys(m_input, "0");
        SaveScreenshot("breakpoint-dialog");
        Key(WXK_RETURN);
        EXPECT_TRUE(dialog.IsModal());
        refusals = m_ide.Boxes().Texts();
        dialog.GetHitsText()->SetFocus();
        dialog.GetHitsText()->SelectAll();
        Key(WXK_DELETE);
        ClickOk(dialog);
    });
    RightClickMargin(3);
    ASSERT_TRUE(WaitUntil([&] { return m_pEntry->FindBreakpointOptions(3) != nullptr; }, 3000));
    SetModalDialogHook(previous);
    ASSERT_EQ(menu.shown.size(), 1u);
    EXPECT_EQ(menu.shown[0], (std::vector<std::string>{"Insert Breakpoint", "Insert Conditional Breakpoint...", "Insert Log Point..."}));
    EXPECT_EQ(typedTitle, "Breakpoint at main.lua:3");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("hit count"), std::string::npos) << refusals[0];
    EXPECT_EQ(m_pEntry->FindBreakpointOptions(3)->condition, "i == 4");
    EXPECT_TRUE(m_pEntry->HasBreakpoint(3));
    EXPECT_TRUE(HasMarker(3, CLuaEditor::LINE_MARKER_CONDITIONAL));

    // The run stops on the fourth pass only.
    ASSERT_TRUE(m_ide.GoToBreak());
    EXPECT_EQ(m_ide.Frame()->GetSession().Evaluate("i"), "number : 4.000000");
    SaveScreenshot("conditional-breakpoint-stop");
    m_ide.Frame()->RunCommand(ID_DEBUG_GO);
    ASSERT_TRUE(m_ide.WaitForMode(UIMODE_PROJECT));

    // A log point on line 5 through the margin again.
    menu.choice = "Insert Log Point...";
    previous = AnswerBreakpointDialogs([&](CBreakpointDlg& dialog) {
        dialog.Raise();
        dialog.GetLogText()->SetFocus();
        PumpEvents(50);
        TypeKeys(m_input, "sum {total}");
        Key(WXK_RETURN);   // Enter is OK
    });
    RightClickMargin(5);
    ASSERT_TRUE(WaitUntil([&] { return m_pEntry->FindBreakpointOptions(5) != nullptr; }, 3000));
    SetModalDialogHook(previous);
    EXPECT_TRUE(HasMarker(5, CLuaEditor::LINE_MARKER_LOG));
    SaveScreenshot("breakpoint-markers");

    // The Breakpoints list: both rows; Disable on the first, then Edit turns it into a plain
    // breakpoint by clearing its condition, then Delete removes the log point.
    std::vector<std::vector<std::string>> rows;
    bool listed = false;
    previous = SetModalDialogHook([&](wxDialog& dialog, int&) {
        if (auto* breakpoint = dynamic_cast<CBreakpointDlg*>(&dialog)) {
            dialog.CallAfter([this, breakpoint] {
                breakpoint->Raise();
                breakpoint->GetConditionText()->SetFocus();
                breakpoint->GetConditionText()->SelectAll();
                PumpEvents(50);
                Key(WXK_DELETE);
                ClickOk(*breakpoint);
            });
            return false;
        }
        auto* list = dynamic_cast<CBreakpointsDlg*>(&dialog);
        if (list == nullptr)
            return false;
        dialog.CallAfter([&, list] {
            auto texts = [&](long row) {
                std::vector<std::string> out;
                for (const wxString& text : list->GetRowTexts(row))
                    out.push_back(text.utf8_string());
                return out;
            };
            rows = {texts(0), texts(1)};
            list->Raise();
            list->GetList()->SetFocus();
            PumpEvents(50);
            SaveScreenshot("breakpoints-list");
            ClickAt(m_input, list->GetEnableButton(), wxPoint(10, 8));
            EXPECT_EQ(texts(0).back(), "Disabled");
            EXPECT_FALSE(m_pEntry->HasBreakpoint(3));
            EXPECT_TRUE(HasMarker(3, CLuaEditor::LINE_MARKER_DISABLED));
            ClickAt(m_input, list->GetEnableButton(), wxPoint(10, 8));
            EXPECT_EQ(texts(0).back(), "Enabled");
            list->GetList()->SetFocus();
            Key('e', wxMOD_ALT);   // Edit...: the nested dialog clears the condition
            EXPECT_TRUE(WaitUntil([&] { return m_pEntry->FindBreakpointOptions(3) == nullptr; }, 5000));
            EXPECT_TRUE(m_pEntry->HasBreakpoint(3));
            list->GetList()->SetFocus();
            Key(WXK_DOWN);
            Key(WXK_DELETE);
            EXPECT_EQ(list->GetList()->GetItemCount(), 1);
            listed = true;
            Key(WXK_ESCAPE);
        });
        return false;
    });
    m_ide.Frame()->RunCommand(ID_DEBUG_BREAKPOINTS);
    ASSERT_TRUE(WaitUntil([&] { return listed; }, 5000));
    SetModalDialogHook(previous);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"main.lua", "3", "i == 4", "", "", "Enabled"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"main.lua", "5", "", "", "sum {total}", "Enabled"}));
    EXPECT_FALSE(m_pEntry->HasAnyBreakpoint(5));
    EXPECT_FALSE(HasMarker(5, CLuaEditor::LINE_MARKER_LOG));
    EXPECT_FALSE(HasMarker(5, CLuaEditor::LINE_MARKER_BREAKPOINT));

    // Back to one plain breakpoint on line 3: saved, the side file is gone and the project file
    // holds what it held with that breakpoint set by a click.
    ASSERT_TRUE(m_ide.Frame()->GetProject().SaveProject());
    EXPECT_FALSE(FileSystem::Exists(CBreakpointSideFile::PathFor(lprPath)));
    m_pEntry->RemoveBreakpoint(3);
    ASSERT_TRUE(m_ide.Frame()->GetProject().SaveProject());
    EXPECT_EQ(ReadFileBytes(lprPath), lpr);
}

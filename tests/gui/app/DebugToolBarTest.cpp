// The build and debug tool bar: its eight tools with the command table's tips, enabled as the
// menus' commands are, before a run and at a breakpoint.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/toolbar.h>

#include "editor/CommandIds.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

namespace {

// Compares the tools on the bar with the command table's texts and with the frame's own enable
// rule, first with a project open and then with its program paused. The helper lets the idle
// updates happen, checks each tool against IsCommandEnabled and gathers the enabled commands in
// bar order. The caller's list then fixes which ones those must be, since agreement with the frame
// alone would not show that.
class DebugToolBarTest : public CIdeTest {
protected:
    // Each tool: its command number, enabled state and tip; checks that it agrees with the frame.
    void ExpectToolsFollowTheEnableRules(const std::vector<int>& enabled)
    {
        PumpEvents(200);   // the tools follow at an idle turn
        wxToolBar* bar = m_pFrame->GetDebugToolBar();
        std::vector<int> shown;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            const CommandInfo* command = FindCommandByWxId(tool->GetId());
            if (command == nullptr)
                continue;   // a separator
            EXPECT_EQ(bar->GetToolEnabled(tool->GetId()), m_pFrame->IsCommandEnabled(command->number))
                << command->name;
            if (bar->GetToolEnabled(tool->GetId()))
                shown.push_back(command->number);
        }
        EXPECT_EQ(shown, enabled);
    }
};

TEST_F(DebugToolBarTest, TheToolsCarryTheirTipsAndFollowTheModes)
{
    ASSERT_TRUE(Start());
    const std::string project = MakeProject("tools", false);
    WriteFileBytes(m_dir.File("main.lua"), "local a = 1\nlocal b = 2\nprint(a, b)\n");
    ASSERT_TRUE(OpenProject(project));
    m_pFrame->GetProject().AddFile(m_dir.File("main.lua"));
    CProjectFile* entry = m_pFrame->GetProject().FindFile(m_dir.File("main.lua"));
    ASSERT_NE(entry, nullptr);

    wxToolBar* bar = m_pFrame->GetDebugToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsShownOnScreen());
    std::vector<std::string> tips;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (const CommandInfo* command = FindCommandByWxId(tool->GetId())) {
            tips.push_back(tool->GetShortHelp().utf8_string());
            // A command's prompt holds two texts with a newline between them: the part after it is
            // the tool's tip, the part before it the long help.
            EXPECT_EQ(tool->GetShortHelp(), wxString(command->prompt).AfterFirst('\n'));
            EXPECT_EQ(tool->GetLongHelp(), wxString(command->prompt).BeforeFirst('\n'));
        }
    }
    EXPECT_EQ(tips, (std::vector<std::string>{"Build", "Go", "Break", "Stop Debugging", "Step Into", "Step Over",
                                              "Step Out", "Run to Cursor"}));

    // No program is running yet, so there is nothing to break, stop or step.
    ExpectToolsFollowTheEnableRules({ID_BUILD_BUILD, ID_BUILD_GO});
    SaveScreenshot("debug_toolbar");

    // The breakpoint keeps this short program from running to its end before the tools can be
    // looked at.
    entry->AddBreakpoint(2);
    m_pFrame->RunCommand(ID_BUILD_GO);
    ASSERT_TRUE(WaitUntil([&] { return m_pFrame->GetMode() == 3; }, 5000));
    // While the program is paused, Go and Break are missing from the list, and stopping and
    // stepping have joined Build.
    ExpectToolsFollowTheEnableRules({ID_BUILD_BUILD, ID_DEBUG_STOP, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER,
                                     ID_DEBUG_STEP_OUT, ID_DEBUG_RUN_TO_CURSOR});
}

}  // namespace

// Build (F7) of a project of 400 files in the IDE: the compiles run side by side, the Build tab
// ends up with exactly the text of a build of one file after another, and the tab is painted
// while the build is still going.
#include <memory>

#include <gtest/gtest.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/COutputBar.h"
#include "app/CScintillaView.h"
#include "editor/CLuaEditor.h"
#include "editor/CommandIds.h"
#include "project/COrderedJobs.h"
#include "project/CProjectFile.h"
#include "support/IdeFixture.h"

namespace {

class ParallelBuildInIdeTest : public CIdeTest {
protected:
    void TearDown() override
    {
        COrderedJobs::SetWorkerLimit(0);
        CIdeTest::TearDown();
    }

    std::string BuildText() { return m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD)->GetEditor().GetBytes(); }
};

TEST_F(ParallelBuildInIdeTest, F7BuildsManyFilesWithTheSequentialTextAndTheTabPaintsMeanwhile)
{
    ASSERT_NE(StartWithProjectFile("many", "m0.lua", "v0 = 0\n"), nullptr);
    for (int i = 1; i < 400; ++i) {
        const std::string name = "m" + std::to_string(i) + ".lua";
        WriteFileBytes(m_dir.File(name), i == 150 ? "x = = 1\n" : "v" + std::to_string(i) + " = 1\n");
        m_pFrame->GetProject().AddFile(m_dir.File(name));
    }
    COrderedJobs::SetWorkerLimit(1);
    m_pFrame->RunCommand(ID_BUILD_BUILD);
    const std::string sequential = BuildText();
    ASSERT_TRUE(sequential.ends_with("m399.lua\n1 error(s), build terminated\n")) << sequential.substr(0, 300);
    m_pFrame->RunCommand(ID_BUILD_CLEAN);
    COrderedJobs::SetWorkerLimit(0);

    // A paint of the Build tab before its last line is there happened during the build.
    wxStyledTextCtrl* control = m_pFrame->GetOutputBar()->GetTabView(COutputBar::TAB_BUILD)->GetEditor().GetControl();
    // The handler stays with the control, so it holds nothing of this test's frame.
    auto paintsDuringBuild = std::make_shared<int>(0);
    control->Bind(wxEVT_PAINT, [control, paintsDuringBuild](wxPaintEvent& event) {
        const std::string text = control->GetText().ToStdString();
        if (!text.ends_with("build terminated\n"))
            ++*paintsDuringBuild;
        event.Skip();
    });
    m_pFrame->Raise();
    PumpEvents(50);
    wxUIActionSimulator sim;
    sim.Char(WXK_F7);
    EXPECT_TRUE(WaitUntil([&] { return BuildText().ends_with("build terminated\n"); }, 30000));
    EXPECT_EQ(BuildText(), sequential);
    EXPECT_GT(*paintsDuringBuild, 0);
}

} // namespace

// File > Print Setup, Print (Ctrl+P) and Print Preview as a user runs them: the paper and
// orientation chosen in Print Setup reach the print dialog and the preview, and with text
// selected the print dialog offers the selection and the job prints only those lines.
#include <gtest/gtest.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "editor/CLuaDoc.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "editor/CommandIds.h"
#include "support/IdeFixture.h"

namespace {

// Drives the running IDE with simulated keys and answers its dialogs from a hook in place of a
// user. Both tests open the numbered file, choose A5 landscape in the page setup dialog, then
// print; the hook in force at that moment copies what the print dialog was offered and decides how
// it ends. The setup has to come first, because the later checks look for the paper it left
// behind. Each hook is swapped back for the previous one as soon as its keys have been handled.
class PrintCommandsTest : public CIdeTest {
protected:
    // The simulated key reaches the IDE as an event, so events are pumped here before the caller
    // looks at the result.
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        m_sim.Char(key, modifiers);
        PumpEvents(100);
    }

    // Opens a file of 40 numbered lines; its view.
    CLuaView* StartWithLines()
    {
        std::string text;
        for (int i = 1; i <= 40; ++i)
            text += "print(" + std::to_string(i) + ")\n";
        const std::string path = m_dir.File("lines.lua");
        WriteFileBytes(path, text);
        if (!Start({wxString::FromUTF8(path)}))
            return nullptr;
        m_pFrame->Raise();
        PumpEvents(100);
        return GetActiveLuaView();
    }

    // File > Print Setup by keys, choosing A5 landscape.
    void ChooseA5LandscapeInPrintSetup()
    {
        bool asked = false;
        // Only a page setup dialog is answered; for any other the hook returns false and leaves
        // the result untouched.
        ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
            auto* setup = dynamic_cast<wxPageSetupDialogBase*>(&dialog);
            if (setup == nullptr)
                return false;
            asked = true;
            // Both getters return references, so the choice lands in the dialog's own data, where
            // the IDE can read it after OK.
            setup->GetPageSetupDialogData().GetPrintData().SetPaperId(wxPAPER_A5);
            setup->GetPageSetupDialogData().GetPrintData().SetOrientation(wxLANDSCAPE);
            result = wxID_OK;
            return true;
        });
        Key('f', wxMOD_ALT);
        Key('r');
        // The hook holds references to locals of this method and must be gone before it returns.
        SetModalDialogHook(previous);
        EXPECT_TRUE(asked) << "File > Print Setup showed no page setup dialog";
    }

    wxUIActionSimulator m_sim;
};

TEST_F(PrintCommandsTest, PrintOffersTheSelectionAndPrintsOnlyItsLinesOnTheSetUpPaper)
{
    CLuaView* view = StartWithLines();
    ASSERT_NE(view, nullptr);
    ChooseA5LandscapeInPrintSetup();
    wxStyledTextCtrl* ctrl = view->GetEditor().GetControl();
    const int from = ctrl->PositionFromLine(9);   // lines 10 to 12
    const int to = ctrl->PositionFromLine(12);
    ctrl->SetSelection(from, to);

    wxPrintDialogData offered;
    const std::string out = m_dir.File("out.ps");
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* print = dynamic_cast<wxPrintDialogBase*>(&dialog);
        if (print == nullptr)
            return false;
        // Copied before the two changes below, so the checks see what the IDE offered and not what
        // the hook set.
        offered = print->GetPrintDialogData();
        // Printing to a file needs no printer and leaves output that can be read back.
        print->GetPrintDialogData().GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
        print->GetPrintDialogData().GetPrintData().SetFilename(wxString::FromUTF8(out));
        result = wxID_OK;
        return true;
    });
    Key('p', wxMOD_CONTROL);
    SetModalDialogHook(previous);

    EXPECT_TRUE(offered.GetEnableSelection());
    EXPECT_TRUE(offered.GetSelection());
    EXPECT_EQ(offered.GetPrintData().GetPaperId(), wxPAPER_A5);
    EXPECT_EQ(offered.GetPrintData().GetOrientation(), wxLANDSCAPE);
    const std::vector<uint32_t>& pages = view->GetEditor().GetPageStarts();
    ASSERT_FALSE(pages.empty()) << "nothing was printed";
    // The first page has to start at the selection (81), not at 0, and three lines fill no second
    // page.
    EXPECT_EQ(pages.front(), static_cast<uint32_t>(from));
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_FALSE(ReadFileBytes(out).empty()) << "the job wrote no pages";
}

TEST_F(PrintCommandsTest, PrintWithoutSelectionOffersNoneAndPreviewUsesTheSetUpPaper)
{
    CLuaView* view = StartWithLines();
    ASSERT_NE(view, nullptr);
    ChooseA5LandscapeInPrintSetup();

    wxPrintDialogData offered;
    ModalDialogHook previous = SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* print = dynamic_cast<wxPrintDialogBase*>(&dialog);
        if (print == nullptr)
            return false;
        offered = print->GetPrintDialogData();
        // Cancel ends the command without a job; only the offered data matters here.
        result = wxID_CANCEL;
        return true;
    });
    Key('p', wxMOD_CONTROL);
    SetModalDialogHook(previous);
    EXPECT_FALSE(offered.GetEnableSelection());
    EXPECT_FALSE(offered.GetSelection());

    m_pFrame->RunCommand(ID_FILE_PRINT_PREVIEW);
    wxPreviewFrame* preview = nullptr;
    WaitUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<wxPreviewFrame*>(window))
                preview = frame;
        return preview != nullptr;
    }, 3000);
    ASSERT_NE(preview, nullptr);
    // This refers to data held by the preview, so it is read before the frame is closed.
    const wxPrintData& used = preview->GetControlBar()->GetPrintPreview()->GetPrintDialogData().GetPrintData();
    EXPECT_EQ(used.GetPaperId(), wxPAPER_A5);
    EXPECT_EQ(used.GetOrientation(), wxLANDSCAPE);
    preview->Close(true);
    PumpEvents(100);
}

}  // namespace

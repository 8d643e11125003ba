// Save Project As in the IDE onto another project's file: the question comes in a message box,
// No shows the file dialog again, and a cancel then leaves that file byte for byte as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CMainFrame.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "project/CProject.h"
#include "support/IdeFixture.h"

namespace {

// Runs Save Project As twice from the open Demo project, with one hook choosing the file and
// queued answers for the message box. The first run, answered No, must change nothing; the second,
// answered Yes, relies on that, as it starts from the same project and the same untouched file.
class SaveProjectAsReplaceTest : public CIdeTest {};

TEST_F(SaveProjectAsReplaceTest, NoShowsTheDialogAgainAndYesReplaces)
{
    const std::string hello = MakeProject("Hello");
    const std::string demo = MakeProject("Demo", false);
    const std::string helloBytes = ReadFileBytes(hello);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(OpenProject(demo));

    std::vector<std::string> initials;
    std::vector<std::string> answers{hello};
    FileDialogHook previous = SetFileDialogHook([&](const CFileDialogRequest& request, wxArrayString& paths) {
        initials.push_back(request.defaultFile.utf8_string());
        // An empty queue acts as Cancel. In the first run the only path goes to the first dialog,
        // so the one shown again after No gets none and the command ends.
        if (answers.empty())
            return false;
        paths.push_back(wxString::FromUTF8(answers.front()));
        answers.erase(answers.begin());
        return true;
    });
    const std::string question = hello + " already exists. Do you want to replace it?";
    {
        CMessageBoxAnswers boxes;
        boxes.Queue(wxNO);
        m_pFrame->RunCommand(ID_FILE_SAVE_PROJECT_AS);
        PumpEvents(50);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
    }
    // The second dialog starts from the name just refused, not from the project's own.
    EXPECT_EQ(initials, (std::vector<std::string>{"Demo.lpr", "Hello.lpr"}));
    EXPECT_EQ(ReadFileBytes(hello), helloBytes);
    EXPECT_EQ(m_pFrame->GetProject().GetProjectPath(), demo);

    // The first run used up the queue; one path is enough now, since Yes asks for no further
    // dialog.
    answers = {hello};
    {
        CMessageBoxAnswers boxes;
        boxes.Queue(wxYES);
        m_pFrame->RunCommand(ID_FILE_SAVE_PROJECT_AS);
        PumpEvents(50);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
    }
    SetFileDialogHook(previous);
    EXPECT_EQ(m_pFrame->GetProject().GetProjectPath(), hello);
    EXPECT_NE(ReadFileBytes(hello), helloBytes);
}

} // namespace

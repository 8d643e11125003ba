// Files of any name open as Lua documents, through File > Open and from the command line, and
// a project named on the command line opens as the project (a desktop launcher's way).
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "editor/CLuaDoc.h"
#include "editor/CLuaEditor.h"
#include "editor/CLuaView.h"
#include "support/IdeFixture.h"

namespace {

// Opens files through Ctrl+O and through start arguments, then looks the resulting document up by
// its full path and compares the editor's bytes with what was written to disk. A hook answers the
// file dialog, and CMessageBoxAnswers records message boxes, so an error box fails the test.
class OpenAnyFileTest : public CIdeTest {
protected:
    // The document whose file is `path`, or nullptr.
    static CLuaDoc* DocumentOf(const std::string& path)
    {
        for (CLuaDoc* doc : wxGetApp().GetLuaDocuments())
            if (doc->GetFilename() == wxString::FromUTF8(path))
                return doc;
        return nullptr;
    }
};

TEST_F(OpenAnyFileTest, FileOpenTakesEveryExtensionWithLuaAndAllFilesFilters)
{
    ASSERT_TRUE(Start());
    // One name has another extension, one has none, and one has capitals as well as a foreign
    // extension.
    for (const char* name : {"notes.txt", "script", "Other.lpr"}) {
        SCOPED_TRACE(name);
        const std::string path = m_dir.File(name);
        WriteFileBytes(path, std::string("print('") + name + "')\n");
        // Keeps a copy of the request so that the filters can be checked after the dialog is over.
        CFileDialogRequest asked;
        FileDialogHook previous = SetFileDialogHook([&](const CFileDialogRequest& request, wxArrayString& paths) {
            asked = request;
            paths.push_back(wxString::FromUTF8(path));
            return true;
        });
        CMessageBoxAnswers answers;
        wxUIActionSimulator sim;
        m_pFrame->Raise();
        PumpEvents(30);
        sim.Char('o', wxMOD_CONTROL);
        WaitUntil([&] { return DocumentOf(path) != nullptr; }, 3000);
        // The hook refers to this turn's path and request, so it is taken out before they go out
        // of scope.
        SetFileDialogHook(previous);
        // The text after << is evaluated only on failure, when the list has a first entry.
        EXPECT_TRUE(answers.Texts().empty()) << answers.Texts().front();
        EXPECT_EQ(asked.wildcard, "Lua files (*.lua)|*.lua|All files (*.*)|*.*");
        CLuaDoc* doc = DocumentOf(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetLuaView()->GetEditor().GetBytes(), std::string("print('") + name + "')\n");
    }
}

TEST_F(OpenAnyFileTest, CommandLineOpensATextFile)
{
    const std::string path = m_dir.File("notes.txt");
    WriteFileBytes(path, "some notes\n");
    // Set up before Start because a box could appear during start-up.
    CMessageBoxAnswers answers;
    ASSERT_TRUE(Start({wxString::FromUTF8(path)}));
    EXPECT_TRUE(answers.Texts().empty());
    CLuaDoc* doc = DocumentOf(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLuaView()->GetEditor().GetBytes(), "some notes\n");
}

TEST_F(OpenAnyFileTest, CommandLineOpensAProject)
{
    const std::string project = MakeProject("Demo");
    CMessageBoxAnswers answers;
    ASSERT_TRUE(Start({wxString::FromUTF8(project)}));
    EXPECT_TRUE(answers.Texts().empty());
    // Mode 1 shows that the file was opened as a project and not as a text document.
    EXPECT_EQ(m_pFrame->GetMode(), 1);
    EXPECT_NE(Title().find("Demo"), std::string::npos) << Title();
}

}  // namespace

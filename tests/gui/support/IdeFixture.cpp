// The IDE fixture: start-up, the project helpers and the close at the end of each test.
#include "support/IdeFixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <wx/menu.h>

#include "editor/CommandIds.h"
#include "project/CProject.h"

// Takes the IDE through a test: Start stores the main frame in m_pFrame, the helpers run commands
// on that frame, and TearDown closes it if the test has not. Start must succeed before
// OpenProject, MenuLabels or Title is called. Projects are made by corvel-cli, which RunCli starts
// as a child process with this process's environment.
extern char** environ;

void CIdeTest::SetUp() {}

void CIdeTest::TearDown()
{
    if (m_pFrame != nullptr) {
        // Questions are answered No, but with a program running or stopped the first box is
        // answered OK, so that the close can go on.
        CMessageBoxAnswers answers(wxNO);
        if (m_pFrame->GetMode() >= 2 || m_pFrame->GetSession().IsRunActive())
            answers.Queue(wxOK);
        // A window left open here would only fail later, inside the framework's clean-up.
        EXPECT_TRUE(Close()) << "the window did not close";
    }
}

bool CIdeTest::Start(const std::vector<wxString>& args)
{
    m_pFrame = wxGetApp().StartForTest(args);
    EXPECT_NE(m_pFrame, nullptr) << "start-up failed";
    PumpEvents(50);
    return m_pFrame != nullptr;
}

bool CIdeTest::Close()
{
    // The pointer is cleared only after a real close; after a cancelled one TearDown still has the
    // frame and tries again.
    const bool closed = wxGetApp().CloseForTest();
    if (closed)
        m_pFrame = nullptr;
    return closed;
}

bool CIdeTest::OpenProject(const std::string& path)
{
    // Stands in for the user picking `path`: the hook fills in the list and returns true. It is
    // needed only during the command, so the previous one is put back right after.
    FileDialogHook previous = SetFileDialogHook([path](const CFileDialogRequest&, wxArrayString& paths) {
        paths.push_back(wxString::FromUTF8(path));
        return true;
    });
    m_pFrame->RunCommand(ID_FILE_OPEN_PROJECT);
    SetFileDialogHook(previous);
    PumpEvents(20);
    return m_pFrame->GetMode() == 1;
}

CProjectFile* CIdeTest::StartWithProjectFile(const std::string& name, const std::string& file, const std::string& text)
{
    if (!Start())
        return nullptr;
    // Made without the Hello World file, so that the file added below is the test's own.
    const std::string project = MakeProject(name, false);
    WriteFileBytes(m_dir.File(file), text);
    if (!OpenProject(project))
        return nullptr;
    m_pFrame->GetProject().AddFile(m_dir.File(file));
    PumpEvents(20);
    return m_pFrame->GetProject().FindFile(m_dir.File(file));
}

std::string CIdeTest::MakeProject(const std::string& name, bool hello)
{
    std::vector<std::string> args = {"new", name, m_dir.Path()};
    if (hello)
        args.push_back("--hello");
    EXPECT_EQ(RunCli(args), 0);
    return m_dir.Path() + "/" + name + ".lpr";
}

std::vector<std::string> CIdeTest::MenuLabels() const
{
    std::vector<std::string> labels;
    if (wxMenuBar* bar = m_pFrame->GetMenuBar())
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            labels.push_back(bar->GetMenuLabel(i).utf8_string());
    return labels;
}

std::string CIdeTest::Title() const
{
    return m_pFrame->GetTitle().utf8_string();
}

int RunCli(const std::vector<std::string>& args)
{
    const std::string program = std::string(CORVEL_BIN_DIR) + "/corvel-cli";
    std::vector<char*> argv;
    // posix_spawn takes non-const pointers but does not write to the strings. They must stay alive
    // until the call, and the list must end with a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal gives -1, like a failed start; real exit statuses are 0 to 255, so
    // the two never mix.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

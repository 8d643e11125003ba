// The plain document frame of the editor tests.
#include "EditorFixture.h"

#include <wx/app.h>

#include "support/IdeFixture.h"

// Gives each editor test a frame, a document manager and the test's own host, and removes them
// afterwards. Open and NewDocument go through the manager, so SetUp must have run; both serve
// events before they return the view, or null when there is no Lua view. MakeProject is optional
// and connects a project to the host.
void Settle()
{
    PumpEvents(10);
}

void CEditorTest::SetUp()
{
    m_pManager = new wxDocManager;
    CLuaDoc::CreateTemplate(m_pManager);
    m_pFrame = new CCJMDIFrameWnd;
    ASSERT_TRUE(m_pFrame->Create(m_pManager, "Editor test", wxSize(900, 700)));
    m_pFrame->Show();
    wxTheApp->SetTopWindow(m_pFrame);
    m_host.parent = m_pFrame;
    m_pPreviousHost = CEditorHost::Set(&m_host);
    PumpEvents(20);
}

void CEditorTest::TearDown()
{
    // Documents close while their frame still exists. Destroy deletes a frame later, from the
    // event loop, so events are served before the manager goes.
    CloseAll();
    m_pFrame->Destroy();
    PumpEvents(20);
    delete m_pManager;
    CEditorHost::Set(m_pPreviousHost);
    m_pProject.reset();
}

CLuaView* CEditorTest::Open(const std::string& path)
{
    wxDocument* doc = m_pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
    PumpEvents(10);
    return doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
}

CLuaView* CEditorTest::NewDocument()
{
    wxDocument* doc = m_pManager->CreateDocument(wxEmptyString, wxDOC_NEW);
    PumpEvents(10);
    return doc != nullptr ? dynamic_cast<CLuaView*>(doc->GetFirstView()) : nullptr;
}

CLuaView* CEditorTest::OpenBytes(const std::string& name, const std::string& bytes)
{
    WriteFileBytes(m_dir.File(name), bytes);
    return Open(m_dir.File(name));
}

void CEditorTest::MakeProject(const std::vector<std::string>& files)
{
    ASSERT_EQ(RunCli({"new", "test", m_dir.Path()}), 0);
    m_pProject = std::make_unique<CProject>(m_projectUI);
    ASSERT_TRUE(m_pProject->OpenProjectFile(m_dir.File("test.lpr")));
    for (const std::string& file : files)
        m_pProject->AddFile(m_dir.File(file));
    // The host holds a plain pointer; m_pProject keeps ownership.
    m_host.project = m_pProject.get();
    m_host.mode = 1;
}

void CEditorTest::CloseAll()
{
    CMessageBoxAnswers answers(wxNO);
    m_pManager->CloseDocuments(true);
    PumpEvents(20);
}

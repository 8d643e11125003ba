// Lua documents and text panes in a plain document frame (no IDE start-up): a frame of the
// docking layer, a document manager with the Lua template, and a host whose mode, project,
// hover values and jumps the test controls.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/docview.h>

#include "app/CCJMDIFrameWnd.h"
#include "editor/CLuaDoc.h"
#include "editor/CEditorHost.h"
#include "editor/CLuaView.h"
#include "project/FakeProjectUI.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "support/GuiTest.h"

class CTestHost : public CEditorHost {
public:
    int GetMode() const override { return mode; }
    CProject* GetProject() const override { return project; }
    int GetHoverValue(const char* word, wxString& value) const override
    {
        hoverWords.push_back(word);
        const auto found = hoverValues.find(word);
        if (found == hoverValues.end())
            return 0;
        value = wxString::FromUTF8(found->second);
        return 1;
    }
    void ShowSourceLine(const char* path, int line) const override { jumps.emplace_back(path, line); }
    // A run is active in modes 2 and 3 here.
    int BreakpointToggleLine(const CProjectFile& entry, int line) const override
    {
        return mode >= 2 && !entry.HasBreakpoint(line) ? entry.NearestValidLine(line) : line;
    }
    wxAuiMDIParentFrame* GetDocumentParent() const override { return parent; }
    void RunCommand(int) const override {}
    void ShowProjectFile(CProjectFile&) const override {}

    int mode = 0;
    CProject* project = nullptr;
    wxAuiMDIParentFrame* parent = nullptr;
    std::map<std::string, std::string> hoverValues;
    mutable std::vector<std::string> hoverWords;
    mutable std::vector<std::pair<std::string, int>> jumps;
};

class CEditorTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a file as a document; its view, or none when opening failed.
    CLuaView* Open(const std::string& path);
    CLuaView* NewDocument();
    // Writes `bytes` to a file of the scratch directory and opens it.
    CLuaView* OpenBytes(const std::string& name, const std::string& bytes);
    // A project (made on disk by the CLI) that lists the given files of the scratch directory.
    void MakeProject(const std::vector<std::string>& files);
    // Closes every document without questions.
    void CloseAll();

    CScratchDir m_dir;
    CTestHost m_host;
    FakeProjectUI m_projectUI;
    std::unique_ptr<CProject> m_pProject;
    wxDocManager* m_pManager = nullptr;
    CCJMDIFrameWnd* m_pFrame = nullptr;
    CEditorHost* m_pPreviousHost = nullptr;
};

// Serves events while editing, so the save-point notifications have arrived.
void Settle();

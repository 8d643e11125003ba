// The whole IDE in a test: started as `corvel` would start (with the given command line), its
// main frame at hand, closed at the end as the user would close it (every question answered No).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "support/GuiTest.h"

class CProjectFile;

class CIdeTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the IDE; false (and a failure) when start-up failed.
    bool Start(const std::vector<wxString>& args = {});
    // Closes it; false when the close was cancelled.
    bool Close();

    // Opens the project file through File > Open Project..., answering the file dialog.
    bool OpenProject(const std::string& path);
    // A new project made by corvel-cli (with the Hello World file when `hello`); its .lpr path.
    std::string MakeProject(const std::string& name, bool hello = true);

    // Starts the IDE on a new project `name` that lists `file` (in the scratch directory)
    // holding `text`; the file's entry, or none when a step failed.
    CProjectFile* StartWithProjectFile(const std::string& name, const std::string& file, const std::string& text);

    // The menu bar's top-level labels, e.g. {"&File", "&Edit", ...}.
    std::vector<std::string> MenuLabels() const;
    std::string Title() const;

    CMainFrame* m_pFrame = nullptr;
    CScratchDir m_dir;
};

// Runs corvel-cli with the arguments; its exit status.
int RunCli(const std::vector<std::string>& args);

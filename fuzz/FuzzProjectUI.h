// A user interface that answers nothing and shows nothing, for the project-file fuzz target.
#pragma once

#include "project/IProjectUI.h"

class FuzzProjectUI : public IProjectUI {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOpenProjectPath(std::string&) override { return false; }
    bool AskSaveProjectPath(const std::string&, std::string&) override { return false; }
    bool AskAddFiles(std::vector<std::string>&) override { return false; }
    bool AskNewProject(CNewProjectAnswers&) override { return false; }
    bool AskSettings(CProjectSettings&) override { return false; }
    void TreeRemoveAll() override {}
    void TreeSetRoot(const std::string&) override {}
    void TreeAddFile(const std::string&, CProjectFile*) override {}
    void CloseFileView(CProjectFile&) override {}
    void RefreshBreakpointMarkers(CProjectFile&) override {}
    void ActivateBuildTab() override {}
    void ClearBuildTab() override {}
    void AppendBuildText(const std::string&) override {}
};

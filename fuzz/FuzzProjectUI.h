// Prompts that answer nothing and a build log that keeps nothing, for the project-file fuzz
// target: reading and storing a project shows no workspace.
#pragma once

#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"

class FuzzProjectUI : public IProjectPrompts, public IBuildLog {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOpenProjectPath(std::string&) override { return false; }
    bool AskSaveProjectPath(const std::string&, std::string&) override { return false; }
    bool AskAddFiles(std::vector<std::string>&) override { return false; }
    bool AskNewProject(CNewProjectAnswers&) override { return false; }
    bool AskSettings(CProjectSettings&) override { return false; }
    void ActivateBuildTab() override {}
    void ClearBuildTab() override {}
    void AppendBuildText(const std::string&) override {}
};

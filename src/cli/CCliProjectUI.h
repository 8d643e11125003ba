// The project's user interface in a terminal: messages go to stderr, questions are answered
// No, dialogs take their answers from the command line, the build log is stdout. There is no
// workspace to show.
#pragma once

#include <string>
#include <vector>

#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"

class CCliProjectUI : public IProjectPrompts, public IBuildLog {
public:
    // Answers for the dialogs of the next command.
    CNewProjectAnswers m_newProject;
    int m_nNewProjectType = -1;
    std::string m_strOpenPath;
    std::string m_strSavePath;
    std::vector<std::string> m_arrAddFiles;
    bool m_bHaveSettings = false;
    CProjectSettings m_settings;

    // True once any message box was shown (a failure the command reports with status 1).
    bool m_bShownMessage = false;

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    bool AskOpenProjectPath(std::string& path) override;
    bool AskSaveProjectPath(const std::string& initial, std::string& path) override;
    bool AskAddFiles(std::vector<std::string>& paths) override;
    bool AskNewProject(CNewProjectAnswers& answers) override;
    bool AskSettings(CProjectSettings& settings) override;
    void ActivateBuildTab() override {}
    void ClearBuildTab() override {}
    void AppendBuildText(const std::string& text) override;
};

// The project's user interface in a terminal: messages go to stderr, questions are answered
// No, dialogs take their answers from the command line, the Build tab is stdout.
#pragma once

#include <string>
#include <vector>

#include "project/IProjectUI.h"

class CCliProjectUI : public IProjectUI {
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
    void TreeRemoveAll() override {}
    void TreeSetRoot(const std::string&) override {}
    void TreeAddFile(const std::string&, CProjectFile*) override {}
    void CloseFileView(CProjectFile&) override {}
    void RefreshBreakpointMarkers(CProjectFile&) override {}
    void ActivateBuildTab() override {}
    void ClearBuildTab() override {}
    void AppendBuildText(const std::string& text) override;
};

// The project's user interface in a terminal.
#include "cli/CCliProjectUI.h"

#include <cstdio>

#include "project/NewProjectRules.h"

void CCliProjectUI::ShowMessage(const std::string& text)
{
    m_bShownMessage = true;
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool CCliProjectUI::AskYesNo(const std::string& text)
{
    std::fprintf(stderr, "%s [answered No]\n", text.c_str());
    return false;
}

bool CCliProjectUI::AskOpenProjectPath(std::string& path)
{
    if (m_strOpenPath.empty())
        return false;
    path = m_strOpenPath;
    return true;
}

bool CCliProjectUI::AskSaveProjectPath(const std::string&, std::string& path)
{
    if (m_strSavePath.empty())
        return false;
    path = m_strSavePath;
    return true;
}

bool CCliProjectUI::AskAddFiles(std::vector<std::string>& paths)
{
    if (m_arrAddFiles.empty())
        return false;
    paths = m_arrAddFiles;
    return true;
}

// The dialog's OK checks stand in for the dialog: a failed check is shown and, since nobody
// can correct the answers, counts as Cancel.
bool CCliProjectUI::AskNewProject(CNewProjectAnswers& answers)
{
    std::string message = CheckNewProjectAnswers(m_newProject.name, m_newProject.location, m_nNewProjectType);
    if (!message.empty()) {
        ShowMessage(message);
        return false;
    }
    answers = m_newProject;
    answers.type = m_nNewProjectType;
    return true;
}

bool CCliProjectUI::AskSettings(CProjectSettings& settings)
{
    if (!m_bHaveSettings)
        return false;
    settings = m_settings;
    return true;
}

void CCliProjectUI::AppendBuildText(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

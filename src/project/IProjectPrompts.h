// The questions the project commands ask and the messages they show: message boxes, file
// dialogs and the two project dialogs. The IDE answers with wx; corvel-cli from its command
// line, the DAP server and the tests with fixed answers.
#pragma once

#include <string>
#include <vector>

enum { PROJECT_TYPE_EMPTY = 0, PROJECT_TYPE_HELLO_WORLD = 1 };

// The New Project dialog's answers, valid after it closed with OK.
struct CNewProjectAnswers {
    std::string name;
    std::string location;
    int type = PROJECT_TYPE_EMPTY;
};

// The four settings that the Project properties dialog edits.
struct CProjectSettings {
    std::string intermediate;
    std::string output;
    std::string prefix;
    int listing = 0;
};

class IProjectPrompts {
public:
    virtual ~IProjectPrompts() = default;

    // Message box with the application name as caption and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;

    // File dialogs; false when cancelled.
    virtual bool AskOpenProjectPath(std::string& path) = 0;
    virtual bool AskSaveProjectPath(const std::string& initial, std::string& path) = 0;
    virtual bool AskAddFiles(std::vector<std::string>& paths) = 0;

    // The New Project dialog, with its OK checks (CheckNewProjectAnswers); false when cancelled.
    virtual bool AskNewProject(CNewProjectAnswers& answers) = 0;
    // The Project properties dialog, filled with `settings`; false when cancelled.
    virtual bool AskSettings(CProjectSettings& settings) = 0;
};

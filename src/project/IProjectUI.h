// What the project model needs of the user interface: message boxes, file dialogs, the two
// project dialogs, the workspace tree, the editors of entries and the Build tab. The IDE
// implements it with wx; corvel-cli and the tests with the terminal or fakes.
#pragma once

#include <string>
#include <vector>

class CProjectFile;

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

class IProjectUI {
public:
    virtual ~IProjectUI() = default;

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

    // The workspace tree's three operations.
    virtual void TreeRemoveAll() = 0;
    virtual void TreeSetRoot(const std::string& projectName) = 0;
    virtual void TreeAddFile(const std::string& displayName, CProjectFile* entry) = 0;

    // The editor window of an entry, if one is open: close it (the document asks about its own
    // unsaved text) or redraw its breakpoint markers from the entry.
    virtual void CloseFileView(CProjectFile& entry) = 0;
    virtual void RefreshBreakpointMarkers(CProjectFile& entry) = 0;

    // The Build tab of the output pane.
    virtual void ActivateBuildTab() = 0;
    virtual void ClearBuildTab() = 0;
    virtual void AppendBuildText(const std::string& text) = 0;
};

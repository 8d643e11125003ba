// A scripted stand-in for the IDE's user interface in project tests: records every message,
// question, tree operation, editor request and Build tab text, and answers dialogs from fields
// the test fills in beforehand.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "project/CProjectFile.h"
#include "project/IProjectUI.h"

class FakeProjectUI : public IProjectUI {
public:
    // Answers. An empty optional means the dialog is cancelled; unscripted questions get No.
    std::deque<bool> yesNoAnswers;
    std::optional<std::string> openPath;
    std::optional<std::string> savePath;
    std::optional<std::vector<std::string>> addFiles;
    std::optional<CNewProjectAnswers> newProject;
    std::optional<CProjectSettings> settings;

    // What the project did to the user interface.
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::string lastSaveInitial;
    CProjectSettings shownSettings;
    std::vector<std::string> treeOps;          // "RemoveAll", "Root NAME", "File NAME"
    std::vector<CProjectFile*> treeEntries;    // entries of the "File" operations, in order
    std::vector<std::string> closedViews;      // paths of entries whose editor was closed
    std::vector<std::string> refreshedMarkers; // paths of entries whose markers were redrawn
    int buildTabActivations = 0;
    int buildTabClears = 0;
    std::string buildText;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        if (yesNoAnswers.empty())
            return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

    bool AskOpenProjectPath(std::string& path) override { return Answer(openPath, path); }

    bool AskSaveProjectPath(const std::string& initial, std::string& path) override
    {
        lastSaveInitial = initial;
        return Answer(savePath, path);
    }

    bool AskAddFiles(std::vector<std::string>& paths) override { return Answer(addFiles, paths); }
    bool AskNewProject(CNewProjectAnswers& answers) override { return Answer(newProject, answers); }

    bool AskSettings(CProjectSettings& values) override
    {
        shownSettings = values;
        return Answer(settings, values);
    }

    void TreeRemoveAll() override
    {
        treeOps.push_back("RemoveAll");
        treeEntries.clear();
    }
    void TreeSetRoot(const std::string& projectName) override { treeOps.push_back("Root " + projectName); }
    void TreeAddFile(const std::string& displayName, CProjectFile* entry) override
    {
        treeOps.push_back("File " + displayName);
        treeEntries.push_back(entry);
    }

    void CloseFileView(CProjectFile& entry) override { closedViews.push_back(entry.GetPath()); }
    void RefreshBreakpointMarkers(CProjectFile& entry) override { refreshedMarkers.push_back(entry.GetPath()); }

    void ActivateBuildTab() override { ++buildTabActivations; }
    void ClearBuildTab() override
    {
        ++buildTabClears;
        buildText.clear();
    }
    void AppendBuildText(const std::string& text) override { buildText += text; }

private:
    template <typename T>
    static bool Answer(const std::optional<T>& scripted, T& out)
    {
        if (!scripted)
            return false;
        out = *scripted;
        return true;
    }
};

// Scripted prompts for project tests: records every message and question, and answers the
// dialogs from fields the test fills in beforehand.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "project/IProjectPrompts.h"

class FakeProjectPrompts : public IProjectPrompts {
public:
    // Answers. An empty optional means the dialog is cancelled; unscripted questions get No.
    std::deque<bool> yesNoAnswers;
    std::optional<std::string> openPath;
    std::optional<std::string> savePath;
    // Answers of the Save Project As dialog taken before savePath, one per showing.
    std::deque<std::string> savePaths;
    std::optional<std::vector<std::string>> addFiles;
    std::optional<CNewProjectAnswers> newProject;
    std::optional<CProjectSettings> settings;

    // What the project showed and asked.
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::string lastSaveInitial;
    std::vector<std::string> saveInitials;
    CProjectSettings shownSettings;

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
        saveInitials.push_back(initial);
        if (!savePaths.empty()) {
            path = savePaths.front();
            savePaths.pop_front();
            return true;
        }
        return Answer(savePath, path);
    }

    bool AskAddFiles(std::vector<std::string>& paths) override { return Answer(addFiles, paths); }
    bool AskNewProject(CNewProjectAnswers& answers) override { return Answer(newProject, answers); }

    bool AskSettings(CProjectSettings& values) override
    {
        shownSettings = values;
        return Answer(settings, values);
    }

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

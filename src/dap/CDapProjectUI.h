// The project's user interface in a DAP session: the build log and message boxes go to the
// client as console output as they come, questions are answered No, dialogs cancelled. There
// is no workspace to show.
#pragma once

#include <functional>
#include <string>

#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"

class CDapProjectUI : public IProjectPrompts, public IBuildLog {
public:
    using Sink = std::function<void(const std::string& text)>;
    void SetBuildSink(Sink sink) { m_buildSink = std::move(sink); }
    void SetMessageSink(Sink sink) { m_messageSink = std::move(sink); }

    // The Build text since the last ClearBuildTab, and the last message box's text.
    const std::string& GetBuildText() const { return m_strBuildText; }
    const std::string& GetLastMessage() const { return m_strLastMessage; }

    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string&) override { return false; }
    bool AskOpenProjectPath(std::string&) override { return false; }
    bool AskSaveProjectPath(const std::string&, std::string&) override { return false; }
    bool AskAddFiles(std::vector<std::string>&) override { return false; }
    bool AskNewProject(CNewProjectAnswers&) override { return false; }
    bool AskSettings(CProjectSettings&) override { return false; }
    void ActivateBuildTab() override {}
    void ClearBuildTab() override { m_strBuildText.clear(); }
    void AppendBuildText(const std::string& text) override;

private:
    Sink m_buildSink;
    Sink m_messageSink;
    std::string m_strBuildText;
    std::string m_strLastMessage;
};

// The one open project: its file path, build settings and ordered entries; the project file
// format; the project commands; the breakpoint question of the debugger; the build pipeline.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/CListenerList.h"
#include "project/CNullProjectWorkspace.h"
#include "project/IBuildLog.h"
#include "project/IProjectPrompts.h"
#include "project/IProjectWorkspace.h"

class CArchiveReader;
class CArchiveWriter;
class CBuildSurvey;
class CProjectFile;

class CProject {
public:
    CProject(IProjectPrompts& prompts, IBuildLog& buildLog,
             IProjectWorkspace& workspace = CNullProjectWorkspace::Get());
    // One object that asks and logs, and shows the workspace too when it is one.
    template <typename UI>
        requires std::derived_from<UI, IProjectPrompts> && std::derived_from<UI, IBuildLog>
    explicit CProject(UI& ui) : CProject(ui, ui, WorkspaceOf(ui))
    {
    }
    virtual ~CProject();

    // Project commands.
    bool NewProject();
    bool OpenProject();
    bool SaveProject();
    bool SaveProjectAs();
    bool CloseProject();
    void EditSettings();
    void AddFiles();
    // Adds a file by its path; a file that could never be built or found again (see
    // CheckFileToAdd) is refused with a message.
    void AddFile(const std::string& path);
    // "" when AddFile would take the path, else the message it shows: an existing path must be
    // a regular file, and its stored relative path must not hold a backslash.
    std::string CheckFileToAdd(const std::string& path) const;
    void RemoveFile(CProjectFile* entry);
    CProjectFile* FindFile(const std::string& path) const;
    bool IsBreakpoint(const std::string& path, int line) const;
    bool RelocateBreakpoints();
    void PromptSave();

    // Open without the dialog: steps from reading the chosen file on. A damaged file leaves
    // the open project unchanged and shows "Unable to open project file".
    bool OpenProjectFile(const std::string& path);

    // Reads into this object; false when the stream is damaged (ends early, a count that cannot
    // fit the bytes left, bytes after the last record). Field 1 is always read; an object that
    // already has a project path keeps it, one without takes field 1.
    bool Load(CArchiveReader& reader);
    void Store(CArchiveWriter& writer) const;

    // Derived values.
    std::string GetProjectName() const;
    std::string GetProjectDir() const;
    std::string GetDebugPath() const;
    std::string GetReleasePath() const;
    std::string GetListingPath() const;
    const std::string& GetIntermediateDir() const { return m_strIntermediateDir; }
    const std::string& GetOutputDir() const { return m_strOutputDir; }

    const std::string& GetProjectPath() const { return m_strProjectPath; }
    bool IsOpen() const { return !m_strProjectPath.empty(); }
    bool IsModified() const { return m_bModified != 0; }
    // Marks the project modified; the project listeners hear of it when the flag was clear.
    void SetModified();
    const std::vector<std::unique_ptr<CProjectFile>>& GetFiles() const { return m_arrFiles; }

    CProjectSettings GetSettings() const;
    // Copies the four settings in, resolves the directories and marks the project modified.
    void ApplySettings(const CProjectSettings& settings);

    // Breakpoint listeners are called whenever any breakpoint set of the project may have
    // changed (an entry's breakpoints, relocation, files added or removed, projects opened or
    // closed). The token removes the listener again.
    int AddBreakpointListener(std::function<void()> listener) { return m_breakpointListeners.Add(std::move(listener)); }
    void RemoveBreakpointListener(int token) { m_breakpointListeners.Remove(token); }
    void BreakpointsChanged() const;

    // Project listeners are called, once per command, whenever what the title bar or the tree
    // shows may have changed: a project opened, created or closed, saved under another path,
    // files added or removed, the settings applied, the modified flag set or cleared.
    int AddProjectListener(std::function<void()> listener) { return m_projectListeners.Add(std::move(listener)); }
    void RemoveProjectListener(int token) { m_projectListeners.Remove(token); }

    IProjectPrompts& Prompts() const { return m_prompts; }
    IBuildLog& BuildLog() const { return m_buildLog; }

    // Build pipeline.
    bool PrepareBuild();
    bool CompileFile(CProjectFile& entry);
    int CompileOutOfDate();
    bool Link();
    bool BuildProject();
    void Clean();

private:
    // Holds back project notifications while one command runs, so that the command's many
    // changes (a new project adds its starting file and saves) reach listeners as one.
    class CChangeBatch {
    public:
        explicit CChangeBatch(CProject& project);
        ~CChangeBatch();
        CChangeBatch(const CChangeBatch&) = delete;
        CChangeBatch& operator=(const CChangeBatch&) = delete;

    private:
        CProject& m_project;
    };

    void ProjectChanged();
    void SetModifiedFlag(bool modified);
    bool WriteProjectFile();
    // True when `path` (absolute) may be written: it is not there, or the user agreed to
    // replace it.
    bool MayReplace(const std::string& path) const;
    void ResolveDirectories();
    void CloseAllFiles();
    void RebuildTree();
    // The settings and entries a scratch project read from a project file (which keeps none).
    void TakeLoaded(CProject& loaded);
    bool CheckOutputPrefix();
    bool CheckDistinctObjects(const CBuildSurvey& survey);
    bool CheckEntriesAreFiles(const CBuildSurvey& survey);
    int CompileOutOfDate(CBuildSurvey& survey);
    bool Link(const CBuildSurvey& survey);
    bool CheckDirectoryStaysInside(const std::string& dir);
    void RenewRelativePaths();

    template <typename UI>
    static IProjectWorkspace& WorkspaceOf(UI& ui)
    {
        if constexpr (std::derived_from<UI, IProjectWorkspace>)
            return ui;
        else
            return CNullProjectWorkspace::Get();
    }

    IProjectPrompts& m_prompts;
    IBuildLog& m_buildLog;
    IProjectWorkspace& m_workspace;
    CListenerList m_breakpointListeners;
    CListenerList m_projectListeners;
    int m_nChangeBatch = 0;
    bool m_bChangePending = false;

    int m_bModified = 0;
    std::vector<std::unique_ptr<CProjectFile>> m_arrFiles;
    std::string m_strProjectPath;
    std::string m_strIntermediateSetting = "Intermediate";
    std::string m_strOutputSetting = "Output";
    std::string m_strOutputPrefix;
    int m_bListing = 0;
    std::string m_strOutputDir;
    std::string m_strIntermediateDir;
};

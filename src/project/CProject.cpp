// The project model: settings and derived paths, the project commands of the File and Project
// menus, the .lpr format and the breakpoint question. (The build operations live in the
// build pipeline's own file.)
#include "project/CProject.h"

#include <algorithm>

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CBreakpointSideFile.h"
#include "project/CProjectFile.h"
#include "project/NewProjectRules.h"
#include "project/ProjectTexts.h"

// The shortest file record: a one-byte string prefix and three int32.
static constexpr size_t kMinFileRecordSize = 1 + 3 * 4;

// dir, a separator, then the name, normalised. Unlike a join, a name that begins with '/' stays
// inside dir: a prefix "/x" must not make Clean delete /x.debug, nor a project name "/x" put
// the project file outside its location.
static std::string AppendName(const std::string& dir, const std::string& name)
{
    return Path::Normalize(dir + "/" + name);
}

CProject::CProject(IProjectPrompts& prompts, IBuildLog& buildLog, IProjectWorkspace& workspace)
    : m_prompts(prompts), m_buildLog(buildLog), m_workspace(workspace)
{
}

CProject::~CProject() = default;

bool CProject::NewProject()
{
    CChangeBatch batch(*this);
    PromptSave();
    CNewProjectAnswers answers;
    if (!m_prompts.AskNewProject(answers))
        return false;
    // No ends the command with the open project untouched: the dialog's answers would only
    // be the same again.
    const std::string projectPath = AppendName(answers.location, answers.name + ".lpr");
    if (!MayReplace(projectPath))
        return false;

    CloseAllFiles();
    m_strProjectPath = projectPath;
    m_strOutputPrefix = answers.name;
    m_strOutputSetting = "Output";
    m_strIntermediateSetting = "Intermediate";
    m_bListing = 0;
    ResolveDirectories();
    RebuildTree();

    CreateProjectFiles(*this, answers.type);
    SaveProject();
    m_bModified = 0;
    ProjectChanged();
    BreakpointsChanged();
    return true;
}

bool CProject::OpenProject()
{
    CChangeBatch batch(*this);
    PromptSave();
    std::string path;
    if (!m_prompts.AskOpenProjectPath(path))
        return false;
    return OpenProjectFile(path);
}

// The file is read into a scratch project first: a damaged file must leave the open project
// exactly as it was. Only then does this object take what was read.
bool CProject::OpenProjectFile(const std::string& path)
{
    const std::string projectPath = Path::MakeAbsolute(path);
    std::string bytes;
    std::string reason;
    if (!FileSystem::ReadFile(projectPath, bytes, ProjectTexts::kMaxProjectFileSize, &reason)) {
        // A missing file gets the plain text; one that is there says why it could not be read.
        m_prompts.ShowMessage(FileSystem::Exists(projectPath) ? ProjectTexts::UnableToOpen(projectPath, reason)
                                                         : ProjectTexts::kUnableToOpenProjectFile);
        return false;
    }
    CProject scratch(m_prompts, m_buildLog);
    scratch.m_strProjectPath = projectPath;
    CArchiveReader reader(bytes);
    if (!scratch.Load(reader)) {
        m_prompts.ShowMessage(ProjectTexts::kUnableToOpenProjectFile);
        return false;
    }

    CloseAllFiles();
    TakeLoaded(scratch);
    CBreakpointSideFile::Read(*this);
    m_bModified = 0;
    RebuildTree();
    ResolveDirectories();
    ProjectChanged();
    BreakpointsChanged();
    return true;
}

void CProject::TakeLoaded(CProject& loaded)
{
    m_strProjectPath = loaded.m_strProjectPath;
    m_strOutputSetting = std::move(loaded.m_strOutputSetting);
    m_strIntermediateSetting = std::move(loaded.m_strIntermediateSetting);
    m_strOutputPrefix = std::move(loaded.m_strOutputPrefix);
    m_bListing = loaded.m_bListing;
    m_arrFiles = std::move(loaded.m_arrFiles);
    for (const auto& entry : m_arrFiles)
        entry->MoveToProject(this);
}

bool CProject::SaveProject()
{
    if (!WriteProjectFile())
        return false;
    SetModifiedFlag(false);
    return true;
}

bool CProject::WriteProjectFile()
{
    CArchiveWriter writer;
    Store(writer);
    if (!FileSystem::WriteFileAtomically(m_strProjectPath, writer.Bytes())) {
        m_prompts.ShowMessage(ProjectTexts::kUnableToOpenProjectFile);
        return false;
    }
    if (!CBreakpointSideFile::Write(*this)) {
        m_prompts.ShowMessage(ProjectTexts::CannotWriteBreakpoints(CBreakpointSideFile::PathFor(m_strProjectPath)));
        return false;
    }
    return true;
}

// No to replacing an existing file shows the dialog again, at the path just chosen. The
// project's own file is no other data to lose, so saving onto it asks nothing.
bool CProject::SaveProjectAs()
{
    std::string chosen = m_strProjectPath;
    std::string path;
    do {
        if (!m_prompts.AskSaveProjectPath(chosen, path))
            return false;
        chosen = Path::MakeAbsolute(path);
    } while (chosen != m_strProjectPath && !MayReplace(chosen));
    CChangeBatch batch(*this);
    const std::string oldDir = GetProjectDir();
    m_strProjectPath = chosen;
    if (GetProjectDir() != oldDir)
        RenewRelativePaths();
    bool saved = SaveProject();
    ResolveDirectories();
    ProjectChanged();
    return saved;
}

bool CProject::MayReplace(const std::string& path) const
{
    return !FileSystem::Exists(path) || m_prompts.AskYesNo(ProjectTexts::AlreadyExists(path));
}

bool CProject::CloseProject()
{
    CChangeBatch batch(*this);
    PromptSave();
    m_strProjectPath.clear();
    CloseAllFiles();
    m_workspace.TreeRemoveAll();
    m_bModified = 0;
    ProjectChanged();
    BreakpointsChanged();
    return true;
}

void CProject::EditSettings()
{
    CProjectSettings settings = GetSettings();
    if (m_prompts.AskSettings(settings))
        ApplySettings(settings);
}

void CProject::AddFiles()
{
    std::vector<std::string> paths;
    if (!m_prompts.AskAddFiles(paths))
        return;
    CChangeBatch batch(*this);
    for (const std::string& path : paths)
        AddFile(path);
}

void CProject::AddFile(const std::string& path)
{
    if (FindFile(path))
        return;
    const std::string absolute = Path::MakeAbsolute(path);
    if (std::string refusal = CheckFileToAdd(absolute); !refusal.empty()) {
        m_prompts.ShowMessage(refusal);
        return;
    }
    auto entry = std::make_unique<CProjectFile>(this);
    entry->SetPaths(absolute, Path::Relative(GetProjectDir(), absolute));
    CProjectFile* added = entry.get();
    m_arrFiles.push_back(std::move(entry));
    m_workspace.TreeAddFile(added->GetDisplayName(), added);
    m_bModified = 1;
    ProjectChanged();
    BreakpointsChanged();
}

// A FIFO or a device would block or never end the compiler; a stored backslash reads back as
// a separator, so such an entry could never be found again.
std::string CProject::CheckFileToAdd(const std::string& path) const
{
    const std::string absolute = Path::MakeAbsolute(path);
    if (FileSystem::Exists(absolute) && !FileSystem::IsRegularFile(absolute))
        return ProjectTexts::NotRegularFile(absolute);
    if (Path::Relative(GetProjectDir(), absolute).find('\\') != std::string::npos)
        return ProjectTexts::BackslashInName(absolute);
    return std::string();
}

void CProject::RemoveFile(CProjectFile* entry)
{
    auto it = std::find_if(m_arrFiles.begin(), m_arrFiles.end(),
                           [entry](const std::unique_ptr<CProjectFile>& file) { return file.get() == entry; });
    if (it == m_arrFiles.end())
        return;
    m_arrFiles.erase(it);
    m_bModified = 1;
    ProjectChanged();
    BreakpointsChanged();
}

CProjectFile* CProject::FindFile(const std::string& path) const
{
    for (const auto& entry : m_arrFiles)
        if (entry->MatchesPath(path))
            return entry.get();
    return nullptr;
}

bool CProject::IsBreakpoint(const std::string& path, int line) const
{
    const CProjectFile* entry = FindFile(path);
    return entry && entry->HasBreakpoint(line);
}

bool CProject::RelocateBreakpoints()
{
    bool changed = false;
    for (const auto& entry : m_arrFiles) {
        if (!entry->RelocateBreakpoints())
            continue;
        m_workspace.RefreshBreakpointMarkers(*entry);
        changed = true;
    }
    if (changed) {
        SetModified();
        BreakpointsChanged();
    }
    return changed;
}

void CProject::PromptSave()
{
    if (IsModified() && m_prompts.AskYesNo(ProjectTexts::kPromptSave))
        SaveProject();
}

// Field 1 is always read; an object that already has a project path (an opened file) keeps
// it, so a moved or copied project folder resolves against where it is now.
bool CProject::Load(CArchiveReader& reader)
{
    std::string storedPath;
    int32_t listing = 0;
    int32_t count = 0;
    if (!reader.ReadString(storedPath) || !reader.ReadString(m_strOutputSetting) ||
        !reader.ReadString(m_strIntermediateSetting) || !reader.ReadString(m_strOutputPrefix) ||
        !reader.ReadInt32(listing) || !reader.ReadInt32(count))
        return false;
    if (m_strProjectPath.empty())
        m_strProjectPath = storedPath;
    m_bListing = listing != 0;

    m_arrFiles.clear();
    const std::string projectDir = GetProjectDir();
    if (count > 0 && static_cast<size_t>(count) > reader.Remaining() / kMinFileRecordSize)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<CProjectFile>(this);
        if (!entry->Load(reader, projectDir))
            return false;
        m_arrFiles.push_back(std::move(entry));
    }
    // Bytes after the last record mean the file is not what it claims to be.
    return reader.AtEnd();
}

void CProject::Store(CArchiveWriter& writer) const
{
    writer.WriteString(m_strProjectPath);
    writer.WriteString(m_strOutputSetting);
    writer.WriteString(m_strIntermediateSetting);
    writer.WriteString(m_strOutputPrefix);
    writer.WriteInt32(m_bListing);
    writer.WriteInt32(static_cast<int32_t>(m_arrFiles.size()));
    for (const auto& entry : m_arrFiles)
        entry->Store(writer);
}

std::string CProject::GetProjectName() const
{
    return Path::BaseName(m_strProjectPath);
}

std::string CProject::GetProjectDir() const
{
    return Path::Directory(m_strProjectPath);
}

std::string CProject::GetDebugPath() const
{
    return AppendName(m_strOutputDir, m_strOutputPrefix + ".debug");
}

std::string CProject::GetReleasePath() const
{
    return AppendName(m_strOutputDir, m_strOutputPrefix + ".release");
}

std::string CProject::GetListingPath() const
{
    return AppendName(m_strOutputDir, m_strOutputPrefix + ".listing");
}

CProjectSettings CProject::GetSettings() const
{
    CProjectSettings settings;
    settings.intermediate = m_strIntermediateSetting;
    settings.output = m_strOutputSetting;
    settings.prefix = m_strOutputPrefix;
    settings.listing = m_bListing;
    return settings;
}

void CProject::ApplySettings(const CProjectSettings& settings)
{
    m_strIntermediateSetting = settings.intermediate;
    m_strOutputSetting = settings.output;
    m_strOutputPrefix = settings.prefix;
    m_bListing = settings.listing != 0;
    ResolveDirectories();
    m_bModified = 1;
    ProjectChanged();
}

void CProject::BreakpointsChanged() const
{
    m_breakpointListeners.Notify();
}

void CProject::SetModified()
{
    SetModifiedFlag(true);
}

void CProject::SetModifiedFlag(bool modified)
{
    if (IsModified() == modified)
        return;
    m_bModified = modified ? 1 : 0;
    ProjectChanged();
}

void CProject::ProjectChanged()
{
    if (m_nChangeBatch > 0) {
        m_bChangePending = true;
        return;
    }
    m_projectListeners.Notify();
}

CProject::CChangeBatch::CChangeBatch(CProject& project) : m_project(project)
{
    ++m_project.m_nChangeBatch;
}

CProject::CChangeBatch::~CChangeBatch()
{
    if (--m_project.m_nChangeBatch > 0 || !m_project.m_bChangePending)
        return;
    m_project.m_bChangePending = false;
    m_project.m_projectListeners.Notify();
}

// A relative setting resolves against the project directory; an absolute one loses its
// trailing '/' in the setting itself, so the change is saved with the project.
static std::string ResolveDirectory(const std::string& projectDir, std::string& setting)
{
    if (!Path::IsAbsolute(setting))
        return Path::Join(projectDir, setting);
    while (setting.size() > 1 && setting.back() == '/')
        setting.pop_back();
    return setting;
}

void CProject::ResolveDirectories()
{
    const std::string projectDir = GetProjectDir();
    m_strOutputDir = ResolveDirectory(projectDir, m_strOutputSetting);
    m_strIntermediateDir = ResolveDirectory(projectDir, m_strIntermediateSetting);
}

void CProject::CloseAllFiles()
{
    for (const auto& entry : m_arrFiles)
        m_workspace.CloseFileView(*entry);
    m_arrFiles.clear();
}

void CProject::RebuildTree()
{
    m_workspace.TreeRemoveAll();
    m_workspace.TreeSetRoot(GetProjectName());
    if (!m_workspace.ShowsTree())
        return;
    for (const auto& entry : m_arrFiles)
        m_workspace.TreeAddFile(entry->GetDisplayName(), entry.get());
}

void CProject::RenewRelativePaths()
{
    const std::string projectDir = GetProjectDir();
    for (const auto& entry : m_arrFiles)
        entry->SetPaths(entry->GetPath(), Path::Relative(projectDir, entry->GetPath()));
}

// The build operations of the project and its entries: making the build directories,
// compiling out-of-date files with luac, linking, stripping, listing and cleaning. Whether a
// step runs is decided each time from the file times on disk.
#include <sys/wait.h>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "lua/ChunkLines.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/BuildTexts.h"
#include "project/BuildTools.h"
#include "project/CExecutor.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

namespace {

// The name the compiler is called by, so its messages read "luac: FILE:LINE: message".
const char kCompilerName[] = "luac";

} // namespace

static bool EndedNormally(int waitStatus)
{
    // -1: the child could not be waited for, so nothing is known against it.
    return waitStatus == -1 || (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
}

// The compiler would wait for ever to open a FIFO for writing (a directory it refuses itself).
static bool IsWritableOutput(IBuildLog& log, const std::string& output)
{
    if (!FileSystem::Exists(output) || FileSystem::IsRegularFile(output) || FileSystem::IsDirectory(output))
        return true;
    log.AppendBuildText(BuildTexts::OutputNotRegular(output));
    return false;
}

// Runs the compiler with `args` (args[0] is its name) and waits for it. A compiler that could
// not be started, or that ended abnormally without printing a word, fails with a line of its
// own: the empty output of such a run would otherwise pass for success.
static bool RunCompiler(IBuildLog& log, CExecutor& executor, const std::vector<std::string>& args)
{
    const std::string tool = GetToolPath();
    executor.Execute(tool, args);
    if (!executor.HasStarted()) {
        log.AppendBuildText(
            BuildTexts::CannotRunCompiler(tool, std::generic_category().message(executor.GetStartError())));
        return false;
    }
    if (executor.GetOutput().empty() && !EndedNormally(executor.GetWaitStatus())) {
        log.AppendBuildText(BuildTexts::ExitedAbnormally(Process::DescribeWaitStatus(executor.GetWaitStatus())));
        return false;
    }
    return true;
}

// A compile, link or strip run: any printed text is an error and goes to the Build tab as it is.
static bool RunCompilerStep(IBuildLog& log, const std::vector<std::string>& args)
{
    CExecutor executor;
    if (!RunCompiler(log, executor, args))
        return false;
    std::string output = executor.GetOutput();
    if (output.empty())
        return true;
    log.AppendBuildText(output);
    return false;
}

// The listing run's text is the listing; it is neither shown nor judged, and a listing file
// that cannot be written is not reported.
static bool WriteListing(IBuildLog& log, const std::string& debugPath, const std::string& listingPath)
{
    CExecutor executor;
    if (!IsWritableOutput(log, listingPath) || !RunCompiler(log, executor, {kCompilerName, "-p", "-l", debugPath}))
        return false;
    executor.SaveOutput(listingPath);
    return true;
}

// A step that failed may have left a truncated output (a full disk): it is removed, so the
// next build makes it again instead of taking it for up to date.
static bool RunOutputStep(IBuildLog& log, const std::vector<std::string>& args, const std::string& output)
{
    if (!IsWritableOutput(log, output))
        return false;
    if (RunCompilerStep(log, args))
        return true;
    FileSystem::RemoveFile(output);
    return false;
}

// No real chunk comes near this size; a larger file is not one of ours.
constexpr size_t kMaxChunkSize = size_t{1} << 30;

// True when the chunk at `path` was compiled from exactly `files`, in this order: a chunk made
// in another project directory, or linked from another file list, names other sources.
static bool IsChunkOf(const std::string& path, const std::vector<std::string>& files)
{
    std::string bytes;
    std::vector<std::string> sources;
    if (!FileSystem::ReadFile(path, bytes, kMaxChunkSize) || !ChunkLines::ReadSources(bytes.data(), bytes.size(), sources))
        return false;
    if (sources.size() != files.size())
        return false;
    for (size_t i = 0; i < files.size(); ++i)
        if (sources[i] != "@" + files[i])
            return false;
    return true;
}

bool CProjectFile::Compile()
{
    IBuildLog& log = m_pProject->BuildLog();
    log.AppendBuildText(GetFileName() + "\n");
    if (FileSystem::Exists(m_strPath) && !FileSystem::IsRegularFile(m_strPath)) {
        log.AppendBuildText(BuildTexts::SourceNotRegular(m_strPath));
        return false;
    }
    return RunOutputStep(log, {kCompilerName, "-o", GetObjectPath(), m_strPath}, GetObjectPath());
}

bool CProjectFile::IsOutOfDate() const
{
    FileSystem::FileTime source;
    FileSystem::FileTime object;
    if (!FileSystem::GetLastWriteTime(m_strPath, source) || !FileSystem::GetLastWriteTime(GetObjectPath(), object))
        return true;
    // Equal times are up to date.
    return object < source || !IsChunkOf(GetObjectPath(), {m_strPath});
}

bool CProject::PrepareBuild()
{
    m_buildLog.ActivateBuildTab();
    m_buildLog.ClearBuildTab();
    m_buildLog.AppendBuildText(BuildTexts::ProjectHeader(GetProjectName()));
    if (!FileSystem::EnsureDirectory(m_strIntermediateDir)) {
        m_buildLog.AppendBuildText(BuildTexts::kCannotCreateIntermediate);
        return false;
    }
    if (!FileSystem::EnsureDirectory(m_strOutputDir)) {
        m_buildLog.AppendBuildText(BuildTexts::kCannotCreateOutput);
        return false;
    }
    return true;
}

bool CProject::CompileFile(CProjectFile& entry)
{
    if (!PrepareBuild())
        return false;
    return entry.Compile();
}

// The prefix is joined to the output directory: one that holds a separator, or is "." or "..",
// would make the build write (and Clean delete) outside it.
bool CProject::CheckOutputPrefix()
{
    if (Path::IsPlainName(m_strOutputPrefix))
        return true;
    m_buildLog.AppendBuildText(BuildTexts::PrefixNotPlain(m_strOutputPrefix));
    return false;
}

// Objects are named after the source's base name alone, so two entries may claim one object;
// building would compile one of them and link it twice.
bool CProject::CheckDistinctObjects()
{
    std::unordered_map<std::string, const CProjectFile*> owners;
    for (const auto& entry : m_arrFiles) {
        const std::string object = entry->GetObjectPath();
        auto [owner, added] = owners.emplace(object, entry.get());
        if (added)
            continue;
        m_buildLog.AppendBuildText(BuildTexts::SharedObject(owner->second->GetPath(), entry->GetPath(), object));
        return false;
    }
    return true;
}

int CProject::CompileOutOfDate()
{
    int failures = 0;
    for (const auto& entry : m_arrFiles) {
        if (entry->IsOutOfDate() && !entry->Compile())
            ++failures;
    }
    return failures;
}

// The debug chunk is out of date when an object is newer, or when it was linked from another
// file list (a file added or removed since) or in another project directory.
static bool IsLinkOutOfDate(const std::vector<std::unique_ptr<CProjectFile>>& files, const std::string& debugPath)
{
    std::vector<std::string> sources;
    for (const auto& entry : files) {
        if (IsNewer(entry->GetObjectPath(), debugPath))
            return true;
        sources.push_back(entry->GetPath());
    }
    return !IsChunkOf(debugPath, sources);
}

bool CProject::Link()
{
    if (!CheckOutputPrefix())
        return false;
    const std::string debugPath = GetDebugPath();
    if (IsLinkOutOfDate(m_arrFiles, debugPath)) {
        m_buildLog.AppendBuildText(BuildTexts::kLinking);
        std::vector<std::string> args = {kCompilerName, "-o", debugPath};
        for (const auto& part : m_arrFiles)
            args.push_back(part->GetObjectPath());
        if (!RunOutputStep(m_buildLog, args, debugPath))
            return false;
    }
    const std::string releasePath = GetReleasePath();
    if (IsNewer(debugPath, releasePath) &&
        !RunOutputStep(m_buildLog, {kCompilerName, "-s", "-o", releasePath, debugPath}, releasePath))
        return false;
    if (m_bListing && IsNewer(debugPath, GetListingPath()) && !WriteListing(m_buildLog, debugPath, GetListingPath()))
        return false;
    m_buildLog.AppendBuildText(BuildTexts::kLinkComplete);
    return true;
}

bool CProject::BuildProject()
{
    // The "Building project" header would be cleared by PrepareBuild at once, so it is not
    // written at all: the first line of a build is the Project header.
    if (!PrepareBuild() || !CheckOutputPrefix() || !CheckDistinctObjects())
        return false;
    int failures = CompileOutOfDate();
    if (failures > 0) {
        m_buildLog.AppendBuildText(BuildTexts::ErrorCount(failures));
        return false;
    }
    return Link();
}

void CProject::Clean()
{
    m_buildLog.ClearBuildTab();
    m_buildLog.AppendBuildText(BuildTexts::kDeletingIntermediate);
    for (const auto& entry : m_arrFiles)
        FileSystem::RemoveFile(entry->GetObjectPath());
    m_buildLog.AppendBuildText(BuildTexts::kDeletingOutput);
    if (!Path::IsPlainName(m_strOutputPrefix)) {
        m_buildLog.AppendBuildText(BuildTexts::OutputsNotDeleted(m_strOutputPrefix));
        return;
    }
    FileSystem::RemoveFile(GetDebugPath());
    FileSystem::RemoveFile(GetReleasePath());
}

// The build operations of the project and its entries: making the build directories,
// compiling out-of-date files with luac, linking, stripping, listing and cleaning. Whether a
// step runs is decided each time from the file times on disk.
#include <sys/wait.h>
#include <span>
#include <system_error>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lua/ChunkLines.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/BuildTexts.h"
#include "project/BuildTools.h"
#include "project/CBuildSurvey.h"
#include "project/CBuildTextBuffer.h"
#include "project/CChunkSourcesMemo.h"
#include "project/CExecutor.h"
#include "project/COrderedJobs.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

namespace {

// The name the compiler is called by, so its messages read "luac: FILE:LINE: message".
const char kCompilerName[] = "luac";

// The file beside the objects where the build remembers what each chunk it read names.
const char kSourcesMemoName[] = "chunk-sources.memo";

CChunkSourcesMemo& SourcesMemo()
{
    static CChunkSourcesMemo memo;
    return memo;
}

} // namespace

static bool EndedNormally(int waitStatus)
{
    // -1: the child could not be waited for, so nothing is known against it.
    return waitStatus == -1 || (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
}

// A FIFO, device or socket in an output's place is refused: the build never replaces what
// it did not make. A symbolic link there is replaced, never followed, so what it leads to
// does not count.
static bool IsWritableOutput(IBuildLog& log, const std::string& output)
{
    if (!FileSystem::Exists(output) || FileSystem::IsSymbolicLink(output) || FileSystem::IsRegularFile(output) ||
        FileSystem::IsDirectory(output))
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
    FileSystem::ReplaceFile(listingPath, executor.GetOutput());
    return true;
}

static std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// luac opens its -o file itself and would write through a symbolic link planted there (a
// project unpacked from an archive may carry one to any file of the user): it writes a fresh
// file beside the output instead, renamed over the output afterwards. A directory in the
// output's place is left to luac, which refuses it with its own message. The compiler's text
// names the output, not the fresh file.
static bool RunStepBeside(IBuildLog& log, std::vector<std::string> args, size_t outputArg)
{
    const std::string output = args[outputArg];
    if (FileSystem::IsDirectory(output) && !FileSystem::IsSymbolicLink(output))
        return RunCompilerStep(log, args);
    std::string temp;
    if (!FileSystem::CreateFileBeside(output, temp)) {
        const int error = errno;
        log.AppendBuildText(BuildTexts::CannotWrite(output, std::generic_category().message(error)));
        return false;
    }
    args[outputArg] = temp;
    CExecutor executor;
    bool ok = RunCompiler(log, executor, args);
    if (ok && !executor.GetOutput().empty()) {
        log.AppendBuildText(ReplaceAll(executor.GetOutput(), temp, output));
        ok = false;
    }
    if (ok && !FileSystem::RenameOver(temp, output)) {
        const int error = errno;
        log.AppendBuildText(BuildTexts::CannotWrite(output, std::generic_category().message(error)));
        ok = false;
    }
    if (!ok)
        FileSystem::RemoveFile(temp);
    return ok;
}

// A step that failed may have left a truncated output (a full disk): it is removed, so the
// next build makes it again instead of taking it for up to date.
static bool RunOutputStep(IBuildLog& log, const std::vector<std::string>& args, size_t outputArg)
{
    const std::string& output = args[outputArg];
    if (!IsWritableOutput(log, output))
        return false;
    if (RunStepBeside(log, args, outputArg))
        return true;
    FileSystem::RemoveFile(output);
    return false;
}

// An output that is a symbolic link was not made by the build: it is out of date whatever
// the time of what it leads to, so the build replaces it.
static bool IsStale(const std::string& input, const std::string& output)
{
    return FileSystem::IsSymbolicLink(output) || IsNewer(input, output);
}

// Whether `sources` (a chunk's source names) are `files`, each with the '@' of a file name.
template <typename Sources>
static bool NamesExactly(const Sources& sources, std::span<const std::string> files)
{
    if (sources.size() != files.size())
        return false;
    for (size_t i = 0; i < files.size(); ++i)
        if (sources[i].size() != files[i].size() + 1 || sources[i][0] != '@' ||
            std::string_view(sources[i]).substr(1) != files[i])
            return false;
    return true;
}

// Whether the chunk at `path` was compiled from exactly `files`, in this order: a chunk made
// in another project directory, or linked from another file list, names other sources.
// Reading every object and the whole debug chunk was most of an up-to-date build's time: a
// chunk whose stamp is the one it had when it was last read is not read again. Without
// `mayRead`, kUnknown when that is not remembered.
static CBuildSurvey::Origin ChunkOrigin(const std::string& path, std::span<const std::string> files,
                                        const std::string& knownStamp, bool mayRead)
{
    const std::string stamp = knownStamp.empty() ? FileStamp::Of(path) : std::string();
    const std::string& current = knownStamp.empty() ? stamp : knownStamp;
    std::vector<std::string_view> remembered;
    if (!current.empty() && SourcesMemo().Find(path, current, remembered))
        return NamesExactly(remembered, files) ? CBuildSurvey::Origin::kOwn : CBuildSurvey::Origin::kOther;
    if (!mayRead)
        return CBuildSurvey::Origin::kUnknown;
    // Settled before the read: a change after it would have left another stamp.
    const bool settled = !current.empty() && FileStamp::Of(path, true) == current;
    std::string bytes;
    std::vector<std::string> sources;
    if (!FileSystem::ReadFile(path, bytes, ChunkLines::kMaxChunkSize) || !ChunkLines::ReadSources(bytes.data(), bytes.size(), sources))
        return CBuildSurvey::Origin::kOther;
    if (settled)
        SourcesMemo().Remember(path, current, sources);
    return NamesExactly(sources, files) ? CBuildSurvey::Origin::kOwn : CBuildSurvey::Origin::kOther;
}

static bool IsChunkOf(const std::string& path, const std::vector<std::string>& files, const std::string& stamp = std::string())
{
    return ChunkOrigin(path, files, stamp, true) == CBuildSurvey::Origin::kOwn;
}

bool CProjectFile::Compile()
{
    return CompileTo(m_pProject->BuildLog());
}

bool CProjectFile::CompileTo(IBuildLog& log) const
{
    log.AppendBuildText(GetFileName() + "\n");
    if (FileSystem::Exists(m_strPath) && !FileSystem::IsRegularFile(m_strPath)) {
        log.AppendBuildText(BuildTexts::SourceNotRegular(m_strPath));
        return false;
    }
    return RunOutputStep(log, {kCompilerName, "-o", GetObjectPath(), m_strPath}, 2);
}

// What an object must have been compiled from: its own source, in this project directory.
static CBuildSurvey::Origin ObjectOrigin(const std::string& object, const std::string& source, const std::string& stamp,
                                         bool mayRead)
{
    return ChunkOrigin(object, std::span<const std::string>(&source, 1), stamp, mayRead);
}

bool CProjectFile::IsOutOfDate() const
{
    return CBuildSurvey::LookAt(*this, ObjectOrigin).outOfDate;
}

static bool IsWithin(const std::string& dir, const std::string& path)
{
    return path == dir || dir == "/" || path.starts_with(dir + "/");
}

// Where `dir` really is when it lies inside the project directory as written but a symbolic
// link (in its own place, or a folder on the way) takes it outside; "" otherwise. A directory
// that is not there yet is made one level below its parent, so the parent's place counts.
static std::string EscapedTarget(const std::string& projectDir, const std::string& dir)
{
    if (!IsWithin(projectDir, dir))
        return std::string();
    const std::string realProject = FileSystem::ResolvedPath(projectDir);
    if (realProject.empty())
        return std::string();
    std::string real = FileSystem::ResolvedPath(dir);
    if (real.empty()) {
        const std::string parent = FileSystem::ResolvedPath(Path::Directory(dir));
        if (parent.empty())
            return std::string();
        real = Path::Join(parent, Path::FileName(dir));
    }
    return IsWithin(realProject, real) ? std::string() : real;
}

// A link in the project's Intermediate or Output folder may come with an unpacked archive or
// a clone: followed, it would make the build write (and Clean delete) anywhere. A directory
// given outside the project in the settings is the user's own choice and is used as it is.
bool CProject::CheckDirectoryStaysInside(const std::string& dir)
{
    const std::string target = EscapedTarget(GetProjectDir(), dir);
    if (target.empty())
        return true;
    m_buildLog.AppendBuildText(BuildTexts::DirectoryLeavesProject(dir, target));
    return false;
}

bool CProject::PrepareBuild()
{
    m_buildLog.ActivateBuildTab();
    m_buildLog.ClearBuildTab();
    m_buildLog.AppendBuildText(BuildTexts::ProjectHeader(GetProjectName()));
    if (!CheckDirectoryStaysInside(m_strIntermediateDir) || !CheckDirectoryStaysInside(m_strOutputDir))
        return false;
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
bool CProject::CheckDistinctObjects(const CBuildSurvey& survey)
{
    std::unordered_map<std::string_view, size_t> owners;
    owners.reserve(m_arrFiles.size());
    for (size_t i = 0; i < m_arrFiles.size(); ++i) {
        const std::string& object = survey.ObjectPath(i);
        auto [owner, added] = owners.emplace(object, i);
        if (added)
            continue;
        m_buildLog.AppendBuildText(
            BuildTexts::SharedObject(m_arrFiles[owner->second]->GetPath(), m_arrFiles[i]->GetPath(), object));
        return false;
    }
    return true;
}

// The project file allows an entry that names a directory; the build stops on it by name
// rather than let luac read a directory. The first in project order is named.
bool CProject::CheckEntriesAreFiles(const CBuildSurvey& survey)
{
    const int first = survey.FirstDirectoryEntry();
    if (first < 0)
        return true;
    const CProjectFile& entry = *m_arrFiles[static_cast<size_t>(first)];
    m_buildLog.AppendBuildText(BuildTexts::EntryIsDirectory(entry.GetRelativePath(), entry.GetPath()));
    return false;
}

int CProject::CompileOutOfDate()
{
    CBuildSurvey survey;
    survey.Take(m_arrFiles, ObjectOrigin);
    return CompileOutOfDate(survey);
}

// The compiles run on every core; each file's text reaches the Build tab in project order,
// exactly as a run of one file after another writes it. Objects are distinct
// (CheckDistinctObjects), so no two compiles write one file.
int CProject::CompileOutOfDate(CBuildSurvey& survey)
{
    std::vector<size_t> due;
    for (size_t i = 0; i < m_arrFiles.size(); ++i)
        if (survey.At(i).outOfDate)
            due.push_back(i);
    int failures = 0;
    const auto job = [&](size_t index) {
        CBuildTextBuffer log;
        COrderedJobs::Result result;
        result.ok = m_arrFiles[due[index]]->CompileTo(log);
        result.text = std::move(log.Text());
        return result;
    };
    COrderedJobs::Run(due.size(), job, [&](size_t index, const COrderedJobs::Result& result) {
        survey.ObjectRewritten(due[index]);
        if (!result.text.empty())
            m_buildLog.AppendBuildText(result.text);
        if (!result.ok)
            ++failures;
    });
    return failures;
}

// The debug chunk is out of date when an object is newer (or either cannot be read), or when
// it was linked from another file list (a file added or removed since) or in another project
// directory. The objects' times are the survey's, except for those compiled since.
static bool IsLinkOutOfDate(const std::vector<std::unique_ptr<CProjectFile>>& files, const std::string& debugPath,
                            const CBuildSurvey& survey)
{
    FileSystem::FileTime debugTime;
    bool isLink = false;
    std::string stamp;
    if (!FileStamp::Look(debugPath, isLink, debugTime, stamp) || isLink || survey.AnyObjectNewer(files, debugTime))
        return true;
    std::vector<std::string> sources;
    for (const auto& entry : files)
        sources.push_back(entry->GetPath());
    return !IsChunkOf(debugPath, sources, stamp);
}

bool CProject::Link()
{
    return Link(CBuildSurvey());
}

bool CProject::Link(const CBuildSurvey& survey)
{
    if (!CheckOutputPrefix())
        return false;
    const std::string debugPath = GetDebugPath();
    if (IsLinkOutOfDate(m_arrFiles, debugPath, survey)) {
        m_buildLog.AppendBuildText(BuildTexts::kLinking);
        std::vector<std::string> args = {kCompilerName, "-o", debugPath};
        for (const auto& part : m_arrFiles)
            args.push_back(part->GetObjectPath());
        if (!RunOutputStep(m_buildLog, args, 2))
            return false;
    }
    const std::string releasePath = GetReleasePath();
    if (IsStale(debugPath, releasePath) &&
        !RunOutputStep(m_buildLog, {kCompilerName, "-s", "-o", releasePath, debugPath}, 3))
        return false;
    if (m_bListing && IsStale(debugPath, GetListingPath()) && !WriteListing(m_buildLog, debugPath, GetListingPath()))
        return false;
    m_buildLog.AppendBuildText(BuildTexts::kLinkComplete);
    return true;
}

bool CProject::BuildProject()
{
    // The "Building project" header would be cleared by PrepareBuild at once, so it is not
    // written at all: the first line of a build is the Project header.
    if (!PrepareBuild() || !CheckOutputPrefix())
        return false;
    SourcesMemo().Use(Path::Join(m_strIntermediateDir, kSourcesMemoName));
    CBuildSurvey survey;
    survey.Take(m_arrFiles, ObjectOrigin, [] { SourcesMemo().Prepare(); });
    if (!CheckEntriesAreFiles(survey) || !CheckDistinctObjects(survey))
        return false;
    const bool built = [&] {
        int failures = CompileOutOfDate(survey);
        if (failures > 0) {
            m_buildLog.AppendBuildText(BuildTexts::ErrorCount(failures));
            return false;
        }
        return Link(survey);
    }();
    SourcesMemo().Save();
    return built;
}

// Clean unlinks: a symbolic link in an output's place goes, what it leads to stays. Files are
// not deleted through a build directory that a link takes outside the project.
void CProject::Clean()
{
    m_buildLog.ClearBuildTab();
    m_buildLog.AppendBuildText(BuildTexts::kDeletingIntermediate);
    if (std::string target = EscapedTarget(GetProjectDir(), m_strIntermediateDir); !target.empty()) {
        m_buildLog.AppendBuildText(BuildTexts::NotDeletedThroughLink("Intermediate", m_strIntermediateDir, target));
    } else {
        for (const auto& entry : m_arrFiles)
            FileSystem::RemoveFile(entry->GetObjectPath());
        FileSystem::RemoveFile(Path::Join(m_strIntermediateDir, kSourcesMemoName));
    }
    m_buildLog.AppendBuildText(BuildTexts::kDeletingOutput);
    if (!Path::IsPlainName(m_strOutputPrefix)) {
        m_buildLog.AppendBuildText(BuildTexts::OutputsNotDeleted(m_strOutputPrefix));
        return;
    }
    if (std::string target = EscapedTarget(GetProjectDir(), m_strOutputDir); !target.empty()) {
        m_buildLog.AppendBuildText(BuildTexts::NotDeletedThroughLink("Output", m_strOutputDir, target));
        return;
    }
    FileSystem::RemoveFile(GetDebugPath());
    FileSystem::RemoveFile(GetReleasePath());
}

// One source file of the project: paths, the breakpoint set kept in step with the project's
// modified flag, the valid lines read from the last compiled chunk, and the file record.
// (Compiling the entry is part of the build pipeline.)
#include "project/CProjectFile.h"

#include <algorithm>
#include <vector>

#include "lua/LuaApi.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/IBreakpointMarkers.h"
#include "project/ProjectTexts.h"

CProjectFile::CProjectFile(CProject* project) : m_pProject(project) {}

CProjectFile::~CProjectFile() = default;

std::string CProjectFile::GetFileName() const
{
    return Path::FileName(m_strPath);
}

std::string CProjectFile::GetBaseName() const
{
    return Path::BaseName(m_strPath);
}

std::string CProjectFile::GetObjectPath() const
{
    std::string name = GetBaseName();
    name += ".out";
    return Path::Join(m_pProject->GetIntermediateDir(), name);
}

bool CProjectFile::NamesDirectory() const
{
    return HasDirectoryName() || FileSystem::IsDirectory(m_strPath);
}

bool CProjectFile::HasDirectoryName() const
{
    const std::string last = Path::FileName(m_strRelativePath);
    return last.empty() || last == "." || last == "..";
}

std::string CProjectFile::GetDisplayName() const
{
    return NamesDirectory() ? ProjectTexts::DirectoryEntryLabel(m_strRelativePath) : GetFileName();
}

void CProjectFile::SetPaths(const std::string& path, const std::string& relativePath)
{
    m_strPath = path;
    m_strRelativePath = relativePath;
}

// Entry paths are kept absolute and normalised, so an absolute path needs no current directory.
bool CProjectFile::MatchesPath(const std::string& path) const
{
    if (path == m_strPath)
        return true;
    if (Path::IsAbsolute(path))
        return Path::Equal(path, m_strPath);
    return Path::MakeAbsolute(path) == m_strPath;
}

// A disabled breakpoint set again is enabled with its options.
void CProjectFile::AddBreakpoint(int line)
{
    if (auto it = m_options.find(line); it != m_options.end()) {
        it->second.enabled = true;
        if (it->second.IsPlain())
            m_options.erase(it);
    }
    m_breakpoints.insert(line);
    m_nBreakpointLow = std::min(m_nBreakpointLow, line);
    m_nBreakpointHigh = std::max(m_nBreakpointHigh, line);
    BreakpointsChanged();
}

void CProjectFile::RemoveBreakpoint(int line)
{
    m_breakpoints.erase(line);
    m_options.erase(line);
    RecomputeBreakpointBounds();
    BreakpointsChanged();
}

void CProjectFile::ClearBreakpoints()
{
    m_breakpoints.clear();
    m_options.clear();
    RecomputeBreakpointBounds();
    BreakpointsChanged();
}

bool CProjectFile::HasBreakpoint(int line) const
{
    return m_breakpoints.count(line) != 0;
}

std::vector<int> CProjectFile::GetBreakpoints() const
{
    std::vector<int> lines(m_breakpoints.begin(), m_breakpoints.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

void CProjectFile::ApplyBreakpointMarkers(IBreakpointMarkers& editor) const
{
    editor.ClearBreakpointMarkers();
    for (int line : GetBreakpoints())
        editor.AddBreakpointMarker(line);
    for (const auto& [line, options] : m_options)
        editor.AddBreakpointOptionsMarker(line, options);
}

const BreakpointOptions* CProjectFile::FindBreakpointOptions(int line) const
{
    auto it = m_options.find(line);
    return it != m_options.end() ? &it->second : nullptr;
}

void CProjectFile::SetBreakpointOptions(int line, const BreakpointOptions& options)
{
    if (options.IsPlain())
        m_options.erase(line);
    else
        m_options[line] = options;
    if (options.enabled)
        m_breakpoints.insert(line);
    else
        m_breakpoints.erase(line);
    RecomputeBreakpointBounds();
    BreakpointsChanged();
}

std::vector<std::pair<int, BreakpointOptions>> CProjectFile::GetAllBreakpoints() const
{
    std::map<int, BreakpointOptions> all = m_options;
    for (int line : m_breakpoints)
        all.try_emplace(line);
    return {all.begin(), all.end()};
}

void CProjectFile::RestoreBreakpointOptions(int line, BreakpointOptions options)
{
    if (HasBreakpoint(line))
        options.enabled = true;
    else if (options.enabled)
        return;
    if (!options.IsPlain())
        m_options[line] = std::move(options);
}

// Fills `lines` with every line entry of the chunk at `path`; false when it cannot be loaded.
static bool ReadChunkLines(const std::string& path, std::vector<int>& lines)
{
    // The loader would wait for ever on a FIFO.
    if (!FileSystem::IsRegularFile(path))
        return false;
    lua_State* L = lua_open();
    if (!L)
        return false;
    bool loaded = luaL_loadfile(L, path.c_str()) == 0;
    if (loaded) {
        int count = lua_getlines(L, nullptr);
        lines.assign(static_cast<size_t>(std::max(count, 0)), 0);
        if (count > 0 && lua_getlines(L, lines.data()) != count)
            lines.clear();
    }
    lua_close(L);
    return loaded;
}

bool CProjectFile::LoadValidLines()
{
    return ReadValidLines();
}

bool CProjectFile::ReadValidLines() const
{
    // A failed read keeps the lines known before, and is not tried again at every question.
    m_bValidLinesStale = false;
    std::vector<int> lines;
    if (!ReadChunkLines(GetObjectPath(), lines))
        return false;
    m_validLines.clear();
    m_nValidLow = NO_LOW;
    m_nValidHigh = 0;
    for (int line : lines) {
        m_validLines.insert(line);
        m_nValidLow = std::min(m_nValidLow, line);
        m_nValidHigh = std::max(m_nValidHigh, line);
    }
    return true;
}

// The searches are bounded by the valid lines' range, so a far-off start costs nothing and
// no line number overflows.
int CProjectFile::NextValidLine(int line) const
{
    EnsureValidLines();
    if (line >= m_nValidHigh)
        return 0;
    for (int k = std::max(line + 1, m_nValidLow); k <= m_nValidHigh; ++k)
        if (IsValidLine(k))
            return k;
    return 0;
}

int CProjectFile::PrevValidLine(int line) const
{
    EnsureValidLines();
    if (line <= m_nValidLow)
        return 0;
    for (int k = std::min(line - 1, m_nValidHigh); k >= m_nValidLow; --k)
        if (IsValidLine(k))
            return k;
    return 0;
}

int CProjectFile::NearestValidLine(int line) const
{
    if (IsValidLine(line))
        return line;
    if (int next = NextValidLine(line); next > 0)
        return next;
    if (int prev = PrevValidLine(line); prev > 0)
        return prev;
    return 0;
}

// Setting the modified flag and reporting the change is the project's part.
bool CProjectFile::RelocateBreakpoints()
{
    if (m_breakpoints.empty()) {
        ForgetValidLines();
        return false;
    }
    if (!LoadValidLines())
        return false;
    bool changed = false;
    for (int line : GetBreakpoints()) {
        int target = NearestValidLine(line);
        if (target == line)
            continue;
        m_breakpoints.erase(line);
        auto options = m_options.extract(line);
        if (target != 0) {
            m_breakpoints.insert(target);
            if (!options.empty() && m_options.count(target) == 0) {
                options.key() = target;
                m_options.insert(std::move(options));
            }
        }
        changed = true;
    }
    RecomputeBreakpointBounds();
    return changed;
}

bool CProjectFile::Load(CArchiveReader& reader, const std::string& projectDir)
{
    m_validLines.clear();
    m_nValidLow = NO_LOW;
    m_nValidHigh = 0;
    // Cleared without notifying: the project reports once when the whole file is read.
    m_breakpoints.clear();
    m_options.clear();
    RecomputeBreakpointBounds();

    std::string stored;
    int32_t low = 0;
    int32_t high = 0;
    int32_t count = 0;
    if (!reader.ReadString(stored) || !reader.ReadInt32(low) || !reader.ReadInt32(high) ||
        !reader.ReadInt32(count))
        return false;
    m_strRelativePath = Path::FromStored(stored);
    m_strPath = Path::Join(projectDir, m_strRelativePath);

    // The stored bounds are not trusted; they are recomputed from the lines.
    if (count > 0 && static_cast<size_t>(count) > reader.Remaining() / 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t line = 0;
        if (!reader.ReadInt32(line))
            return false;
        m_breakpoints.insert(line);
    }
    RecomputeBreakpointBounds();
    return true;
}

void CProjectFile::Store(CArchiveWriter& writer) const
{
    const std::vector<int> lines = GetBreakpoints();
    writer.WriteString(Path::ToStored(m_strRelativePath));
    writer.WriteInt32(m_nBreakpointLow);
    writer.WriteInt32(m_nBreakpointHigh);
    writer.WriteInt32(static_cast<int32_t>(lines.size()));
    for (int line : lines)
        writer.WriteInt32(line);
}

void CProjectFile::BreakpointsChanged()
{
    if (!m_pProject)
        return;
    m_pProject->SetModified();
    m_pProject->BreakpointsChanged();
}

void CProjectFile::RecomputeBreakpointBounds()
{
    m_nBreakpointLow = NO_LOW;
    m_nBreakpointHigh = 0;
    for (int line : m_breakpoints) {
        m_nBreakpointLow = std::min(m_nBreakpointLow, line);
        m_nBreakpointHigh = std::max(m_nBreakpointHigh, line);
    }
}

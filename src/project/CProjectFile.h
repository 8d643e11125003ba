// One source file of the project: its paths, its breakpoint lines, and the lines on which its
// last compiled chunk has code (valid lines), read through lua_getlines.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "project/BreakpointOptions.h"

class CProject;
class CArchiveReader;
class CArchiveWriter;
class IBreakpointMarkers;
class IBuildLog;

class CProjectFile {
public:
    static constexpr int NO_LOW = 2147483647;

    explicit CProjectFile(CProject* project);
    virtual ~CProjectFile();

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetRelativePath() const { return m_strRelativePath; }
    std::string GetFileName() const;
    std::string GetBaseName() const;
    std::string GetObjectPath() const;
    // The project file allows an entry named "", "." or ".." (or ending in a separator), and
    // one may name a directory on disk: such an entry is no source to compile or open.
    bool NamesDirectory() const;
    // The entry's name alone makes it a directory entry ("", "." or ".." last).
    bool HasDirectoryName() const;
    // What the workspace tree shows: the file name, or a directory entry marked as one.
    std::string GetDisplayName() const;
    // Used by the project when it creates an entry or forms relative paths anew.
    void SetPaths(const std::string& path, const std::string& relativePath);
    // The entry was read by a scratch project and now belongs to `project`.
    void MoveToProject(CProject* project) { m_pProject = project; }

    bool MatchesPath(const std::string& path) const;

    void AddBreakpoint(int line);
    void RemoveBreakpoint(int line);
    void ClearBreakpoints();
    bool HasBreakpoint(int line) const;
    std::vector<int> GetBreakpoints() const; // ascending
    int GetBreakpointLow() const { return m_nBreakpointLow; }
    int GetBreakpointHigh() const { return m_nBreakpointHigh; }
    void ApplyBreakpointMarkers(IBreakpointMarkers& editor) const;

    // The options of a breakpoint, enabled or not; null for a plain one and for no breakpoint.
    const BreakpointOptions* FindBreakpointOptions(int line) const;
    // Gives the breakpoint on `line` these options, adding it when there is none. A disabled
    // breakpoint leaves the project file's list and is kept with its options alone.
    void SetBreakpointOptions(int line, const BreakpointOptions& options);
    // A breakpoint, enabled or disabled, is on the line.
    bool HasAnyBreakpoint(int line) const { return HasBreakpoint(line) || m_options.count(line) != 0; }
    // Every breakpoint, enabled or not, by line, with its options.
    std::vector<std::pair<int, BreakpointOptions>> GetAllBreakpoints() const;
    const std::map<int, BreakpointOptions>& GetOptionsByLine() const { return m_options; }
    // The side file's record of a line, while the project is read (no notification). An
    // enabled record whose breakpoint the project file no longer has is dropped.
    void RestoreBreakpointOptions(int line, BreakpointOptions options);

    bool LoadValidLines();
    // The object may have changed (a build): its lines are read again at their next use.
    void ForgetValidLines() { m_bValidLinesStale = true; }
    bool IsValidLine(int line) const
    {
        EnsureValidLines();
        return m_validLines.count(line) != 0;
    }
    int NextValidLine(int line) const;
    int PrevValidLine(int line) const;
    int NearestValidLine(int line) const;
    bool RelocateBreakpoints();

    // Reads the file record; false when the record is damaged (it ends early or its count
    // cannot fit the bytes left).
    bool Load(CArchiveReader& reader, const std::string& projectDir);
    void Store(CArchiveWriter& writer) const;

    // Build steps of one entry. CompileTo writes to `log` instead of the project's Build tab
    // and touches nothing of the project: it may run beside the compiles of other entries.
    bool Compile();
    bool CompileTo(IBuildLog& log) const;
    bool IsOutOfDate() const;

private:
    void BreakpointsChanged();
    void RecomputeBreakpointBounds();
    // Reading a chunk costs a state and a load: a run's start reads only the objects of files
    // with breakpoints, the others when their lines are first asked for.
    void EnsureValidLines() const
    {
        if (m_bValidLinesStale)
            ReadValidLines();
    }
    bool ReadValidLines() const;

    CProject* m_pProject;
    std::string m_strPath;
    std::string m_strRelativePath;
    std::unordered_set<int> m_breakpoints;
    // Breakpoints that are not plain: enabled ones (also in m_breakpoints) and disabled ones.
    std::map<int, BreakpointOptions> m_options;
    int m_nBreakpointLow = NO_LOW;
    int m_nBreakpointHigh = 0;
    // A cache of the object's lines, filled on first use.
    mutable std::unordered_set<int> m_validLines;
    mutable int m_nValidLow = NO_LOW;
    mutable int m_nValidHigh = 0;
    mutable bool m_bValidLinesStale = false;
};

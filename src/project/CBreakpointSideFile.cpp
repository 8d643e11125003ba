// Reading and writing the breakpoint side file.
#include "project/CBreakpointSideFile.h"

#include <cstdlib>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"

namespace {

// Parse compares the whole first line with this text and reads nothing from a file that starts
// otherwise.
constexpr const char* kHeader = "corvel-breakpoints 1";
// No one keeps this many options; a larger file is not read.
constexpr size_t kMaxSideFileSize = size_t{16} << 20;

// A raw line break in a condition or log text would end its line early, and Parse would take the
// remainder for a new key. Backslashes are doubled so that a typed backslash and n come back as
// those two characters, not as a line break.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // The index has moved past the escaped character, so the second backslash of a pair cannot
        // start another escape. A character other than n or r stands for itself, which also turns
        // a doubled backslash into one.
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// The "at" line must come first, since Parse gives the lines after it to that breakpoint. Default
// values are left out because a fresh Record already holds them.
void AppendRecord(std::string& out, const std::string& relative, int line, const BreakpointOptions& options)
{
    out += "at " + std::to_string(line) + " " + Escaped(relative) + "\n";
    if (!options.condition.empty())
        out += "if " + Escaped(options.condition) + "\n";
    if (options.hitRule != BreakpointOptions::kEveryPass)
        out += "hits " + options.GetHitText() + "\n";
    if (!options.log.empty())
        out += "log " + Escaped(options.log) + "\n";
    if (!options.enabled)
        out += "disabled\n";
}

// One record being read: its entry (null when the file is not in the project) and line.
struct Record {
    CProjectFile* entry = nullptr;
    int line = 0;
    BreakpointOptions options;

    // Resetting the record keeps one breakpoint's options from leaking into the next.
    void Finish()
    {
        if (entry != nullptr && line > 0)
            entry->RestoreBreakpointOptions(line, options);
        *this = Record{};
    }
};

CProjectFile* EntryByRelativePath(const CProject& project, const std::string& relative)
{
    for (const auto& entry : project.GetFiles())
        if (entry->GetRelativePath() == relative)
            return entry.get();
    return project.FindFile(Path::Join(project.GetProjectDir(), relative));
}

// A line refused here leaves the entry null, so the option lines that follow it are collected and
// then dropped by Finish.
void ParseAt(const CProject& project, const std::string& rest, Record& record)
{
    const size_t space = rest.find(' ');
    if (space == std::string::npos)
        return;
    char* end = nullptr;
    const long line = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() + space || line < 1 || line > 0x7fffffff)
        return;
    record.entry = EntryByRelativePath(project, Unescaped(rest.substr(space + 1)));
    record.line = static_cast<int>(line);
}

} // namespace

std::string CBreakpointSideFile::PathFor(const std::string& projectPath)
{
    return projectPath + ".breakpoints";
}

std::string CBreakpointSideFile::Format(const CProject& project)
{
    std::string body;
    for (const auto& entry : project.GetFiles())
        for (const auto& [line, options] : entry->GetOptionsByLine())
            AppendRecord(body, entry->GetRelativePath(), line, options);
    return body.empty() ? body : std::string(kHeader) + "\n" + body;
}

void CBreakpointSideFile::Parse(CProject& project, const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return;
    Record record;
    while (std::getline(lines, line)) {
        // Escaped leaves no raw carriage return in a value, so one here belongs to the line
        // ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "at") {
            record.Finish();
            ParseAt(project, rest, record);
        } else if (key == "if") {
            record.options.condition = Unescaped(rest);
        } else if (key == "hits") {
            record.options.SetHitText(rest);
        } else if (key == "log") {
            record.options.log = Unescaped(rest);
        } else if (key == "disabled") {
            record.options.enabled = false;
        }
    }
    // No further "at" line follows to finish the last record.
    record.Finish();
}

void CBreakpointSideFile::Read(CProject& project)
{
    std::string text;
    if (FileSystem::ReadFile(PathFor(project.GetProjectPath()), text, kMaxSideFileSize))
        Parse(project, text);
}

bool CBreakpointSideFile::Write(const CProject& project)
{
    const std::string path = PathFor(project.GetProjectPath());
    const std::string text = Format(project);
    // With nothing to keep, a file that is already absent counts as success.
    if (text.empty())
        return !FileSystem::Exists(path) || FileSystem::RemoveFile(path);
    return FileSystem::WriteFileAtomically(path, text);
}

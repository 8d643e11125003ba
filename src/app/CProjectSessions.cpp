// Project sessions in the settings: group "Projects/N" (1 is the latest) holds Path, Active,
// Documents and Watches (counts), DocumentI with LineI, and WatchI. Paths and expressions are
// bytes: they go through wx's file-name form, which brings every byte back.
#include "app/CProjectSessions.h"

#include <algorithm>

#include <wx/config.h>

#include "editor/WxFilePath.h"

namespace {
const char* const kGroup = "/Projects";
const char* const kLastProject = "/Session/LastProject";
const char* const kReopenLastProject = "/Session/ReopenLastProject";

// Turns a zero-based index into its group path, so index 0 gives "/Projects/1/". The closing slash
// lets callers append a key name directly.
wxString GroupOf(size_t index)
{
    return wxString::Format("%s/%zu/", kGroup, index + 1);
}

// A missing key and an empty value both come back as an empty string, which the readers below take
// as "nothing stored".
std::string ReadBytes(const wxConfigBase& config, const wxString& key)
{
    wxString text;
    return config.Read(key, &text) ? WxFilePath::ToBytes(text) : std::string();
}

// False (nothing written) for bytes with no form that comes back whole, such as a NUL.
bool WriteBytes(wxConfigBase& config, const wxString& key, const std::string& bytes)
{
    wxString text;
    if (bytes.empty() || !WxFilePath::FromBytes(bytes, text))
        return false;
    return config.Write(key, text);
}

CProjectSession ReadSession(const wxConfigBase& config, const wxString& group)
{
    CProjectSession session;
    // A missing count reads as 0, so a group without one yields an empty list.
    const long documents = config.ReadLong(group + "Documents", 0);
    for (long i = 1; i <= documents; ++i) {
        CProjectSession::Document document;
        document.path = ReadBytes(config, wxString::Format("%sDocument%ld", group, i));
        // A missing, zero or negative line becomes 1, the lowest valid caret line.
        document.line = static_cast<int>(std::max(1L, config.ReadLong(wxString::Format("%sLine%ld", group, i), 1)));
        if (!document.path.empty())
            session.documents.push_back(document);
    }
    const long active = config.ReadLong(group + "Active", -1);
    // The stored index is checked against the documents actually read: with three of them 2 is
    // kept, while 3 or a negative value becomes -1.
    session.active = active >= 0 && active < static_cast<long>(session.documents.size()) ? static_cast<int>(active) : -1;
    const long watches = config.ReadLong(group + "Watches", 0);
    for (long i = 1; i <= watches; ++i)
        if (std::string watch = ReadBytes(config, wxString::Format("%sWatch%ld", group, i)); !watch.empty())
            session.watches.push_back(watch);
    return session;
}

// Numbers only what could be stored, without gaps, and writes the counts last, once they are
// known. The active index is moved along: with documents A, B, C, where B cannot be stored and C
// is active (2), C becomes Document2 and Active is written as 1. If the active document itself is
// skipped, Active stays -1.
void WriteSession(wxConfigBase& config, const wxString& group, const CProjectSession& session)
{
    long written = 0;
    long active = -1;
    for (size_t i = 0; i < session.documents.size(); ++i) {
        const CProjectSession::Document& document = session.documents[i];
        if (!WriteBytes(config, wxString::Format("%sDocument%ld", group, written + 1), document.path))
            continue;
        config.Write(wxString::Format("%sLine%ld", group, written + 1), static_cast<long>(document.line));
        if (static_cast<int>(i) == session.active)
            active = written;
        ++written;
    }
    config.Write(group + "Documents", written);
    config.Write(group + "Active", active);
    long watches = 0;
    for (const std::string& watch : session.watches)
        if (WriteBytes(config, wxString::Format("%sWatch%ld", group, watches + 1), watch))
            ++watches;
    config.Write(group + "Watches", watches);
}
} // namespace

// Stops at the first group without a path, so it relies on WriteAll numbering the groups without
// gaps.
std::vector<CProjectSessions::Entry> CProjectSessions::ReadAll() const
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < kMaxProjects; ++i) {
        const wxString group = GroupOf(i);
        const std::string path = ReadBytes(m_config, group + "Path");
        if (path.empty())
            break;
        entries.push_back({path, ReadSession(m_config, group)});
    }
    return entries;
}

void CProjectSessions::WriteAll(const std::vector<Entry>& entries)
{
    // The old groups go first; otherwise entries or documents beyond the new counts would stay in
    // the settings.
    m_config.DeleteGroup(kGroup);
    size_t index = 0;
    for (const Entry& entry : entries) {
        // Counts stored entries, not skipped ones. Whatever lies beyond the limit is dropped from
        // the end, where Write leaves the projects used longest ago.
        if (index == kMaxProjects)
            break;
        const wxString group = GroupOf(index);
        // An entry whose path cannot be stored does not use up a number, so the next one takes it
        // and ReadAll finds no gap.
        if (!WriteBytes(m_config, group + "Path", entry.projectPath))
            continue;
        WriteSession(m_config, group, entry.session);
        ++index;
    }
    m_config.Flush();
}

bool CProjectSessions::Read(const std::string& projectPath, CProjectSession& session) const
{
    // The entries are a temporary copy, so the session can be moved out of it. When no path
    // matches, the caller's session is left as it was.
    for (Entry& entry : ReadAll())
        if (entry.projectPath == projectPath) {
            session = std::move(entry.session);
            return true;
        }
    return false;
}

void CProjectSessions::Write(const std::string& projectPath, const CProjectSession& session)
{
    std::vector<Entry> entries = ReadAll();
    // Paths are compared byte for byte. Removing the old entry before inserting at the front keeps
    // one per project: A, B, C becomes B, A, C after writing B.
    std::erase_if(entries, [&](const Entry& entry) { return entry.projectPath == projectPath; });
    entries.insert(entries.begin(), {projectPath, session});
    WriteAll(entries);
}

void CProjectSessions::Forget(const std::string& projectPath)
{
    std::vector<Entry> entries = ReadAll();
    // The settings are rewritten only if an entry was removed.
    if (std::erase_if(entries, [&](const Entry& entry) { return entry.projectPath == projectPath; }) > 0)
        WriteAll(entries);
}

std::string CProjectSessions::GetLastProject() const
{
    return ReadBytes(m_config, kLastProject);
}

void CProjectSessions::SetLastProject(const std::string& projectPath)
{
    // An empty path is refused by WriteBytes, so passing one deletes the key and GetLastProject
    // then returns an empty string.
    if (!WriteBytes(m_config, kLastProject, projectPath))
        m_config.DeleteEntry(kLastProject);
    m_config.Flush();
}

bool CProjectSessions::GetReopenLastProject() const
{
    return m_config.ReadBool(kReopenLastProject, true);
}

void CProjectSessions::SetReopenLastProject(bool reopen)
{
    m_config.Write(kReopenLastProject, reopen);
    m_config.Flush();
}

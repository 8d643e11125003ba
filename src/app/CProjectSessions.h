// What the IDE keeps of each project between sessions, in the per-user settings (never in the
// project file): its open documents in tab order with their caret lines, the one in front, and
// its watch expressions; keyed by the project file's absolute path, most recent first. Also the
// project open when the IDE last closed and whether a start without arguments reopens it.
#pragma once

#include <string>
#include <vector>

class wxConfigBase;

struct CProjectSession {
    struct Document {
        std::string path;   // absolute
        int line = 1;       // the caret's, 1-based
        bool operator==(const Document&) const = default;
    };
    std::vector<Document> documents;   // in tab order
    int active = -1;                   // index into documents; -1: none of them was in front
    std::vector<std::string> watches;
    bool operator==(const CProjectSession&) const = default;
};

class CProjectSessions {
public:
    // Sessions of this many projects are kept; the one used longest ago goes first.
    static constexpr size_t kMaxProjects = 20;

    explicit CProjectSessions(wxConfigBase& config) : m_config(config) {}

    // False when nothing is kept for the project.
    bool Read(const std::string& projectPath, CProjectSession& session) const;
    // Keeps the session as the project's latest.
    void Write(const std::string& projectPath, const CProjectSession& session);
    void Forget(const std::string& projectPath);

    // The project open when the IDE last closed; empty when none was.
    std::string GetLastProject() const;
    void SetLastProject(const std::string& projectPath);
    bool GetReopenLastProject() const;
    void SetReopenLastProject(bool reopen);

private:
    struct Entry {
        std::string projectPath;
        CProjectSession session;
    };
    std::vector<Entry> ReadAll() const;
    void WriteAll(const std::vector<Entry>& entries);

    wxConfigBase& m_config;
};

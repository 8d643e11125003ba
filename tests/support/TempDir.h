// A fresh temporary directory, removed with everything in it when the object goes. Its path
// is short (under /tmp when the system's temporary directory has a long name), so that luac
// never shortens a source name in its messages; the name's prefix may hold hostile characters.
#pragma once

#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "corvel-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty (after a reported failure) when no directory could be made.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes `bytes` to `relative`, making its directories first; returns the absolute path.
    std::string Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string m_path;
};

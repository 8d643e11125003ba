// An advisory lock on a file for one read-modify-save: concurrent commands on one project take
// turns, so none of their changes is lost.
#pragma once

#include <string>

class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Waits for an exclusive lock on the file that `path` names now. A save replaces the file
    // by rename, so a lock won on a file that has since been replaced is given up and taken
    // again on the new one. False (errno set) when the file cannot be opened.
    bool Lock(const std::string& path);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

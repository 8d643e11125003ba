// The recovery folder: copies of unsaved documents kept under the user's state directory, one
// subfolder per running IDE, held by a lock on a file beside it, so that two IDEs never take
// each other's copies and the copies of one that died are found by the next start.
#pragma once

#include <string>
#include <vector>

class CRecoveryFolder {
public:
    // One document's unsaved text: its file's path (UTF-8) unless it never had one, and the
    // bytes its save would write.
    struct Copy {
        bool hasPath = false;
        std::string path;
        std::string bytes;
    };

    explicit CRecoveryFolder(std::string root);
    // The lock is given up; the copies stay (only Discard removes them).
    ~CRecoveryFolder();
    CRecoveryFolder(const CRecoveryFolder&) = delete;
    CRecoveryFolder& operator=(const CRecoveryFolder&) = delete;

    // $XDG_STATE_HOME/Corvel/recovery, or ~/.local/state/Corvel/recovery.
    static std::string DefaultRoot();
    const std::string& GetRoot() const { return m_strRoot; }
    // This process's own subfolder, made (with the folders above it) by the first Write;
    // empty before.
    const std::string& GetSessionDir() const { return m_strSession; }

    // Replaces the copy called `name` (a plain file name) atomically. False when the folder
    // cannot be made or the file cannot be written.
    bool Write(const std::string& name, const Copy& copy);
    void Remove(const std::string& name);
    // The end of a clean exit: this process's subfolder goes, with its lock.
    void Discard();

    // The copies left by IDEs that ended without Discard, in the order they were made. Their
    // subfolders stay locked by this process until RemoveClaimed or ReleaseClaimed.
    std::vector<Copy> ClaimOrphans();
    void RemoveClaimed();
    // Unlocks them, left for the next start.
    void ReleaseClaimed();

private:
    struct Claim {
        std::string dir;
        int lockFd = -1;
    };

    bool EnsureSession();
    void ReadClaim(const std::string& dir, std::vector<Copy>& copies) const;

    std::string m_strRoot;
    std::string m_strSession;
    int m_nLockFd = -1;
    std::vector<Claim> m_claims;
};

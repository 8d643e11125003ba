// The recovery folder on disk. ROOT/PID-XXXXXX/ holds one file per document; ROOT/PID-XXXXXX.lock
// is made and flocked before the subfolder exists, so a subfolder whose lock can be taken
// belongs to a process that is gone (the kernel drops a flock with its last descriptor, also
// after SIGKILL). A copy is "Corvel recovery 1\n", then "path N\n" with the N bytes of the path
// and "\n", or "untitled\n", then the document's bytes.
#include "app/CRecoveryFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace {
const char kMagic[] = "Corvel recovery 1\n";
const char kSuffix[] = ".recovery";
const char kLockSuffix[] = ".lock";

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/tmp";
}

// Every missing level, private to the user as the state directory should be.
bool MakeDirectories(const std::string& path)
{
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string level = path.substr(0, at);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            return FileSystem::IsDirectory(path);
    }
}

// The plain entries of a directory, sorted; links and subfolders are left out.
std::vector<std::string> ListEntries(const std::string& dir, bool wantDirectories)
{
    std::vector<std::string> names;
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr)
        return names;
    while (const dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name == "." || name == ".." || lstat((dir + "/" + name).c_str(), &st) != 0)
            continue;
        if (wantDirectories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(handle);
    std::sort(names.begin(), names.end());
    return names;
}

// The files of a folder that only this program fills, then the folder.
void RemoveFolder(const std::string& dir)
{
    DIR* handle = opendir(dir.c_str());
    if (handle != nullptr) {
        while (const dirent* entry = readdir(handle)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlinkat(dirfd(handle), name.c_str(), 0);
        }
        closedir(handle);
    }
    rmdir(dir.c_str());
}

bool TryLock(int fd)
{
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

std::string Encode(const CRecoveryFolder::Copy& copy)
{
    std::string text = kMagic;
    if (copy.hasPath)
        text += "path " + std::to_string(copy.path.size()) + "\n" + copy.path + "\n";
    else
        text += "untitled\n";
    return text + copy.bytes;
}

bool Decode(const std::string& text, CRecoveryFolder::Copy& copy)
{
    const std::string magic = kMagic;
    if (text.compare(0, magic.size(), magic) != 0)
        return false;
    size_t at = magic.size();
    copy = {};
    if (text.compare(at, 9, "untitled\n") == 0) {
        copy.bytes = text.substr(at + 9);
        return true;
    }
    if (text.compare(at, 5, "path ") != 0)
        return false;
    at += 5;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos || end == at || text.find_first_not_of("0123456789", at) != end)
        return false;
    const size_t length = std::strtoull(text.c_str() + at, nullptr, 10);
    at = end + 1;
    if (length > text.size() - at || text.size() - at - length < 1 || text[at + length] != '\n')
        return false;
    copy.hasPath = true;
    copy.path = text.substr(at, length);
    copy.bytes = text.substr(at + length + 1);
    return true;
}
} // namespace

CRecoveryFolder::CRecoveryFolder(std::string root) : m_strRoot(std::move(root)) {}

CRecoveryFolder::~CRecoveryFolder()
{
    ReleaseClaimed();
    if (m_nLockFd >= 0)
        close(m_nLockFd);
}

std::string CRecoveryFolder::DefaultRoot()
{
    // A relative value is to be ignored, as the base directory rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state != nullptr && *state == '/' ? state : HomeDir() + "/.local/state";
    return base + "/Corvel/recovery";
}

bool CRecoveryFolder::EnsureSession()
{
    if (!m_strSession.empty())
        return true;
    if (!MakeDirectories(m_strRoot))
        return false;
    std::string lock = m_strRoot + "/" + std::to_string(getpid()) + "-XXXXXX" + kLockSuffix;
    const int fd = mkostemps(lock.data(), static_cast<int>(sizeof kLockSuffix - 1), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string dir = lock.substr(0, lock.size() - (sizeof kLockSuffix - 1));
    if (!TryLock(fd) || mkdir(dir.c_str(), 0700) != 0) {
        const int saved = errno;
        close(fd);
        unlink(lock.c_str());
        errno = saved;
        return false;
    }
    m_nLockFd = fd;
    m_strSession = dir;
    return true;
}

bool CRecoveryFolder::Write(const std::string& name, const Copy& copy)
{
    return EnsureSession() && FileSystem::WriteFileAtomically(m_strSession + "/" + name, Encode(copy));
}

void CRecoveryFolder::Remove(const std::string& name)
{
    if (!m_strSession.empty())
        FileSystem::RemoveFile(m_strSession + "/" + name);
}

void CRecoveryFolder::Discard()
{
    if (m_strSession.empty())
        return;
    RemoveFolder(m_strSession);
    unlink((m_strSession + kLockSuffix).c_str());
    close(m_nLockFd);
    m_nLockFd = -1;
    m_strSession.clear();
}

std::vector<CRecoveryFolder::Copy> CRecoveryFolder::ClaimOrphans()
{
    std::vector<Copy> copies;
    for (const std::string& name : ListEntries(m_strRoot, true)) {
        const std::string dir = m_strRoot + "/" + name;
        if (dir == m_strSession || std::any_of(m_claims.begin(), m_claims.end(),
                                                [&](const Claim& claim) { return claim.dir == dir; }))
            continue;
        // A lock file that is missing (its owner died before making it) is made here.
        const int fd = open((dir + kLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        if (!TryLock(fd)) {
            close(fd);
            continue;
        }
        m_claims.push_back({dir, fd});
        ReadClaim(dir, copies);
    }
    return copies;
}

void CRecoveryFolder::ReadClaim(const std::string& dir, std::vector<Copy>& copies) const
{
    for (const std::string& name : ListEntries(dir, false)) {
        // Temporary files of an interrupted write begin with a dot.
        if (name[0] == '.' || !EndsWith(name, kSuffix))
            continue;
        std::string text;
        Copy copy;
        if (FileSystem::ReadFile(dir + "/" + name, text) && Decode(text, copy))
            copies.push_back(std::move(copy));
    }
}

void CRecoveryFolder::RemoveClaimed()
{
    // The folder goes before its lock: a process that finds the lock gone finds no folder.
    for (const Claim& claim : m_claims) {
        RemoveFolder(claim.dir);
        unlink((claim.dir + kLockSuffix).c_str());
        close(claim.lockFd);
    }
    m_claims.clear();
}

void CRecoveryFolder::ReleaseClaimed()
{
    for (const Claim& claim : m_claims)
        close(claim.lockFd);
    m_claims.clear();
}

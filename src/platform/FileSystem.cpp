// Files and directories through POSIX calls: nanosecond modification times, one-level mkdir,
// whole-file reads and writes, and replacement by rename so a reader never sees half a file.
#include "platform/FileSystem.h"

#include "platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::string& contents)
{
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& contents)
{
    std::string data;
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        data.append(block, static_cast<size_t>(n));
    }
    contents.swap(data);
    return true;
}

// The process umask, read without changing it (umask() itself would race with other threads
// creating files); older kernels lack the status line, so fall back to setting it back at once.
mode_t CurrentUmask()
{
    std::string status;
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        bool ok = ReadAll(fd, status);
        close(fd);
        size_t at = ok ? status.find("\nUmask:") : std::string::npos;
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
    }
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// A replaced file keeps its permissions; a new one, or one that replaces a symbolic link,
// gets what open(0666) would give it.
mode_t ModeForReplacement(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

bool CloseChecked(int fd)
{
    return close(fd) == 0;
}

// A symbolic link is written through, as opening it for writing would: the rename replaces the
// file it leads to, not the link. A dangling link is replaced like a missing file.
std::string ReplacementTarget(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// mkostemp beside `path`: the name is cut so that a long file name still leaves room for the
// suffix (NAME_MAX).
int OpenFileBeside(const std::string& path, std::string& temp)
{
    std::string dir = Path::Directory(path);
    if (dir.empty())
        dir = ".";
    temp = (dir == "/" ? dir : dir + "/") + "." + Path::FileName(path).substr(0, 200) + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0 && fchmod(fd, ModeForReplacement(path)) != 0) {
        const int saved = errno;
        close(fd);
        unlink(temp.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

// Writes a new file beside `path` and renames it over `path` (the name itself: a link there
// is replaced, not followed).
bool WriteBeside(const std::string& path, const std::string& contents, bool durable = true)
{
    std::string temp;
    int fd = OpenFileBeside(path, temp);
    if (fd < 0)
        return false;
    // fsync before the rename: otherwise a crash could leave the new name on empty contents.
    bool ok = WriteAll(fd, contents) && (!durable || fsync(fd) == 0);
    ok = CloseChecked(fd) && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
}

} // namespace

namespace FileSystem {

bool GetLastWriteTime(const std::string& path, FileTime& time)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    time.seconds = st.st_mtim.tv_sec;
    time.nanoseconds = st.st_mtim.tv_nsec;
    return true;
}

bool LookAt(const std::string& path, FileTime& time, bool& isDirectory)
{
    return LookAt(kNoDirectory, path.c_str(), time, isDirectory);
}

static_assert(kNoDirectory == AT_FDCWD);

int OpenDirectory(const std::string& path)
{
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : kNoDirectory;
}

void CloseDirectory(int directory)
{
    if (directory >= 0)
        close(directory);
}

const char* BelowDirectory(const std::string& path, const std::string& directoryPath, int directory, int& lookIn)
{
    const size_t length = directoryPath.size();
    if (directory >= 0 && length > 1 && path.size() > length + 1 && path[length] == '/' &&
        path.compare(0, length, directoryPath) == 0) {
        lookIn = directory;
        return path.c_str() + length + 1;
    }
    lookIn = kNoDirectory;
    return path.c_str();
}

bool LookAt(int directory, const char* path, FileTime& time, bool& isDirectory)
{
    struct stat st;
    if (fstatat(directory, path, &st, 0) != 0)
        return false;
    time.seconds = st.st_mtim.tv_sec;
    time.nanoseconds = st.st_mtim.tv_nsec;
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool SetLastWriteTime(const std::string& path, const FileTime& time)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time.seconds);
    times[1].tv_nsec = static_cast<long>(time.nanoseconds);
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && IsDirectory(path);
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ResolvedPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool GetIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    identity.time.seconds = st.st_mtim.tv_sec;
    identity.time.nanoseconds = st.st_mtim.tv_nsec;
    identity.size = st.st_size;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return true;
}

static bool Refuse(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

// The file may grow between fstat and the reads: the limit is applied to what is read too.
static bool ReadLimited(int fd, std::string& contents, size_t expected, size_t maxSize, std::string* reason)
{
    std::string data;
    data.reserve(expected);
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refuse(reason, std::strerror(errno));
        if (n == 0)
            break;
        if (static_cast<size_t>(n) > maxSize - data.size())
            return Refuse(reason, "larger than " + std::to_string(maxSize) + " bytes");
        data.append(block, static_cast<size_t>(n));
    }
    contents.swap(data);
    return true;
}

bool ReadFile(const std::string& path, std::string& contents, size_t maxSize, std::string* reason)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Refuse(reason, std::strerror(errno));
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        ok = Refuse(reason, std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        ok = Refuse(reason, "not a regular file");
    } else if (static_cast<uintmax_t>(st.st_size) > maxSize) {
        ok = Refuse(reason, "larger than " + std::to_string(maxSize) + " bytes");
    } else {
        try {
            ok = ReadLimited(fd, contents, static_cast<size_t>(st.st_size), maxSize, reason);
        } catch (const std::bad_alloc&) {
            ok = Refuse(reason, "not enough memory");
        }
    }
    close(fd);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& contents)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, contents);
    return CloseChecked(fd) && ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents)
{
    return WriteBeside(ReplacementTarget(path), contents);
}

bool ReplaceFile(const std::string& path, const std::string& contents)
{
    return WriteBeside(path, contents);
}

bool ReplaceCacheFile(const std::string& path, const std::string& contents)
{
    return WriteBeside(path, contents, false);
}

bool CreateFileBeside(const std::string& path, std::string& temp)
{
    int fd = OpenFileBeside(path, temp);
    return fd >= 0 && CloseChecked(fd);
}

bool RenameOver(const std::string& from, const std::string& path)
{
    return rename(from.c_str(), path.c_str()) == 0;
}

} // namespace FileSystem

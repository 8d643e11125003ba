// Files and directories as the project and the build need them: last-write times at full
// precision, one-level directory creation, whole-file reads, atomic replacement, and the
// identity of a file on disk.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace FileSystem {

struct FileTime {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};

// False when the attributes cannot be read.
bool GetLastWriteTime(const std::string& path, FileTime& time);
bool SetLastWriteTime(const std::string& path, const FileTime& time);
// One look at `path` (followed through links): its last-write time and whether it is a
// directory. False when the attributes cannot be read.
bool LookAt(const std::string& path, FileTime& time, bool& isDirectory);

// Many files below one directory are looked at by names relative to it, held open, so that
// each look walks only the part of the path below it. kNoDirectory stands for the current
// directory of the process (where an absolute path is looked at as it is).
inline constexpr int kNoDirectory = -100;
// The directory held open; kNoDirectory when it cannot be.
int OpenDirectory(const std::string& path);
void CloseDirectory(int directory);
// `path` relative to `directory` (opened from `directoryPath`) when it lies below it, else
// `path` itself with kNoDirectory: what a look at `path` is given.
const char* BelowDirectory(const std::string& path, const std::string& directoryPath, int directory, int& lookIn);
// LookAt, for `path` relative to `directory`; allocates nothing.
bool LookAt(int directory, const char* path, FileTime& time, bool& isDirectory);

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// A regular file, or a symbolic link to one: not a directory, FIFO, socket or device.
bool IsRegularFile(const std::string& path);
// The path itself is a symbolic link, whatever it leads to (nothing, for a dangling one).
bool IsSymbolicLink(const std::string& path);
// The absolute path with every symbolic link, "." and ".." resolved; "" when some part of it
// does not exist or cannot be read.
std::string ResolvedPath(const std::string& path);

// What tells one version of a file from another: another program that replaced it (a new
// inode), rewrote it (a new time) or cut it (a new size). Followed through links.
struct FileIdentity {
    FileTime time;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when the path cannot be examined (missing, unreadable directory).
bool GetIdentity(const std::string& path, FileIdentity& identity);

// Creates exactly one directory level (the parent must exist). True when the path is a
// directory afterwards; false when creation failed or something else exists there.
bool EnsureDirectory(const std::string& path);

bool RemoveFile(const std::string& path);

inline constexpr size_t kNoSizeLimit = static_cast<size_t>(-1);

// Reads a regular file whole. It is opened without blocking (a FIFO would wait for a writer)
// and checked with fstat; one larger than `maxSize` is refused before any byte is read, and
// memory that runs out is a failure, not an exception. On failure `reason`, when given, says
// why in words: "not a regular file", "larger than N bytes", "not enough memory" or the
// system's text.
bool ReadFile(const std::string& path, std::string& contents, size_t maxSize = kNoSizeLimit,
              std::string* reason = nullptr);
// Creates or truncates the file and writes the bytes.
bool WriteFile(const std::string& path, const std::string& contents);
// Writes a temporary file in the same directory and renames it over `path`, so a failed
// write never destroys the previous file. A replaced file keeps its permission bits; a new
// one gets 0666 less the umask. A symbolic link stays a link: the file it leads to is replaced.
// On failure errno says why.
bool WriteFileAtomically(const std::string& path, const std::string& contents);
// As WriteFileAtomically, but a symbolic link at `path` is itself replaced by the new file and
// what it led to is neither opened nor changed: for files a program makes of its own (build
// outputs), where a link found in their place is not the user's to follow.
bool ReplaceFile(const std::string& path, const std::string& contents);
// As ReplaceFile, without waiting for the contents to reach the disk: for a cache, which a crash
// may leave empty or cut short, so its reader must take any prefix (or nothing) as valid.
bool ReplaceCacheFile(const std::string& path, const std::string& contents);

// Creates an empty file under a fresh name in the directory of `path` (so that a rename onto
// `path` never crosses a file system), for a program that writes it under that name; the new
// file has the mode that ReplaceFile would give `path`. `temp` gets its name. On failure errno
// says why.
bool CreateFileBeside(const std::string& path, std::string& temp);
// Renames `from` onto `path`, replacing a file or a symbolic link there (not a directory).
// On failure errno says why.
bool RenameOver(const std::string& from, const std::string& path);

} // namespace FileSystem

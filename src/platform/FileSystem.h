// Files and directories as the project and the build need them: last-write times at full
// precision, one-level directory creation, whole-file reads and atomic replacement.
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

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// A regular file, or a symbolic link to one: not a directory, FIFO, socket or device.
bool IsRegularFile(const std::string& path);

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

} // namespace FileSystem

// A version stamp of a file on disk for caches of what was found in it: device, inode, size,
// and the modification and change times at full precision. Any write, truncation, rename over it
// or change of its attributes gives a new stamp (the change time cannot be set by a program).
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace FileStamp {

// What one look at a file itself (a symbolic link is not followed) told, whole: it is taken
// without allocating (on any thread, many at once), its stamp made from it afterwards.
struct Status {
    bool isLink = false;
    bool isRegular = false;
    FileSystem::FileTime time;      // last write
    FileSystem::FileTime changed;   // last change of contents or attributes
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};
// False when `path` is not there. A relative `path` is taken below `directory` (see
// FileSystem::OpenDirectory).
bool LookAt(const char* path, Status& status, int directory = FileSystem::kNoDirectory);
// The stamp of what the look saw ("" unless a regular file).
std::string StampOf(const Status& status);

// The stamp of the file at `path` (followed through links); "" when it is not a regular file.
// With `settledOnly`, also "" for a file changed too recently for its stamp to be final: the
// clock the file system stamps times with moves in ticks, so a second change within the same
// tick could leave the same stamp on other contents (100 ms where the file system keeps
// fractions of a second, 2 s where it keeps whole ones). A stamp settled before a read names
// what the read saw, or a stamp the file no longer has.
std::string Of(const std::string& path, bool settledOnly = false);

// One look at `path` itself (a symbolic link is not followed): whether it is a link, its
// modification time, and its stamp ("" unless it is a regular file). False when it is not there.
bool Look(const std::string& path, bool& isLink, FileSystem::FileTime& time, std::string& stamp);

} // namespace FileStamp

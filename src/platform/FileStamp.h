// A version stamp of a file on disk for caches of what was found in it: device, inode, size,
// and the modification and change times at full precision. Any write, truncation, rename over it
// or change of its attributes gives a new stamp (the change time cannot be set by a program).
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace FileStamp {

// The stamp of the file at `path` (followed through links); "" when it is not a regular file.
// With `settledOnly`, also "" for a file changed less than a second ago: the clock the file
// system stamps times with moves in ticks, so a second change within the same tick could leave
// the same stamp on other contents.
std::string Of(const std::string& path, bool settledOnly = false);

// One look at `path` itself (a symbolic link is not followed): whether it is a link, its
// modification time, and its stamp ("" unless it is a regular file). False when it is not there.
bool Look(const std::string& path, bool& isLink, FileSystem::FileTime& time, std::string& stamp);

} // namespace FileStamp

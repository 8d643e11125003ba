// Free helpers of the build pipeline: comparing last-write times at full precision and
// finding the compiler beside the running executable.
#include "project/BuildTools.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

bool IsNewer(const std::string& a, const std::string& b)
{
    FileSystem::FileTime timeA;
    FileSystem::FileTime timeB;
    if (!FileSystem::GetLastWriteTime(a, timeA) || !FileSystem::GetLastWriteTime(b, timeB))
        return true;
    return timeA > timeB;
}

std::string GetToolPath()
{
    return Path::ModuleDir() + "/luac";
}

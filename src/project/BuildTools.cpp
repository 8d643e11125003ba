// Free helpers of the build pipeline: comparing file times and finding the compiler.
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

// File stamps for the caches of the chunk check and the build's up-to-date check.
#include "platform/FileStamp.h"

#include <sys/stat.h>
#include <time.h>

namespace FileStamp {

namespace {

std::string StampOf(const struct stat& st)
{
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

} // namespace

bool Look(const std::string& path, bool& isLink, FileSystem::FileTime& time, std::string& stamp)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    isLink = S_ISLNK(st.st_mode);
    time.seconds = st.st_mtim.tv_sec;
    time.nanoseconds = st.st_mtim.tv_nsec;
    stamp = S_ISREG(st.st_mode) ? StampOf(st) : std::string();
    return true;
}

std::string Of(const std::string& path, bool settledOnly)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    if (settledOnly) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const auto changed = st.st_ctim.tv_sec > st.st_mtim.tv_sec ? st.st_ctim.tv_sec : st.st_mtim.tv_sec;
        if (now.tv_sec - changed < 2)
            return std::string();
    }
    return StampOf(st);
}

} // namespace FileStamp

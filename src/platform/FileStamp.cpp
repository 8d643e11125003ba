// File stamps for the caches of the chunk check and the build's up-to-date check.
#include "platform/FileStamp.h"

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace FileStamp {

namespace {

void Fill(const struct stat& st, Status& status)
{
    status.isLink = S_ISLNK(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.time = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    status.changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.size = st.st_size;
}

} // namespace

bool LookAt(const char* path, Status& status, int directory)
{
    struct stat st;
    if (fstatat(directory, path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Fill(st, status);
    return true;
}

// Written without the C library's formatting, which cost more than the look itself for the
// thousand objects of a large project's up-to-date check; the text is printf's "%u %u %d %d.%d %d.%d".
std::string StampOf(const Status& status)
{
    if (!status.isRegular)
        return std::string();
    std::string text;
    text.reserve(112);
    const auto put = [&text](auto number, const char* after) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
        text += after;
    };
    put(status.device, " ");
    put(status.inode, " ");
    put(status.size, " ");
    put(status.time.seconds, ".");
    put(status.time.nanoseconds, " ");
    put(status.changed.seconds, ".");
    put(status.changed.nanoseconds, "");
    return text;
}

bool Look(const std::string& path, bool& isLink, FileSystem::FileTime& time, std::string& stamp)
{
    Status status;
    if (!LookAt(path.c_str(), status))
        return false;
    isLink = status.isLink;
    time = status.time;
    stamp = StampOf(status);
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
    Status status;
    Fill(st, status);
    return StampOf(status);
}

} // namespace FileStamp

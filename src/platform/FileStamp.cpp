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

// How long after its last change a file's stamp is taken as final. Both fractions zero mark a
// file system that keeps whole seconds (FAT keeps two); one that keeps fractions stamps from
// the kernel's coarse clock, which moves in ticks of at most 10 ms.
int64_t SettleTime(const struct stat& st)
{
    return st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0 ? 2'000'000'000 : 100'000'000;
}

int64_t Nanoseconds(const struct timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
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

// Written without the C library's formatting, and into one buffer that becomes the text at
// once: the thousand objects of a large project's up-to-date check each take a stamp, and
// building it piece by piece cost more than the look itself. The text is printf's
// "%u %u %d %d.%d %d.%d".
std::string StampOf(const Status& status)
{
    if (!status.isRegular)
        return std::string();
    char text[7 * 21];
    char* at = text;
    const auto put = [&at, &text](auto number, char after) {
        at = std::to_chars(at, text + sizeof text, number).ptr;
        if (after != '\0' && at < text + sizeof text)
            *at++ = after;
    };
    put(status.device, ' ');
    put(status.inode, ' ');
    put(status.size, ' ');
    put(status.time.seconds, '.');
    put(status.time.nanoseconds, ' ');
    put(status.changed.seconds, '.');
    put(status.changed.nanoseconds, '\0');
    return std::string(text, at);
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
        const int64_t changed = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
        if (Nanoseconds(now) - changed < SettleTime(st))
            return std::string();
    }
    Status status;
    Fill(st, status);
    return StampOf(status);
}

} // namespace FileStamp

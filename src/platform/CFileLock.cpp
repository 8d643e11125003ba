// flock on an open descriptor of the file, checked against the path after it is won.
#include "platform/CFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFileLock::~CFileLock()
{
    Unlock();
}

static bool IsSameFile(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool CFileLock::Lock(const std::string& path)
{
    Unlock();
    for (;;) {
        // Without blocking: a FIFO would wait for a writer (it is refused when read).
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        int rc;
        do {
            rc = flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0 && IsSameFile(fd, path)) {
            m_fd = fd;
            return true;
        }
        int saved = errno;
        close(fd);
        // A lock that cannot be had at all (a file system without flock) locks nothing.
        if (rc != 0) {
            errno = saved;
            return false;
        }
    }
}

void CFileLock::Unlock()
{
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
}

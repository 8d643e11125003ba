// The wake-up descriptor is an eventfd: a counter any thread may add to, readable while non-zero.
#include "platform/CInterruptibleWait.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CInterruptibleWait::CInterruptibleWait() : m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CInterruptibleWait::~CInterruptibleWait()
{
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

CInterruptibleWait::Result CInterruptibleWait::Wait(int fd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    const nfds_t count = m_nWakeFd >= 0 ? 2 : 1;
    for (;;) {
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return kFailed;
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            TakeWake();
            return kWoken;
        }
        if ((fds[0].revents & POLLNVAL) != 0)
            return kFailed;
        if (fds[0].revents != 0)
            return kReadable;
    }
}

void CInterruptibleWait::Wake()
{
    if (m_nWakeFd < 0)
        return;
    const uint64_t one = 1;
    while (write(m_nWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Every wake given so far is taken at once: a burst of them wakes one wait.
void CInterruptibleWait::TakeWake()
{
    uint64_t count = 0;
    while (read(m_nWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

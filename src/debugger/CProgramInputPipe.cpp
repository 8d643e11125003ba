// A pipe on descriptor 0 per run, ended by closing its write end.
#include "debugger/CProgramInputPipe.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

CProgramInputPipe::~CProgramInputPipe()
{
    End();
    if (m_nOriginalFd >= 0) {
        dup2(m_nOriginalFd, 0);
        close(m_nOriginalFd);
    } else if (m_bSaved) {
        close(0);
    }
}

// The write end is close-on-exec, so no child of the IDE (a compiler, a terminal) keeps the
// input open after a stop. The C library's stdin remembers the end of the last run's input
// (glibc keeps it), so the next run's reads would see it at once without clearerr.
void CProgramInputPipe::Renew()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    if (!m_bSaved) {
        m_nOriginalFd = fcntl(0, F_DUPFD_CLOEXEC, 3);
        m_bSaved = true;
    }
    if (fds[0] != 0) {
        if (dup2(fds[0], 0) < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        close(fds[0]);
    } else {
        // Descriptor 0 was closed, and the pipe took it: it must stay open across exec.
        fcntl(0, F_SETFD, 0);
    }
    End();
    m_nWriteFd = fds[1];
    std::clearerr(stdin);
}

void CProgramInputPipe::End()
{
    if (m_nWriteFd < 0)
        return;
    close(m_nWriteFd);
    m_nWriteFd = -1;
}

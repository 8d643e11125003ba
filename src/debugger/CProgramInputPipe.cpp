// A pipe on descriptor 0 per run, ended by closing its write end.
#include "debugger/CProgramInputPipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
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
    // The user-interface thread writes and must never wait for the program to read.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    m_nWriteFd = fds[1];
    std::clearerr(stdin);
}

void CProgramInputPipe::End()
{
    m_strPending.clear();
    m_bEndPending = false;
    if (m_nWriteFd < 0)
        return;
    close(m_nWriteFd);
    m_nWriteFd = -1;
}

bool CProgramInputPipe::Send(const std::string& bytes)
{
    if (m_nWriteFd < 0 || m_bEndPending)
        return false;
    m_strPending += bytes;
    Flush();
    return m_nWriteFd >= 0;
}

namespace {

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the IDE: it is
// blocked for this thread meanwhile and a pending one taken back.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec none = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

bool CProgramInputPipe::Flush()
{
    while (m_nWriteFd >= 0 && !m_strPending.empty()) {
        const ssize_t written = WriteWithoutSigpipe(m_nWriteFd, m_strPending.data(), m_strPending.size());
        if (written > 0) {
            m_strPending.erase(0, static_cast<size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return false;
        } else {
            End();   // the program closed its input
            return true;
        }
    }
    if (m_bEndPending && m_strPending.empty())
        End();
    return true;
}

void CProgramInputPipe::EndAfterSent()
{
    if (m_nWriteFd < 0)
        return;
    m_bEndPending = true;
    Flush();
}

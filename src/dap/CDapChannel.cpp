// The client connection: a reading thread that unframes messages into a queue, and framed
// writes from the session's thread.
#include "dap/CDapChannel.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/socket.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "dap/CDapFrameReader.h"

// Held by both the channel and the reading thread, so it lives until the later of them lets go.
// The mutex guards the queue, the flags, `problem` and `arrival`; `inFd` and `ownsFd` are set
// before the thread starts and stay unchanged.
struct CDapChannel::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> messages;
    bool ended = false;
    bool broken = false;
    std::string problem;
    bool poked = false;
    std::function<void()> arrival;
    int inFd = -1;
    bool ownsFd = false;
    // The reading thread may outlive the channel: the last of them closes the descriptor.
    ~Shared()
    {
        if (ownsFd && inFd >= 0)
            close(inFd);
    }
};

namespace {

void ReadInput(std::shared_ptr<CDapChannel::Shared> shared)
{
    CDapFrameReader reader;
    char buffer[65536];
    for (;;) {
        // Blocks without the lock, so Take, Wait and Poke go on working while the client is
        // silent.
        ssize_t n = read(shared->inFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (n <= 0) {
            // A stream that ends between messages is a normal end; one that ends after, say, 4 of
            // 10 announced bytes is broken. A read error takes the same path.
            if (reader.HasPartial()) {
                shared->broken = true;
                shared->problem = "the input ended inside a message";
            }
            shared->ended = true;
            shared->changed.notify_all();
            if (shared->arrival)
                shared->arrival();
            return;
        }
        reader.Feed(buffer, static_cast<std::size_t>(n));
        std::string body, problem;
        CDapFrameReader::Result result;
        // One read may bring several messages or only part of one, so the reader is emptied each
        // time and keeps the remainder for the next Feed.
        while ((result = reader.Next(body, problem)) == CDapFrameReader::Result::Body)
            shared->messages.push_back(std::move(body));
        if (result == CDapFrameReader::Result::Broken) {
            shared->broken = true;
            shared->problem = problem;
            shared->changed.notify_all();
            if (shared->arrival)
                shared->arrival();
            return;
        }
        shared->changed.notify_all();
        if (shared->arrival)
            shared->arrival();
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    // A call may take only part of the data: if 4096 of 10000 bytes go out, the loop continues
    // with the other 5904.
    while (size > 0) {
        // A socket whose peer went away answers EPIPE instead of raising SIGPIPE in a host.
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        // The standard streams are often pipes, which send refuses; write takes over, and its own
        // result goes through the checks below.
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int DuplicatePrivate(int fd)
{
    // The copy gets the lowest free number from 3 up, so it can't land on a standard stream, and
    // it closes on exec.
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

} // namespace

CDapChannel::CDapChannel(int inFd, int outFd, bool ownsSocket)
    : m_pShared(std::make_shared<Shared>()), m_nOutFd(outFd), m_bOwnsSocket(ownsSocket)
{
    m_pShared->inFd = inFd;
    m_pShared->ownsFd = ownsSocket;
    try {
        std::thread(ReadInput, m_pShared).detach();
    } catch (const std::system_error&) {
        // Without a thread nothing would ever arrive, so the channel starts out broken: Wait
        // returns at once and Take gives the reason.
        m_pShared->broken = true;
        m_pShared->problem = "cannot start the reading thread";
    }
}

CDapChannel::~CDapChannel()
{
    {
        // The reading thread calls `arrival` under this same lock, so once it is cleared here no
        // call is running and none can follow.
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->arrival = nullptr;
    }
    if (!m_bOwnsSocket)
        return;
    // Wakes the reading thread, which closes its descriptor as it leaves.
    shutdown(m_nOutFd, SHUT_RDWR);
    close(m_nOutFd);
}

std::unique_ptr<CDapChannel> CDapChannel::TakeStandardStreams()
{
    // A client that goes away must end the session, not kill it in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    const int inFd = DuplicatePrivate(0);
    const int outFd = DuplicatePrivate(1);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The order matters: both originals are duplicated before dup2 replaces 0 and 1, or the
    // protocol's streams would be lost.
    if (inFd < 0 || outFd < 0 || nullFd < 0 || dup2(nullFd, 0) < 0 || dup2(2, 1) < 0) {
        std::fprintf(stderr, "corvel-cli dap: cannot set up the protocol streams: %s\n", std::strerror(errno));
        return nullptr;
    }
    close(nullFd);
    return std::make_unique<CDapChannel>(inFd, outFd);
}

CDapChannel::Input CDapChannel::Take(std::string& body, std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    // Messages queued before the end or a break are handed out first. Broken is tested before the
    // end because a stream cut inside a message sets both.
    if (!m_pShared->messages.empty()) {
        body = std::move(m_pShared->messages.front());
        m_pShared->messages.pop_front();
        return Input::Message;
    }
    if (m_pShared->broken) {
        problem = m_pShared->problem;
        return Input::Broken;
    }
    return m_pShared->ended ? Input::End : Input::None;
}

void CDapChannel::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_pShared->mutex);
    // The wait tests state, not the signal, so a Poke made before the wait began isn't lost. A
    // message left in the queue makes it return at once.
    m_pShared->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
        return m_pShared->poked || !m_pShared->messages.empty() || m_pShared->ended || m_pShared->broken;
    });
    m_pShared->poked = false;
}

void CDapChannel::Poke()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->poked = true;
    m_pShared->changed.notify_all();
}

void CDapChannel::SetArrival(std::function<void()> arrival)
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->arrival = std::move(arrival);
    // Input that came before the function was set would otherwise go unannounced until the next
    // arrival. This call runs on the caller's thread, with the lock held.
    if (m_pShared->arrival && (!m_pShared->messages.empty() || m_pShared->ended || m_pShared->broken))
        m_pShared->arrival();
}

bool CDapChannel::Write(const std::string& body)
{
    if (m_bWriteFailed)
        return false;
    // A failure is final: part of a frame may already be out, and the client would read the next
    // one as the rest of it.
    if (!WriteFrame(m_nOutFd, body))
        m_bWriteFailed = true;
    return !m_bWriteFailed;
}

bool CDapChannel::WriteFrame(int fd, const std::string& body)
{
    // The length counts the body's bytes, not characters: {"a":1} gives "Content-Length: 7" and
    // then an empty line.
    const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return WriteAll(fd, header.data(), header.size()) && WriteAll(fd, body.data(), body.size());
}

// The stdin reader of corvel-cli debug.
#include "cli/CCliCommandReader.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

// Reads command lines on a thread of its own and hands them over one at a time. The reader and the
// thread both own this block, so it lasts until the later of them is gone. The thread stores a
// line, calls `arrived` and sleeps until Pop clears `hasLine`; Peek only copies the line. Once the
// thread runs, the mutex guards the other fields.
struct CCliCommandReader::Shared {
    std::mutex mutex;
    std::condition_variable consumed;
    bool hasLine = false;
    bool ended = false;
    std::string line;
    std::function<void()> arrived;   // emptied when the reader goes
};

// Reads one line from `fd`; false at the end of input with nothing read.
static bool ReadLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of input or on an error, text already gathered still counts as a line: a
        // final `go` without a newline is delivered, and the next call returns false.
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

static void ReadLines(std::shared_ptr<CCliCommandReader::Shared> shared, int fd);

CCliCommandReader::CCliCommandReader(int fd, std::function<void()> arrived) : m_pShared(std::make_shared<Shared>())
{
    m_pShared->arrived = std::move(arrived);
    if (fd < 0) {
        m_pShared->ended = true;
        return;
    }
    try {
        // Detached because the thread may be blocked in read when the reader goes, and joining it
        // would wait for more input.
        std::thread(ReadLines, m_pShared, fd).detach();
    } catch (const std::system_error&) {
        m_pShared->ended = true;
    }
}

CCliCommandReader::~CCliCommandReader()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->arrived = nullptr;
}

static void ReadLines(std::shared_ptr<CCliCommandReader::Shared> shared, int fd)
{
    std::string line;
    while (ReadLine(fd, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->line = line;
        // `arrived` runs on this thread with the mutex held, so it must not call Peek, Pop or
        // AtEnd itself: the mutex is not recursive.
        shared->hasLine = true;
        // Told under the lock, so the reader cannot go (and its callee with it) meanwhile.
        if (shared->arrived)
            shared->arrived();
        // Waiting releases the mutex, which lets Peek and Pop in; the next line is not read before
        // this one is popped.
        shared->consumed.wait(lock, [&] { return !shared->hasLine; });
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->ended = true;
    if (shared->arrived)
        shared->arrived();
}

bool CCliCommandReader::Peek(std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    if (!m_pShared->hasLine)
        return false;
    line = m_pShared->line;
    return true;
}

void CCliCommandReader::Pop()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->hasLine = false;
    }
    m_pShared->consumed.notify_all();
}

bool CCliCommandReader::AtEnd() const
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    return m_pShared->ended && !m_pShared->hasLine;
}

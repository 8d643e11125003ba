// The process runner: one pipe carries the child's standard output and error, a second is its
// standard input (nothing is written to it), and a reader thread drains the output while the
// caller waits.
#include "project/CExecutor.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/ApiError.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

const size_t kReadBlock = 256;
const size_t kGrowStep = 1024;
// A compile that ends sooner never calls the wait hook.
const auto kHookInterval = std::chrono::milliseconds(15);

struct WaitHookSlot {
    std::function<void()> hook;
    std::thread::id thread;
};

WaitHookSlot& WaitHook()
{
    static WaitHookSlot slot;
    return slot;
}

} // namespace

static void CloseReporting(int& fd, const char* label)
{
    if (fd < 0)
        return;
    if (close(fd) != 0)
        ReportApiError(label);
    fd = -1;
}

CExecutor::~CExecutor()
{
    if (m_hReaderThread.joinable())
        m_hReaderThread.join();
    if (m_hOutputRead >= 0)
        close(m_hOutputRead);
    if (m_hInputWrite >= 0)
        close(m_hInputWrite);
    std::free(m_pOutput);
}

int CExecutor::Execute(const std::vector<std::string>& argv)
{
    return Execute(argv.empty() ? std::string() : argv[0], argv);
}

int CExecutor::Execute(const std::string& program, const std::vector<std::string>& argv)
{
    // Close-on-exec from the start: the child gets only the ends the spawn puts on 0, 1 and 2,
    // so the output ends as soon as the child (and whatever it started) has closed them.
    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
        m_nStartError = errno;
        ReportApiError("CExecutor::Execute::CreatePipe", m_nStartError);
    }
    m_hOutputRead = outPipe[0];
    m_hInputWrite = inPipe[1];
    if (m_nStartError == 0)
        PrepAndLaunchRedirectedChild(outPipe[1], inPipe[0], outPipe[1], program, argv);
    CloseReporting(outPipe[1], "CExecutor::Execute::CloseHandle");
    CloseReporting(inPipe[0], "CExecutor::Execute::CloseHandle");
    StartReader();
    Close();
    return 1;
}

void CExecutor::PrepAndLaunchRedirectedChild(int stdoutFd, int stdinFd, int stderrFd, const std::string& program,
                                             const std::vector<std::string>& argv)
{
    int error = 0;
    m_nChild = Process::Spawn(program, argv, stdinFd, stdoutFd, stderrFd, false, error);
    if (m_nChild < 0) {
        m_nStartError = error;
        ReportApiError("CExecutor::PrepAndLaunchRedirectedChild::CreateProcess", error);
        return;
    }
    m_bStarted = true;
}

// A run on a thread that does not serve the hook reads the pipe itself: nothing else has to
// happen while it waits, so a reader thread would only cost its start.
void CExecutor::StartReader()
{
    if (m_hOutputRead < 0)
        return;
    if (!HookAppliesHere()) {
        ReadAndHandleOutput();
        return;
    }
    try {
        m_hReaderThread = std::thread(&CExecutor::ReaderMain, this);
    } catch (const std::system_error& e) {
        ReportApiError("CExecutor::Execute::CreateThread", e.code().value());
        // Drain here instead, or a talkative child would wait on a full pipe for ever.
        ReadAndHandleOutput();
    }
}

int CExecutor::ReadAndHandleOutput()
{
    m_nOutputSize = 0;
    char block[kReadBlock];
    for (;;) {
        ssize_t n = read(m_hOutputRead, block, sizeof block);
        if (n > 0) {
            Append(block, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // A failure other than an interruption does not go away by reading again.
        ReportApiError("CExecutor::ReadAndHandleOutput::ReadFile");
        break;
    }
    CloseReporting(m_hOutputRead, "CExecutor::ReadAndHandleOutput::CloseHandle");
    return 1;
}

void CExecutor::Append(const char* data, size_t size)
{
    if (m_bOutputLost)
        return;
    if (m_nOutputSize + size > m_nOutputCapacity) {
        size_t capacity = (m_nOutputSize + size + kGrowStep - 1) / kGrowStep * kGrowStep;
        char* grown = static_cast<char*>(std::realloc(m_pOutput, capacity));
        if (!grown) {
            // Keep what was captured and go on draining, so the child is not held up.
            m_bOutputLost = true;
            ReportApiError("CExecutor::ReadAndHandleOutput::realloc", ENOMEM);
            return;
        }
        m_pOutput = grown;
        m_nOutputCapacity = capacity;
    }
    std::memcpy(m_pOutput + m_nOutputSize, data, size);
    m_nOutputSize += size;
}

void CExecutor::SetWaitHook(std::function<void()> hook)
{
    WaitHook().thread = std::this_thread::get_id();
    WaitHook().hook = std::move(hook);
}

bool CExecutor::HookAppliesHere()
{
    return WaitHook().hook && WaitHook().thread == std::this_thread::get_id();
}

void CExecutor::CallWaitHook()
{
    if (HookAppliesHere())
        WaitHook().hook();
}

void CExecutor::ReaderMain()
{
    ReadAndHandleOutput();
    std::lock_guard<std::mutex> lock(m_readerMutex);
    m_bReaderDone = true;
    m_readerEnded.notify_all();
}

void CExecutor::WaitForReader()
{
    if (!HookAppliesHere())
        return;
    const std::function<void()> hook = WaitHook().hook;
    std::unique_lock<std::mutex> lock(m_readerMutex);
    while (!m_readerEnded.wait_for(lock, kHookInterval, [this] { return m_bReaderDone; })) {
        lock.unlock();
        hook();
        lock.lock();
    }
}

void CExecutor::Close()
{
    if (m_hReaderThread.joinable()) {
        WaitForReader();
        try {
            m_hReaderThread.join();
        } catch (const std::system_error& e) {
            ReportApiError("CExecutor::Close::WaitForSingleObject", e.code().value());
        }
    }
    CloseReporting(m_hInputWrite, "CExecutor::Close::CloseHandle");
    if (m_nChild > 0) {
        m_nWaitStatus = Process::Wait(m_nChild);
        if (m_nWaitStatus == -1)
            ReportApiError("CExecutor::Close::waitpid");
        m_nChild = -1;
    }
}

std::string CExecutor::GetOutput() const
{
    if (!m_pOutput)
        return std::string();
    const void* nul = std::memchr(m_pOutput, '\0', m_nOutputSize);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - m_pOutput) : m_nOutputSize;
    return std::string(m_pOutput, length);
}

bool CExecutor::SaveOutput(const std::string& path) const
{
    return FileSystem::WriteFile(path, GetOutput());
}

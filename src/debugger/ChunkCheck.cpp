// The child that loads a program file once before the IDE does.
#include "debugger/ChunkCheck.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "lua/ChunkLines.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace ChunkCheck {

namespace {

// Loading even a large chunk takes milliseconds; a loader caught in a loop is killed.
constexpr auto kCheckTime = std::chrono::seconds(5);

// Blocks until the child has ended or the deadline is near, through a descriptor of the
// process, so its end is seen at once rather than at the next of a series of sleeps.
void AwaitEnd(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count()) + 1) >= 0 || errno != EINTR)
            break;
    }
    close(fd);
#else
    (void)pid;
    (void)deadline;
#endif
}

// The child's wait status, or -1 when it was still running at the deadline (it is killed).
int WaitWithDeadline(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kCheckTime;
    AwaitEnd(pid, deadline);
    // Without a process descriptor (an old kernel), polling it is.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return 0;   // not ours to wait for any more: take it as loaded
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

// The chunk's bytes as the memo names them: their length and a hash of them. Empty when the
// file cannot be read.
std::string ContentOf(const std::string& chunk)
{
    std::string bytes;
    if (!FileSystem::ReadFile(chunk, bytes, ChunkLines::kMaxChunkSize))
        return std::string();
    return std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string_view>{}(bytes));
}

// The memo's text: the checker, the chunk's stamp and its content, one a line, and "settled"
// when the chunk had settled by the time it was remembered.
std::string MemoText(const std::string& checker, const std::string& stamp, const std::string& content, bool settled)
{
    return checker + "\n" + stamp + "\n" + content + "\n" + (settled ? "settled\n" : "");
}

} // namespace

// A settled chunk with the stamp it had when it settled is not read. One remembered earlier
// (just written: the build has only now linked it) is read and its bytes compared, since a
// second write within the clock's tick could have kept the stamp.
Result RunRemembered(const std::string& checker, const std::string& chunk, const std::string& memo,
                     std::string& reason)
{
    const std::string stamp = FileStamp::Of(chunk);
    if (stamp.empty())
        return Run(checker, chunk, reason);
    const bool settled = FileStamp::Of(chunk, true) == stamp;
    std::string remembered;
    std::string content;
    if (FileSystem::ReadFile(memo, remembered, 4096) && remembered.starts_with(checker + "\n" + stamp + "\n")) {
        if (settled && remembered.ends_with("\nsettled\n"))
            return kLoads;
        content = ContentOf(chunk);
        if (!content.empty() && remembered.starts_with(MemoText(checker, stamp, content, false))) {
            if (settled)
                FileSystem::ReplaceCacheFile(memo, MemoText(checker, stamp, content, true));
            return kLoads;
        }
    }
    if (content.empty())
        content = ContentOf(chunk);
    const Result result = Run(checker, chunk, reason);
    // Only a chunk that was not rewritten while it was checked is remembered; a link in the
    // memo's place is replaced, not followed. A memo a crash cut short lacks its content line or
    // its "settled" end, so it is never read as an answer, and need not reach the disk first.
    if (result != kLoads || content.empty())
        return result;
    // Settled before the last read: a change after it would have left another stamp.
    const bool settledNow = FileStamp::Of(chunk, true) == stamp;
    if ((settledNow || FileStamp::Of(chunk) == stamp) && ContentOf(chunk) == content)
        FileSystem::ReplaceCacheFile(memo, MemoText(checker, stamp, content, settledNow));
    return result;
}

Result Run(const std::string& checker, const std::string& chunk, std::string& reason)
{
    if (access(checker.c_str(), X_OK) != 0)
        return kUnchecked;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    const pid_t pid = Process::Spawn({checker, "--check", chunk}, null, null, null, false, error);
    if (null >= 0)
        close(null);
    if (pid < 0)
        return kUnchecked;
    const int status = WaitWithDeadline(pid);
    if (status == -1) {
        reason = "its loading did not finish";
        return kDamaged;
    }
    if (WIFSIGNALED(status)) {
        reason = std::string("loading it crashed (") + strsignal(WTERMSIG(status)) + ")";
        return kDamaged;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kLoads : kRefused;
}

} // namespace ChunkCheck

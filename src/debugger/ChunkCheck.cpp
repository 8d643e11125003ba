// The child that loads a program file once before the IDE does.
#include "debugger/ChunkCheck.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/Process.h"

namespace ChunkCheck {

namespace {

// Loading even a large chunk takes milliseconds; a loader caught in a loop is killed.
constexpr auto kCheckTime = std::chrono::seconds(5);

// The child's wait status, or -1 when it was still running at the deadline (it is killed).
int WaitWithDeadline(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kCheckTime;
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

} // namespace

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

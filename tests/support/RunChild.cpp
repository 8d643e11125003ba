// Child processes for tests and benchmarks, through posix_spawn with files for the streams.
#include "RunChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TempDir.h"
#include "TestFailure.h"
#include "TestFiles.h"

// Starts a program with its standard streams bound to files in a temporary directory, then polls
// until it ends or runs out of time. The input is written before the spawn, and the captures are
// read back after the child is reaped, while the directory still exists.
extern char** environ;

namespace {

constexpr int kPollMilliseconds = 10;
constexpr int kPollsBeforeKill = 6000;   // a minute

double Seconds(const struct timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

bool Spawn(const std::vector<std::string>& args, const TempDir& capture, const std::string& cwd, pid_t& pid)
{
    // The pointers borrow the strings in args, and the list must end in a null.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (capture / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (capture / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added, so the captures open before the child changes directory.
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
}

} // namespace

ChildResult RunChild(const std::vector<std::string>& args, const std::string& input, const std::string& cwd)
{
    ChildResult result;
    TempDir capture("corvel-child-");
    capture.Write("stdin", input);
    pid_t pid = -1;
    // Empty args would leave argv[0] null, so Spawn is skipped; either way the result keeps status
    // -1 and no failure is reported.
    if (args.empty() || !Spawn(args, capture, cwd, pid))
        return result;

    int status = 0;
    struct rusage usage {};
    // wait4 gives 0 while the child still runs; 6000 sleeps of 10 ms make the limit.
    for (int polls = 0; wait4(pid, &status, WNOHANG, &usage) == 0; ++polls) {
        if (polls == kPollsBeforeKill) {
            kill(pid, SIGKILL);
            // This blocking wait reaps the killed child and fills in usage; death by signal is not
            // an exit, so result.status stays -1.
            wait4(pid, &status, 0, &usage);
            ReportTestFailure(args[0] + " did not end");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.out = ReadText(capture / "stdout");
    result.err = ReadText(capture / "stderr");
    return result;
}

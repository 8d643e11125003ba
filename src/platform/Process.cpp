// Child processes started from argument vectors with posix_spawn (and a double fork for
// programs nobody waits for). No shell is ever involved.
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace {

// The child starts with default handling of the signals a host commonly ignores or blocks, so
// a compiler behaves as it does when started from a shell.
const int kResetSignals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD};

} // namespace

// The pointers lead into the strings of `argv`, which must stay alive and unchanged until the exec
// or spawn is done. The closing null pointer is what ends the list for exec.
static std::vector<char*> MakeArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> result;
    result.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        result.push_back(const_cast<char*>(arg.c_str()));
    result.push_back(nullptr);
    return result;
}

static int AddStream(posix_spawn_file_actions_t& actions, int fd, int target)
{
    return fd < 0 ? 0 : posix_spawn_file_actions_adddup2(&actions, fd, target);
}

// The actions run in the child in the order they are added. The close from 3 upwards must come
// last, because the dup2 actions before it still need their source descriptors, which usually lie
// in that range.
static int PrepareFileActions(posix_spawn_file_actions_t& actions, int stdinFd, int stdoutFd, int stderrFd)
{
    int rc = AddStream(actions, stdinFd, 0);
    if (rc == 0)
        rc = AddStream(actions, stdoutFd, 1);
    if (rc == 0)
        rc = AddStream(actions, stderrFd, 2);
    // Descriptors that other parts of the process opened without close-on-exec stay ours.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    return rc;
}

static int PrepareAttributes(posix_spawnattr_t& attr)
{
    sigset_t empty;
    sigset_t reset;
    sigemptyset(&empty);
    sigemptyset(&reset);
    for (int sig : kResetSignals)
        sigaddset(&reset, sig);
    int rc = posix_spawnattr_setsigmask(&attr, &empty);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attr, &reset);
    // The mask and the default set are only stored by the calls above; without these flags the
    // spawn would ignore both.
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return rc;
}

namespace Process {

pid_t Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, int stderrFd, bool searchPath,
            int& error)
{
    // Checked here because argv[0] is read before the other overload can test for an empty vector.
    if (argv.empty()) {
        error = EINVAL;
        return -1;
    }
    return Spawn(argv[0], argv, stdinFd, stdoutFd, stderrFd, searchPath, error);
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& argv, int stdinFd, int stdoutFd,
            int stderrFd, bool searchPath, int& error)
{
    if (program.empty() || argv.empty()) {
        error = program.empty() ? ENOENT : EINVAL;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    // The posix_spawn family returns its error number instead of setting errno, so `error` takes
    // the return values directly and is 0 after success. Each early return destroys only what was
    // already initialised.
    if ((error = posix_spawn_file_actions_init(&actions)) != 0)
        return -1;
    if ((error = posix_spawnattr_init(&attr)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    pid_t pid = -1;
    error = PrepareFileActions(actions, stdinFd, stdoutFd, stderrFd);
    if (error == 0)
        error = PrepareAttributes(attr);
    if (error == 0) {
        // `args` must outlive the spawn call, which reads the pointers from it.
        std::vector<char*> args = MakeArgv(argv);
        error = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), environ)
                           : posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return status;
        // A signal handler may interrupt the wait while the child still runs, so EINTR tries
        // again. Other errors, such as a pid that is not our child, end the loop.
        if (errno != EINTR)
            return -1;
    }
}

std::string DescribeWaitStatus(int status)
{
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// Directories usually carry the execute bit too, so access alone would accept them; stat follows
// links, so a link to a program counts.
static bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `found` is written only on success. It may be relative, either because `name` was or because the
// PATH entry is.
bool FindOnPath(const std::string& name, std::string& found)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos) {
        if (!IsExecutableFile(name))
            return false;
        found = name;
        return true;
    }
    const char* env = std::getenv("PATH");
    // The fallback list serves only an unset PATH. A PATH that is set but empty is one empty
    // entry, so "./name" is tried.
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry names the current directory.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsExecutableFile(candidate)) {
            found = candidate;
            return true;
        }
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Runs in the grandchild between fork and exec: only async-signal-safe calls.
[[noreturn]] static void ExecDetached(const char* program, char* const* args, int errorFd)
{
    // A session of its own detaches the program from our controlling terminal, so that terminal's
    // hangup or Ctrl-C does not reach it.
    setsid();
    sigset_t empty;
    sigemptyset(&empty);
    // A blocked mask and ignored signals both survive an exec, so both have to be reset before it.
    sigprocmask(SIG_SETMASK, &empty, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : kResetSignals)
        sigaction(sig, &byDefault, nullptr);
    // Nothing of ours survives the exec; the error pipe is close-on-exec already.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // execv returns only on failure. The error pipe is still open then, because close-on-exec
    // takes effect only when an exec succeeds.
    execv(program, args);
    int code = errno;
    ssize_t ignored = write(errorFd, &code, sizeof code);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    _exit(127);
}

// The intermediate child forks the program and ends at once, so the program is nobody's child
// to reap. The error pipe carries the exec's errno back; its end at exec means success.
static int ForkDetached(const char* program, char* const* args, int errorPipe[2])
{
    pid_t pid = fork();
    if (pid < 0)
        return errno;
    if (pid == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0)
            ExecDetached(program, args, errorPipe[1]);
        // A failed second fork reports through the same pipe, so the parent reads it just like a
        // failed exec.
        if (grandchild < 0) {
            int code = errno;
            ssize_t ignored = write(errorPipe[1], &code, sizeof code);
            (void)ignored;
        }
        _exit(0);
    }
    // The read below sees the end of the pipe only when every write end is closed, so ours must go
    // first. The -1 tells SpawnDetached not to close it again; when the first fork fails, the
    // descriptor is left for the caller to close.
    close(errorPipe[1]);
    errorPipe[1] = -1;
    Wait(pid);
    int code = 0;
    ssize_t n;
    do
        n = read(errorPipe[0], &code, sizeof code);
    while (n < 0 && errno == EINTR);
    // A whole int is the errno of the failed step. If the exec succeeds, its write end closes with
    // nothing written, read returns 0 and the result is 0.
    return n == static_cast<ssize_t>(sizeof code) ? code : 0;
}

bool SpawnDetached(const std::vector<std::string>& argv, bool searchPath, std::string& error)
{
    if (argv.empty() || argv[0].empty()) {
        error = "no program given";
        return false;
    }
    std::string program = argv[0];
    // The search happens before the fork because it allocates memory and execv does not look at
    // PATH. Only `program` gets the path found; the child still sees the original argv[0].
    if (searchPath && program.find('/') == std::string::npos && !FindOnPath(argv[0], program)) {
        error = argv[0] + " was not found on PATH";
        return false;
    }
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        error = std::generic_category().message(errno);
        return false;
    }
    // Built before the fork, since allocating in the grandchild would not be async-signal-safe.
    std::vector<char*> args = MakeArgv(argv);
    int code = ForkDetached(program.c_str(), args.data(), errorPipe);
    close(errorPipe[0]);
    if (errorPipe[1] >= 0)
        close(errorPipe[1]);
    if (code != 0) {
        error = std::generic_category().message(code);
        return false;
    }
    return true;
}

} // namespace Process

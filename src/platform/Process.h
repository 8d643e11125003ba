// Starting child processes from argument vectors; no shell and no re-splitting, so an argument
// with spaces, quotes, "$(...)" or a newline stays one argument.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Process {

// Starts argv[0] (a path, or a name searched on PATH when `searchPath`) with the given
// descriptors as standard input, output and error; the child inherits nothing else of ours.
// Returns the child's pid, or -1 with the spawn's error number in `error`.
pid_t Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, int stderrFd,
            bool searchPath, int& error);

// The same, but the program started is `program` while the child sees `argv` (argv[0] is then
// only the name the child is called by, as "luac" for the compiler at its full path).
// A descriptor of -1 leaves that standard stream as ours.
pid_t Spawn(const std::string& program, const std::vector<std::string>& argv, int stdinFd, int stdoutFd,
            int stderrFd, bool searchPath, int& error);

// Waits for the child and returns its wait status (as waitpid gives it), -1 on failure.
int Wait(pid_t pid);

// "exit code N" or "signal N" for a wait status.
std::string DescribeWaitStatus(int status);

// Starts a program that is never waited for (double fork, so no zombie is left). False when it
// could not be started, with the reason in `error`.
bool SpawnDetached(const std::vector<std::string>& argv, bool searchPath, std::string& error);

// Whether a program of that name is found on PATH (a name with a '/' is checked as given).
bool FindOnPath(const std::string& name, std::string& found);

} // namespace Process

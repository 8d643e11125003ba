// Running a real child process from a test: an argument vector (no shell; a bare name is
// looked up on PATH), a given standard input, an optional working directory, and standard
// output and error captured through files, so a chatty child never blocks on a full pipe. A
// child still running after a minute is killed and the test fails, rather than hanging.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "project/TempDir.h"

extern char** environ;

struct ChildResult {
    int status = -1; // exit status, -1 when the child could not be run or did not exit
    std::string out;
    std::string err;
};

inline ChildResult RunChild(const std::vector<std::string>& args, const std::string& input = "",
                            const std::string& cwd = "")
{
    ChildResult result;
    TempDir capture;
    const std::string inPath = capture.Write("stdin", input);
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";

    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;

    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 6000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << args[0] << " did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = TempDir::Read(outPath);
    result.err = TempDir::Read(errPath);
    return result;
}

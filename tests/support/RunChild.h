// Running a real child process from a test or a benchmark: an argument vector (no shell; a
// bare name is looked up on PATH), a given standard input, an optional working directory, and
// standard output and error captured through files, so a chatty child never blocks on a full
// pipe. A child still running after a minute is killed and reported as a failure rather than
// left hanging.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    int status = -1;           // exit status, -1 when the child could not be run or did not exit
    std::string out;
    std::string err;
    double cpuSeconds = 0;     // the child's processor time, user and system
};

ChildResult RunChild(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& cwd = "");

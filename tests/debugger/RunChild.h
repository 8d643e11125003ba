// Runs a program to its end as a child process, with a given standard input, and returns its
// exit status and everything it wrote to stdout and stderr (kept apart).
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;   // -1 when it could not be started or did not exit normally
    std::string out;
    std::string err;
};

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input = "");

// A fresh directory under the system's temporary directory, removed by the caller's fixture.
std::string MakeTempDir();
void RemoveTree(const std::string& dir);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

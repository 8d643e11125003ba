// Child processes for the end-to-end tests of the interpreter and the standard plug-in. The
// streams go through temporary files, so a chatty child can never block on a full pipe.
#include "RunChild.h"

#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program with its standard streams tied to files in a fresh directory, and reads the two
// output files back after the child has ended. RunChild makes the directory, writes the input,
// spawns, waits, reads and then removes the tree; reading before the wait could return cut-off
// text.
std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-h4-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

void RemoveTree(const std::string& dir)
{
    // With an error_code, remove_all reports a failure there and does not throw; an empty name, as
    // MakeTempDir gives on failure, is skipped.
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input)
{
    ChildResult result;
    std::string dir = MakeTempDir();
    WriteText(dir + "/in", input);
    int in = open((dir + "/in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = 0;
    pid_t pid = Process::Spawn(argv, in, out, err, true, error);
    close(in);
    close(out);
    close(err);
    if (pid > 0) {
        int status = Process::Wait(pid);
        // WEXITSTATUS has a meaning only after WIFEXITED. A child ended by a signal therefore
        // leaves exitCode at -1.
        if (status != -1 && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    result.out = ReadText(dir + "/out");
    result.err = ReadText(dir + "/err");
    RemoveTree(dir);
    return result;
}

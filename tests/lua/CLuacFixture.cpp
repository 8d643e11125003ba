// The Lua tests' fixture: temporary directory handling and running the real luac.
#include "CLuacFixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

// Runs the real luac on sources written to a temporary directory that SetUp makes and TearDown
// removes. Compile ties the helpers together: it writes chunk.lua, has RunLuac turn it into
// chunk.out and returns the bytes of that file. Each call reuses the same two names.
extern char** environ;

void CLuacFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-lua-XXXXXX").string();
    // On failure m_dir stays empty, and TearDown, which gtest still runs, then has nothing to
    // remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
}

void CLuacFixture::TearDown()
{
    std::error_code ignored;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ignored);
}

std::string CLuacFixture::WriteSource(const std::string& name, const std::string& text) const
{
    std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

int CLuacFixture::RunLuac(const std::vector<std::string>& args, const std::string& stdoutPath) const
{
    std::vector<std::string> argv{CORVEL_BIN_DIR "/luac"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // The pointers lead into the strings of `argv`, so that vector must be complete before this
    // loop; growing it later could move them.
    for (std::string& arg : argv)
        raw.push_back(arg.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as the child's descriptor 1; with an empty path the child shares this
    // process's output.
    if (!stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string CLuacFixture::Compile(const std::string& source, bool stripped) const
{
    std::string in = WriteSource("chunk.lua", source);
    std::string out = m_dir + "/chunk.out";
    std::vector<std::string> args;
    if (stripped)
        args.push_back("-s");
    // A stripped compile runs as: luac -s -o chunk.out chunk.lua, with full paths.
    args.insert(args.end(), {"-o", out, in});
    EXPECT_EQ(RunLuac(args), 0) << "luac failed on:\n" << source;
    return ReadBytes(out);
}

std::string CLuacFixture::ReadBytes(const std::string& path) const
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

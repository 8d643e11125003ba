// Test fixture for the Lua tests: a temporary directory, sources written into it, and the real
// compiler (bin/luac) run on them as a child process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CLuacFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string WriteSource(const std::string& name, const std::string& text) const;
    // Runs luac with these arguments; its standard output goes to `stdoutPath` when given.
    // Returns the exit status, or -1 when it could not be run.
    int RunLuac(const std::vector<std::string>& args, const std::string& stdoutPath = "") const;
    // Compiles `source` (optionally stripped) and returns the chunk's bytes; fails the test on error.
    std::string Compile(const std::string& source, bool stripped = false) const;
    std::string ReadBytes(const std::string& path) const;

    std::string m_dir;
};

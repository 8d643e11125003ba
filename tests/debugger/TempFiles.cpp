// Temporary directories and files for the end-to-end tests of the interpreter and the
// standard plug-in.
#include "TempFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Makes uniquely named directories and reads and writes whole files as bytes. mkdtemp replaces the
// X's inside pattern itself, so the same string then holds the real name; an empty result means
// that it failed.
std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

void RemoveTree(const std::string& dir)
{
    // Removal errors are dropped, not thrown.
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

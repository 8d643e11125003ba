// Whole-file reads and writes for tests and benchmarks.
#include "TestFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestFailure.h"

// Moves whole files through binary streams; TryReadText answers false on a directory or a failed
// read, and ReadText turns that into a reported failure.
bool TryReadText(const std::string& path, std::string& text)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    // An empty file sets the fail bit on bytes, not on in, so it still counts as read.
    return !in.bad();
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (!TryReadText(path, text)) {
        ReportTestFailure("cannot read " + path);
        return std::string();
    }
    return text;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a late write error shows in the check below.
    out.close();
    if (!out)
        ReportTestFailure("cannot write " + path);
}

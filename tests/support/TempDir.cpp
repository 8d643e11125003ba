// Temporary directories for tests and benchmarks.
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>

#include "TestFailure.h"
#include "TestFiles.h"

// Makes a uniquely named directory on construction and deletes its tree on destruction, with an
// empty path marking one that was never made.
static constexpr size_t kLongestBase = 24;

TempDir::TempDir(const std::string& prefix)
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // A base of 25 characters or more, or a failed lookup, falls back to /tmp.
    if (error || base.string().size() > kLongestBase)
        base = "/tmp";
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
    else
        ReportTestFailure("cannot create a temporary directory " + pattern);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const
{
    const std::string path = *this / relative;
    WriteText(path, bytes);
    return path;
}

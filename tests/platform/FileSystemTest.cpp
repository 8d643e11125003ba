// Files and directories in a real temporary directory: nanosecond times, one-level directory
// creation, whole-file reads and writes, and atomic replacement that keeps the old file on failure.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

// Runs FileSystem calls on real files and checks what they leave on disk. Googletest builds a new
// fixture for each test, so tests start in a directory of their own and cannot see each other's
// files. Plain WriteFile prepares the old state, the call under test follows, and Contents, Mode
// and Entries read the outcome back; Entries also reveals a leftover temporary file. Tests that
// change the umask, a resource limit or a signal handler restore it before they check the result,
// since these belong to the whole process.
class FileSystemTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body. Otherwise an empty m_dir would
    // turn At("out") into "/out", in the root directory.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    std::string At(const std::string& name) const { return m_dir + "/" + name; }

    std::vector<std::string> Entries(const std::string& dir) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // ASSERT macros need a void function, so a failed read is only recorded, with its path, and
    // the caller goes on to compare whatever text is there.
    static std::string Contents(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(FileSystem::ReadFile(path, text)) << path;
        return text;
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // Drops the file type bits and keeps the permission, set-id and sticky bits, so the result
        // compares directly with a value such as 0640.
        return st.st_mode & 07777;
    }

    // Must stay above m_dir: members are initialised in the order of their declaration, and m_dir
    // takes its value from this one.
    TempDir m_temp{"corvel-fs-"};
    const std::string m_dir = m_temp.Path();
};

TEST_F(FileSystemTest, LastWriteTimeKeepsNanoseconds)
{
    const std::string file = At("a.lua");
    ASSERT_TRUE(FileSystem::WriteFile(file, "x"));
    const FileSystem::FileTime set{1600000000, 123456789};
    ASSERT_TRUE(FileSystem::SetLastWriteTime(file, set));
    FileSystem::FileTime read;
    ASSERT_TRUE(FileSystem::GetLastWriteTime(file, read));
    EXPECT_EQ(read, set);
    // The seconds are equal and the nanoseconds differ by one, so the comparison has to reach the
    // smallest unit.
    EXPECT_LT(read, (FileSystem::FileTime{1600000000, 123456790}));

    EXPECT_FALSE(FileSystem::GetLastWriteTime(At("missing"), read));
    EXPECT_FALSE(FileSystem::SetLastWriteTime(At("missing"), set));
}

TEST_F(FileSystemTest, EnsureDirectoryMakesOneLevel)
{
    EXPECT_TRUE(FileSystem::EnsureDirectory(At("out")));
    EXPECT_TRUE(FileSystem::IsDirectory(At("out")));
    EXPECT_TRUE(FileSystem::EnsureDirectory(At("out"))) << "an existing directory is fine";

    // With the parent absent the call must fail and leave no part of the path behind.
    EXPECT_FALSE(FileSystem::EnsureDirectory(At("missing/out")));
    EXPECT_FALSE(FileSystem::Exists(At("missing")));

    ASSERT_TRUE(FileSystem::WriteFile(At("file"), "x"));
    EXPECT_FALSE(FileSystem::EnsureDirectory(At("file")));
    EXPECT_FALSE(FileSystem::IsDirectory(At("file")));
    EXPECT_TRUE(FileSystem::Exists(At("file")));
    EXPECT_FALSE(FileSystem::EnsureDirectory(""));
}

TEST_F(FileSystemTest, ReadAndWriteWholeFiles)
{
    // Since 7 is odd, i * 7 runs through all 256 byte values in every 256 bytes. The data thus
    // holds NUL bytes and newlines, which would expose code that treats it as text.
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(FileSystem::WriteFile(At("data"), data));
    EXPECT_EQ(Contents(At("data")), data);

    // Five bytes over 200000: without truncation the old tail would still follow them.
    ASSERT_TRUE(FileSystem::WriteFile(At("data"), "short"));
    EXPECT_EQ(Contents(At("data")), "short") << "writing truncates";

    // A failed read must leave the caller's string alone, both for a missing file and for a
    // directory.
    std::string untouched = "before";
    EXPECT_FALSE(FileSystem::ReadFile(At("missing"), untouched));
    EXPECT_FALSE(FileSystem::ReadFile(m_dir, untouched));
    EXPECT_EQ(untouched, "before");
    EXPECT_FALSE(FileSystem::WriteFile(At("missing/x"), "x"));

    EXPECT_TRUE(FileSystem::RemoveFile(At("data")));
    EXPECT_FALSE(FileSystem::Exists(At("data")));
    EXPECT_FALSE(FileSystem::RemoveFile(At("data")));
}

TEST_F(FileSystemTest, AtomicWriteCreatesWithTheUmasksMode)
{
    // The expected mode is 0666 & ~027 = 0640. A temporary file made private with 0600 and renamed
    // as it is would fail the check.
    const mode_t old = umask(027);
    bool ok = FileSystem::WriteFileAtomically(At("new.lpr"), "project");
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Contents(At("new.lpr")), "project");
    EXPECT_EQ(Mode(At("new.lpr")), 0640u);
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"new.lpr"});
}

TEST_F(FileSystemTest, AtomicWriteReplacesAndKeepsTheMode)
{
    ASSERT_TRUE(FileSystem::WriteFile(At("p.lpr"), "old contents, longer than the new"));
    // The old mode must win over the umask: a fresh file under the common mask 022 would get 0644.
    ASSERT_EQ(chmod(At("p.lpr").c_str(), 0604), 0);
    ASSERT_TRUE(FileSystem::WriteFileAtomically(At("p.lpr"), "new"));
    EXPECT_EQ(Contents(At("p.lpr")), "new");
    EXPECT_EQ(Mode(At("p.lpr")), 0604u);
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"p.lpr"});
}

TEST_F(FileSystemTest, AtomicWriteGoesThroughASymbolicLink)
{
    ASSERT_TRUE(FileSystem::EnsureDirectory(At("real")));
    ASSERT_TRUE(FileSystem::WriteFile(At("real/p.lpr"), "old"));
    // The link's text is relative and is resolved from the directory that holds the link, not from
    // the working directory.
    ASSERT_EQ(symlink("real/p.lpr", At("link.lpr").c_str()), 0);
    ASSERT_TRUE(FileSystem::WriteFileAtomically(At("link.lpr"), "new"));
    struct stat st {};
    ASSERT_EQ(lstat(At("link.lpr").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Contents(At("real/p.lpr")), "new");
    EXPECT_EQ(Entries(At("real")), std::vector<std::string>{"p.lpr"});
}

TEST_F(FileSystemTest, FailedAtomicWriteLeavesEverythingAsItWas)
{
    // errno says why, for the message of a failed save.
    errno = 0;
    EXPECT_FALSE(FileSystem::WriteFileAtomically(At("missing/p.lpr"), "x"));
    EXPECT_EQ(errno, ENOENT);

    // A directory that is not empty holds the target name, so the file inside can show that
    // nothing was removed on the way to the failure.
    ASSERT_TRUE(FileSystem::EnsureDirectory(At("p.lpr")));
    ASSERT_TRUE(FileSystem::WriteFile(At("p.lpr/inside"), "kept"));
    errno = 0;
    EXPECT_FALSE(FileSystem::WriteFileAtomically(At("p.lpr"), "x"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(FileSystem::IsDirectory(At("p.lpr")));
    EXPECT_EQ(Contents(At("p.lpr/inside")), "kept");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"p.lpr"});
}

// A file size limit makes the write itself fail half-way, even for root.
TEST_F(FileSystemTest, WriteFailingHalfWayKeepsTheOldFile)
{
    ASSERT_TRUE(FileSystem::WriteFile(At("p.lpr"), "previous project"));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so a process without privileges can
    // raise the soft one again afterwards.
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // EFBIG instead, which is the path wanted here.
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = FileSystem::WriteFileAtomically(At("p.lpr"), std::string(100000, 'x'));
    // Taken at once, because the two restoring calls below may change errno.
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Contents(At("p.lpr")), "previous project");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"p.lpr"});
}

// A FIFO would block open and read for ever, /dev/zero would grow without end: both are
// refused at once, as is a file over the limit, before its bytes are read.
TEST_F(FileSystemTest, ReadFileTakesOnlyRegularFilesWithinTheLimit)
{
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(FileSystem::WriteFile(At("ten"), "0123456789"));
    struct Case {
        std::string path;
        size_t limit;
        std::string reason;
    };
    // The ten-byte file is refused with a limit of 9 and accepted further down with a limit of 10,
    // so the limit itself is still allowed.
    const Case cases[] = {
        {At("fifo"), FileSystem::kNoSizeLimit, "not a regular file"},
        {"/dev/zero", FileSystem::kNoSizeLimit, "not a regular file"},
        {m_dir, FileSystem::kNoSizeLimit, "not a regular file"},
        {At("ten"), 9, "larger than 9 bytes"},
        {At("missing"), FileSystem::kNoSizeLimit, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string contents = "kept";
        std::string reason;
        EXPECT_FALSE(FileSystem::ReadFile(c.path, contents, c.limit, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(contents, "kept");
        // The limit doubles as a marker: the only row with a real limit is also the only one that
        // names a regular file.
        EXPECT_EQ(FileSystem::IsRegularFile(c.path), c.limit != FileSystem::kNoSizeLimit);
    }
    std::string contents;
    EXPECT_TRUE(FileSystem::ReadFile(At("ten"), contents, 10));
    EXPECT_EQ(contents, "0123456789");
    EXPECT_TRUE(FileSystem::IsRegularFile(At("ten")));
    // IsRegularFile judges what a link leads to, not the link.
    ASSERT_EQ(symlink(At("ten").c_str(), At("link").c_str()), 0);
    EXPECT_TRUE(FileSystem::IsRegularFile(At("link")));
}

} // namespace

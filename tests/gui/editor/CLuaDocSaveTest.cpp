// Saving a Lua document where things go wrong: a file another program changed since it was read
// is overwritten only when the user agrees, and a write that fails (a full file system, a file
// size limit) names the file and says the file on disk is unchanged.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "EditorFixture.h"
#include "editor/CLuaDoc.h"
#include "platform/FileSystem.h"

namespace fs = std::filesystem;

namespace {
enum { SCI_REPLACESEL = 2170 };

void TypeText(CLuaEditor& editor, const char* text)
{
    editor.Call(SCI_REPLACESEL, 0, reinterpret_cast<intptr_t>(text));
    Settle();
}

// Names in `dir` that begin with a dot: temporaries left behind.
std::vector<std::string> Leftovers(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().filename().string().starts_with("."))
            names.push_back(item.path().string());
    return names;
}

// A 64 KiB tmpfs at `dir`, filled up: mounting needs root (as CI runs); unmounted when it goes.
class CFullFileSystem {
public:
    explicit CFullFileSystem(const std::string& dir) : m_dir(dir)
    {
        fs::create_directory(dir);
        m_bMounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~CFullFileSystem()
    {
        if (m_bMounted)
            umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool IsMounted() const { return m_bMounted; }
    // Writes until no byte more fits.
    void Fill() const
    {
        FILE* filler = fopen((m_dir + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
        }
        fclose(filler);
    }

private:
    std::string m_dir;
    bool m_bMounted = false;
};

// Runs `save` with the process's file size limit at 1 KiB: a bigger write fails with EFBIG.
bool WithSmallFileSizeLimit(const std::function<bool()>& save)
{
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    return ok;
}
} // namespace

class CLuaDocSaveTest : public CEditorTest {};

// Another program rewrote the file (same size, new time) or replaced it (a new inode, size and
// time put back): Save asks; No keeps the document modified and the other program's file, Yes
// writes. A file that only this document changed is saved without a question, and so is one
// that is gone.
TEST_F(CLuaDocSaveTest, SaveAsksBeforeOverwritingAFileAnotherProgramChanged)
{
    const std::string path = m_dir.File("s.lua");
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"rewritten",
         [&] {
             FileSystem::FileTime time;
             FileSystem::GetLastWriteTime(path, time);
             WriteFileBytes(path, "two\n");
             time.seconds += 5;
             FileSystem::SetLastWriteTime(path, time);
         }},
        {"replaced",
         [&] {
             FileSystem::FileTime time;
             FileSystem::GetLastWriteTime(path, time);
             WriteFileBytes(path + ".new", "two\n");
             fs::rename(path + ".new", path);
             FileSystem::SetLastWriteTime(path, time);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        CLuaView* view = OpenBytes("s.lua", "one\n");
        ASSERT_NE(view, nullptr);
        CLuaDoc* doc = view->GetLuaDocument();
        TypeText(view->GetEditor(), "x");
        change.apply();

        CMessageBoxAnswers answers(wxNO);
        EXPECT_FALSE(doc->Save());
        // The way the saves before a build go.
        EXPECT_FALSE(doc->DoFileSave());
        ASSERT_EQ(answers.Texts().size(), 2u);
        EXPECT_EQ(answers.Texts()[0], path + " was changed by another program. Overwrite it?");
        EXPECT_EQ(answers.Texts()[1], answers.Texts()[0]);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(ReadFileBytes(path), "two\n");

        answers.Queue(wxYES);
        EXPECT_TRUE(doc->Save());
        EXPECT_EQ(answers.Texts().size(), 3u);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(ReadFileBytes(path), "xone\n");

        TypeText(view->GetEditor(), "y");
        EXPECT_TRUE(doc->Save());
        fs::remove(path);
        TypeText(view->GetEditor(), "z");
        EXPECT_TRUE(doc->Save());
        EXPECT_EQ(answers.Texts().size(), 3u) << "no question for our own save, nor for a file that is gone";
        EXPECT_EQ(ReadFileBytes(path), "xyzone\n");
        // Nor does activating the window after the saves.
        doc->CheckChangedOnDisk();
        EXPECT_EQ(answers.Texts().size(), 3u);
        CloseAll();
    }
}

TEST_F(CLuaDocSaveTest, AFailedWriteNamesTheFileAndSaysItIsUnchanged)
{
    CFullFileSystem full(m_dir.File("full"));
    struct Way {
        const char* what;
        std::string dir;
        const char* reason;
        std::function<bool(CLuaDoc&)> save;
    } ways[] = {
        {"full file system", m_dir.File("full"), "No space left on device",
         [&](CLuaDoc& doc) {
             full.Fill();
             return doc.Save();
         }},
        {"file size limit", m_dir.Path(), "File too large",
         [](CLuaDoc& doc) { return WithSmallFileSizeLimit([&] { return doc.Save(); }); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.dir == ways[0].dir && !full.IsMounted()) {
            EXPECT_NE(geteuid(), 0u) << "root can mount a tmpfs";
            continue;
        }
        const std::string path = way.dir + "/keep.lua";
        WriteFileBytes(path, "old\n");
        CLuaView* view = Open(path);
        ASSERT_NE(view, nullptr);
        TypeText(view->GetEditor(), std::string(4000, '-').c_str());

        CMessageBoxAnswers answers;
        EXPECT_FALSE(way.save(*view->GetLuaDocument()));
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "Cannot save the file " + path + ":\n" + way.reason +
                                          "\n\nThe file on disk is unchanged.");
        EXPECT_TRUE(view->GetDocument()->IsModified());
        EXPECT_EQ(ReadFileBytes(path), "old\n");
        EXPECT_EQ(Leftovers(way.dir), std::vector<std::string>());
        CloseAll();
    }
}

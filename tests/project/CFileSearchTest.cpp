// Find in Files without a window: the matching rules case by case, the files a folder search
// reads and skips, line numbers as the editor counts them, decoding, and cancellation.
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "project/CFileSearch.h"
#include "project/FileSearchTexts.h"
#include "support/TempDir.h"

namespace {

CFileSearchQuery Query(const char* text, const char* options = "")
{
    const std::string o = options;
    return {text, o.find('c') != std::string::npos, o.find('w') != std::string::npos, o.find('r') != std::string::npos};
}

struct MatchCase {
    const char* text;
    const char* options;   // c: match case, w: whole word, r: regular expression
    const char* line;
    int matches;
};

const MatchCase kMatchCases[] = {
    // Plain text: every occurrence, no overlaps; regex characters are themselves.
    {"print", "", "print(x) print(y)", 2},
    {"aa", "", "aaaa", 2},
    {"a.b", "", "a.b axb", 1},
    {"(", "", "f(g(x))", 2},
    {"x", "", "", 0},
    // Case.
    {"Print", "", "PRINT print", 2},
    {"Print", "c", "PRINT print Print", 1},
    {"ÉTÉ", "", "un été", 1},
    {"ÉTÉ", "c", "un été", 0},
    // Whole word, as the editor takes it: the match begins and ends where the kind of character
    // (word, punctuation, blank) changes; '_', digits and all beyond ASCII are word characters.
    {"x", "w", "x = xs + x_1 + x", 2},
    {"end", "w", "endif end; the_end", 1},
    {"t", "w", "été t", 1},
    {"(x", "w", "f(x) g (x)", 2},
    {"x ", "w", "x y", 0},
    // Regular expressions (ECMAScript) on characters, not bytes.
    {"pr.nt", "r", "print prant", 2},
    {"^local", "r", "local x = local", 1},
    {"end$", "r", "end end", 1},
    {"\\bx\\b", "r", "x xs", 1},
    {"[0-9]+", "r", "a1 b22 c333", 3},
    {"^.t.$", "r", "été", 1},
    {"LOCAL", "r", "local", 1},
    {"LOCAL", "rc", "local", 0},
    {"x|y", "rw", "x xy y", 2},
    // An empty match makes the line match once; other matches are counted.
    {"^", "r", "anything", 1},
    {"z*", "r", "azzb", 1},
};

TEST(CFileSearchTest, MatchingRules)
{
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(testing::Message() << c.text << " [" << c.options << "] in \"" << c.line << "\"");
        CFileSearch search;
        std::string error;
        ASSERT_TRUE(search.Prepare(Query(c.text, c.options), error)) << error;
        EXPECT_EQ(search.CountMatches(c.line), c.matches);
    }
}

TEST(CFileSearchTest, RefusedQueriesSayWhy)
{
    const struct {
        CFileSearchQuery query;
        const char* message;
    } cases[] = {
        {Query(""), "Enter the text to find."},
        {Query("", "r"), "Enter the text to find."},
        // The reason is the library's, as a clause.
        {Query("(ab", "r"), "The regular expression \"(ab\" is not valid: mismatched '(' and ')'."},
        {Query("\\1", "r"), "The regular expression \"\\1\" is not valid: back-reference index exceeds current "
                             "sub-expression count."},
        {Query("[z-a]", "r"), "The regular expression \"[z-a]\" is not valid: invalid range in bracket expression."},
    };
    for (const auto& c : cases) {
        CFileSearch search;
        std::string error;
        EXPECT_FALSE(search.Prepare(c.query, error)) << c.query.text;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(search.CountMatches("(ab [a- *x"), 0) << "a refused query matches nothing";
    }
    // Plain text is never read as an expression.
    CFileSearch search;
    std::string error;
    EXPECT_TRUE(search.Prepare(Query("(ab"), error));
    EXPECT_EQ(search.CountMatches("f(ab)"), 1);
}

// A line far longer than the regular-expression window must neither crash the matcher (it
// recurses per character) nor lose plain-text hits at its end.
TEST(CFileSearchTest, VeryLongLines)
{
    const std::string line = std::string(200000, 'x') + "needle";
    CFileSearch regex, plain;
    std::string error;
    ASSERT_TRUE(regex.Prepare(Query("x.*x", "r"), error));
    ASSERT_TRUE(plain.Prepare(Query("needle"), error));
    EXPECT_EQ(regex.CountMatches(line), 1);
    EXPECT_EQ(plain.CountMatches(line), 1);
}

class FolderSearchTest : public testing::Test {
protected:
    CFileSearchTotals Search(const char* text, const std::string& patterns = "*.lua", const char* options = "")
    {
        std::string error;
        EXPECT_TRUE(m_search.Prepare(Query(text, options), error)) << error;
        m_hits.clear();
        return m_search.SearchFolder(m_dir.Path(), patterns, [&](const CFileSearchHit& hit) {
            m_hits.push_back(std::filesystem::path(hit.path).lexically_relative(m_dir.Path()).string() + "(" +
                             std::to_string(hit.line) + ")x" + std::to_string(hit.matches) + ": " + hit.text);
        });
    }

    TempDir m_dir;
    CFileSearch m_search;
    std::vector<std::string> m_hits;
};

TEST_F(FolderSearchTest, ListsHitsInNameOrderWithTheEditorsLineNumbers)
{
    m_dir.Write("b.lua", "x = 1\r\ny = x\rz = x + x\n");
    m_dir.Write("a.lua", "-- nothing\n");
    m_dir.Write("sub/c.lua", "\n\nprint(x)");
    m_dir.Write("sub/notes.txt", "x\n");
    m_dir.Write("a/d.lua", "x");
    const CFileSearchTotals totals = Search("x");
    EXPECT_EQ(m_hits, (std::vector<std::string>{"a/d.lua(1)x1: x", "b.lua(1)x1: x = 1", "b.lua(2)x1: y = x",
                                                 "b.lua(3)x2: z = x + x", "sub/c.lua(3)x1: print(x)"}));
    EXPECT_EQ(totals.matches, 6);
    EXPECT_EQ(totals.filesWithMatches, 3);
    EXPECT_EQ(totals.filesSearched, 4);
    EXPECT_FALSE(totals.cancelled);
    EXPECT_EQ(FileSearchTexts::Count(totals), "6 matches in 3 files");

    Search("x", "*.txt; *.none");
    EXPECT_EQ(m_hits, (std::vector<std::string>{"sub/notes.txt(1)x1: x"}));
    Search("x", "");
    EXPECT_EQ(m_hits.size(), 6u) << "no pattern: every file";
    EXPECT_EQ(FileSearchTexts::Count(Search("absent")), "No matches");
}

TEST_F(FolderSearchTest, SkipsBinaryLargeAndSpecialFilesAndDirectoryLinks)
{
    namespace fs = std::filesystem;
    m_dir.Write("text.lua", "hit\n");
    m_dir.Write("binary.lua", std::string("hit\0hit\n", 8));
    m_dir.Write("large.lua", std::string(2000, ' ') + "hit\n");
    TempDir outside;
    outside.Write("far.lua", "hit\n");
    fs::create_directory_symlink(outside.Path(), m_dir / "linked-dir");
    fs::create_symlink(outside / "far.lua", m_dir / "linked-file.lua");
    ASSERT_EQ(mkfifo((m_dir / "pipe.lua").c_str(), 0600), 0) << "a FIFO would block a reader";
    m_search.SetMaxFileSize(1000);
    const CFileSearchTotals totals = Search("hit");
    EXPECT_EQ(m_hits, (std::vector<std::string>{"linked-file.lua(1)x1: hit", "text.lua(1)x1: hit"}));
    EXPECT_EQ(totals.filesSkipped, 2) << "binary and large";
}

// The editor shows a file that is not UTF-8 in the single-byte code page; the search matches
// what it shows, through the decoder it is given.
TEST_F(FolderSearchTest, MatchesTheDecodedText)
{
    m_dir.Write("latin.lua", "-- caf\xE9\n");
    m_dir.Write("utf8.lua", "-- caf\xC3\xA9\n");
    m_search.SetDecoder([](const std::string& bytes) {
        if (bytes.find('\xE9') == std::string::npos)
            return bytes;
        std::string text;
        for (char c : bytes)
            text += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
        return text;
    });
    Search("CAFÉ");
    EXPECT_EQ(m_hits, (std::vector<std::string>{"latin.lua(1)x1: -- café", "utf8.lua(1)x1: -- café"}));
}

TEST_F(FolderSearchTest, CancelStopsBeforeTheNextFileOrLine)
{
    for (int i = 0; i < 10; ++i)
        m_dir.Write("f" + std::to_string(i) + ".lua", "hit\nhit\nhit\n");
    std::string error;
    ASSERT_TRUE(m_search.Prepare(Query("hit"), error));

    // From another thread, while the search is busy with its third file.
    std::promise<void> atThird, cancelled;
    int files = 0;
    m_search.SetFileHook([&](const std::string&) {
        if (++files == 3) {
            atThird.set_value();
            cancelled.get_future().wait();
        }
    });
    std::thread canceller([&] {
        atThird.get_future().wait();
        m_search.Cancel();
        cancelled.set_value();
    });
    int hits = 0;
    const CFileSearchTotals totals = m_search.SearchFolder(m_dir.Path(), "*.lua", [&](const CFileSearchHit&) { ++hits; });
    canceller.join();
    EXPECT_TRUE(totals.cancelled);
    EXPECT_EQ(totals.filesSearched, 2);
    EXPECT_EQ(hits, 6);
    EXPECT_EQ(files, 3);

    // Within a file: a hit that cancels is the last one.
    CFileSearch search;
    ASSERT_TRUE(search.Prepare(Query("hit"), error));
    hits = 0;
    const CFileSearchTotals inFile = search.SearchFiles({m_dir / "f0.lua", m_dir / "f1.lua"}, [&](const CFileSearchHit&) {
        ++hits;
        search.Cancel();
    });
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(inFile.cancelled);
}

TEST(FileSearchTextsTest, HitLines)
{
    EXPECT_EQ(FileSearchTexts::HitLine("a.lua", 3, "\t  local x"), "a.lua(3): local x");
    EXPECT_EQ(FileSearchTexts::HitLine("a.lua", 1, "   "), "a.lua(1): ");
    // Cut at a character, never inside one.
    const std::string line = std::string(FileSearchTexts::kShownLineLimit - 1, 'x') + "é tail";
    EXPECT_EQ(FileSearchTexts::HitLine("a.lua", 1, line),
              "a.lua(1): " + std::string(FileSearchTexts::kShownLineLimit - 1, 'x') + "...");
}

} // namespace

// Finding text in files: plain text or an ECMAScript regular expression (match case, whole
// word), over a list of files or the files of a folder whose names fit a pattern. Each file's
// bytes are decoded first, so lines are matched as the editor shows them. No windows: the
// caller runs a search on a thread of its choice and may cancel it from any other.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CFileSearchQuery {
    std::string text;   // UTF-8
    bool matchCase = false;
    bool wholeWord = false;
    bool regularExpression = false;
};

struct CFileSearchHit {
    std::string path;   // the file as it was given, or the folder joined with its name
    int line = 0;       // 1-based; LF, CR LF and a lone CR each end a line, as in the editor
    int matches = 0;    // on this line, at least 1
    std::string text;   // the decoded line (UTF-8) without its line end
};

struct CFileSearchTotals {
    int matches = 0;
    int filesWithMatches = 0;
    int filesSearched = 0;
    int filesSkipped = 0;   // binary, larger than the limit, or unreadable
    bool cancelled = false;
};

class CFileSearch {
public:
    // Bytes of a file to the UTF-8 text the editor shows; by default the bytes themselves.
    using Decoder = std::function<std::string(const std::string& bytes)>;
    using HitSink = std::function<void(const CFileSearchHit& hit)>;
    // Told each file before it is read, on the searching thread.
    using FileHook = std::function<void(const std::string& path)>;

    static constexpr size_t kDefaultMaxFileSize = size_t{8} << 20;
    // The standard library's matcher recurses once per character: a regular expression sees at
    // most this much of a line, which keeps it well inside a thread's stack. Plain text sees
    // every line whole.
    static constexpr size_t kRegexLineLimit = 4096;

    CFileSearch();
    ~CFileSearch();
    CFileSearch(const CFileSearch&) = delete;
    CFileSearch& operator=(const CFileSearch&) = delete;

    // False, with `error` in words, for an empty text or a regular expression that does not
    // compile; nothing is searched until a query was accepted.
    bool Prepare(const CFileSearchQuery& query, std::string& error);
    void SetDecoder(Decoder decoder) { m_decode = std::move(decoder); }
    void SetMaxFileSize(size_t bytes) { m_nMaxFileSize = bytes; }
    void SetFileHook(FileHook hook) { m_fileHook = std::move(hook); }

    // The matches of the prepared query in one line of UTF-8 text.
    int CountMatches(const std::string& line) const;

    // The files in the order given.
    CFileSearchTotals SearchFiles(const std::vector<std::string>& paths, const HitSink& sink);
    // The files under `folder` whose names fit `patterns`, depth first in byte order of the
    // names. Links to directories are not followed, so the search stays inside the folder.
    CFileSearchTotals SearchFolder(const std::string& folder, const std::string& patterns, const HitSink& sink);

    // From any thread: the search stops before its next line.
    void Cancel() { m_bCancelled.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return m_bCancelled.load(std::memory_order_relaxed); }

    // Patterns are shell wildcards separated by ';', ',' or spaces ("*.lua;*.txt"); a name fits
    // when one of them matches it whole. No pattern at all fits every name.
    static bool NameFits(const std::string& name, const std::string& patterns);

private:
    struct Matcher;

    void SearchFile(const std::string& path, const HitSink& sink, CFileSearchTotals& totals) const;
    void SearchTree(const std::string& dir, const std::vector<std::string>& patterns, const HitSink& sink,
                    CFileSearchTotals& totals) const;

    std::unique_ptr<Matcher> m_pMatcher;
    Decoder m_decode;
    FileHook m_fileHook;
    size_t m_nMaxFileSize = kDefaultMaxFileSize;
    std::atomic<bool> m_bCancelled{false};
};

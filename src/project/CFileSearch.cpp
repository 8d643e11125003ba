// Matching works on the decoded text one character (code point) at a time: lines become wide
// strings, so '.' is one character and case folds beyond ASCII (by a UTF-8 locale's rules).
#include "project/CFileSearch.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <locale>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/FileSearchTexts.h"

namespace {

// Built on first use and shared from then on. Each named locale is tried in turn, and the
// constructor throws when the system lacks it, so the loop moves on to the next name. The classic
// locale is the last resort.
const std::locale& TextLocale()
{
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return locale;
}

const std::ctype<wchar_t>& Characters()
{
    // The reference stays valid because the static locale in TextLocale keeps the facet alive.
    static const std::ctype<wchar_t>& facet = std::use_facet<std::ctype<wchar_t>>(TextLocale());
    return facet;
}

// The editor's classes of characters, which tell where a word begins and ends: control
// characters and blanks, words (letters, digits, '_' and everything beyond ASCII), the rest.
enum class Kind { Space, Word, Punctuation };

Kind KindOf(wchar_t c)
{
    if (c <= L' ' || c == 0x7F)
        return Kind::Space;
    // Anything from 0x80 up counts as a letter, so an accented word is not cut at its accents; a
    // no-break space (U+00A0) falls in this class too.
    if (c >= 0x80 || c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))
        return Kind::Word;
    return Kind::Punctuation;
}

// As the editor's whole-word search: the match begins and ends where the kind of character
// changes, and neither end is a blank.
bool IsWholeWord(const std::wstring& line, size_t begin, size_t end)
{
    // An empty range is refused first, which also keeps line[end - 1] within the line.
    if (begin >= end)
        return false;
    const Kind first = KindOf(line[begin]);
    const Kind last = KindOf(line[end - 1]);
    // Each end is compared with its own neighbour, and the ends of the line count as a change.
    // "foo" in "foo_bar" fails because '_' is a Word character like 'o', while "+" in "a+b" passes
    // as punctuation between words.
    return first != Kind::Space && last != Kind::Space && (begin == 0 || KindOf(line[begin - 1]) != first) &&
           (end >= line.size() || KindOf(line[end]) != last);
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
std::wstring Widen(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(at);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot lead,
        // such as a stray continuation byte.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length test comes before the loop, so a sequence cut off by the end of the text is
        // never read past it.
        bool valid = length > 0 && at + length <= text.size();
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        for (size_t i = 1; valid && i < length; ++i) {
            valid = (byte(at + i) & 0xC0) == 0x80;
            c = (c << 6) | (byte(at + i) & 0x3F);
        }
        if (!valid) {
            // Only one byte is consumed, so a valid sequence starting right after a bad byte is
            // still decoded.
            wide += static_cast<wchar_t>(lead);
            ++at;
            continue;
        }
        wide += static_cast<wchar_t>(c);
        at += length;
    }
    return wide;
}

// Folds in place, one character for one, so the length stays the same and positions in folded text
// are also positions in the original line.
void Fold(std::wstring& text)
{
    Characters().tolower(text.data(), text.data() + text.size());
}

// The library's own words, which name the fault most exactly, as a clause: "mismatched '('
// and ')'" rather than "Mismatched '(' and ')' in regular expression".
std::string RegexErrorText(const std::regex_error& error)
{
    std::string text = error.what();
    // The order matters: the full stop has to go before the longer tail can be found at the end. A
    // text that is nothing but the tail is left as it is.
    for (const char* tail : {".", " in regular expression"})
        if (const size_t n = std::strlen(tail); text.size() > n && text.compare(text.size() - n, n, tail) == 0)
            text.erase(text.size() - n);
    if (text.empty())
        return "it cannot be read";
    // The first capital is lowered unless a second one follows, so a leading abbreviation keeps
    // its case.
    if (text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Splits at semicolons, commas and spaces, and runs of them yield no empty patterns: "*.cpp; *.h"
// gives "*.cpp" and "*.h". When no separator is left, the min turns npos into the text's size, and
// the step past it ends the loop.
std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> list;
    size_t at = 0;
    while (at < patterns.size()) {
        const size_t end = std::min(patterns.find_first_of(";, ", at), patterns.size());
        if (end > at)
            list.push_back(patterns.substr(at, end - at));
        at = end + 1;
    }
    return list;
}

bool FitsOne(const std::string& name, const std::vector<std::string>& patterns)
{
    // No patterns means every name fits, hidden ones included. With FNM_PERIOD a leading dot must
    // be matched by a dot, so "*" does not fit ".profile".
    if (patterns.empty())
        return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return fnmatch(p.c_str(), name.c_str(), FNM_PERIOD) == 0; });
}

} // namespace

struct CFileSearch::Matcher {
    CFileSearchQuery query;
    std::wstring needle;   // plain text, folded when case does not matter
    std::wregex regex;

    int Count(const std::wstring& line) const { return query.regularExpression ? CountRegex(line) : CountText(line); }

    int CountText(const std::wstring& line) const
    {
        std::wstring folded;
        if (!query.matchCase) {
            folded = line;
            Fold(folded);
        }
        const std::wstring& text = query.matchCase ? line : folded;
        int count = 0;
        for (size_t at = text.find(needle); at != std::wstring::npos;) {
            // The kinds are read from the unfolded line at the found position. After a refusal the
            // search resumes one character on: "cat" in "concat cat" is refused at 3 and counted
            // at 7.
            if (query.wholeWord && !IsWholeWord(line, at, at + needle.size())) {
                at = text.find(needle, at + 1);
                continue;
            }
            ++count;
            // Counted matches do not overlap: "aa" occurs twice in "aaaa". The needle is never
            // empty, since Prepare refuses an empty text, so the search always advances.
            at = text.find(needle, at + needle.size());
        }
        return count;
    }

    // Empty matches (of "^" or "x*") make a line match once; other matches are counted.
    int CountRegex(const std::wstring& line) const
    {
        const wchar_t* begin = line.data();
        // The expression sees the line as ending at the limit, so later text is not matched, while
        // the whole-word test still looks at the full line.
        const size_t length = std::min(line.size(), kRegexLineLimit);
        int count = 0;
        bool empty = false;
        std::wcmatch match;
        // The end position itself is tried, so "^" can match an empty line.
        for (size_t at = 0; at <= length;) {
            // Later searches start inside the line. The flag says that a character precedes them,
            // so "^" does not match afresh at each start and "\b" takes that character into
            // account.
            const auto flags = at == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
            try {
                if (!std::regex_search(begin + at, begin + length, match, regex, flags))
                    break;
            } catch (const std::regex_error&) {
                break;   // too complex for this line: what was found so far stands
            }
            const size_t from = static_cast<size_t>(match[0].first - begin);
            const size_t to = static_cast<size_t>(match[0].second - begin);
            // Empty matches fail this test as well, so a whole-word search never counts a line for
            // them alone.
            if (query.wholeWord && !IsWholeWord(line, from, to)) {
                at = from + 1;
            } else if (from == to) {
                // Stepping one character on keeps an empty match from being found for ever. "x*"
                // on "axb" matches empty at 0, finds the x at 1 and is empty again at 2 and 3: the
                // result is 1.
                empty = true;
                at = from + 1;
            } else {
                ++count;
                at = to;
            }
        }
        return count > 0 ? count : empty ? 1 : 0;
    }
};

// Constructor and destructor are defaulted here, where Matcher is a complete type.
CFileSearch::CFileSearch() = default;
CFileSearch::~CFileSearch() = default;

bool CFileSearch::Prepare(const CFileSearchQuery& query, std::string& error)
{
    // The old matcher goes first and the new one is stored only when complete, so after a failure
    // CountMatches returns 0 and the searches read no file.
    m_pMatcher.reset();
    if (query.text.empty()) {
        error = FileSearchTexts::kEmptyText;
        return false;
    }
    auto matcher = std::make_unique<Matcher>();
    matcher->query = query;
    if (query.regularExpression) {
        auto flags = std::regex_constants::ECMAScript;
        if (!query.matchCase)
            flags |= std::regex_constants::icase;
        try {
            // The locale must be set before the pattern, because imbue discards any expression the
            // regex already holds.
            matcher->regex.imbue(TextLocale());
            matcher->regex.assign(Widen(query.text), flags);
        } catch (const std::regex_error& e) {
            error = FileSearchTexts::BadRegularExpression(query.text, RegexErrorText(e));
            return false;
        }
    } else {
        matcher->needle = Widen(query.text);
        // The needle is folded by the same rules as the lines in CountText, or the two would not
        // compare equal.
        if (!query.matchCase)
            Fold(matcher->needle);
    }
    m_pMatcher = std::move(matcher);
    return true;
}

int CFileSearch::CountMatches(const std::string& line) const
{
    return m_pMatcher != nullptr ? m_pMatcher->Count(Widen(line)) : 0;
}

bool CFileSearch::NameFits(const std::string& name, const std::string& patterns)
{
    return FitsOne(name, SplitPatterns(patterns));
}

// A file with a NUL byte is taken for binary and skipped, as is one above the size limit.
void CFileSearch::SearchFile(const std::string& path, const HitSink& sink, CFileSearchTotals& totals) const
{
    // The hook runs before the cancel test, so a cancellation made during it stops the file from
    // being read.
    if (m_fileHook)
        m_fileHook(path);
    std::string bytes;
    if (IsCancelled() || !FileSystem::ReadFile(path, bytes, m_nMaxFileSize) || bytes.find('\0') != std::string::npos) {
        // A file passed over because of a cancellation is not counted as skipped.
        totals.filesSkipped += IsCancelled() ? 0 : 1;
        return;
    }
    ++totals.filesSearched;
    // The NUL test above ran on the raw bytes; line splitting and matching use the decoded text.
    const std::string text = m_decode ? m_decode(bytes) : std::move(bytes);
    bool found = false;
    int line = 1;
    for (size_t start = 0;; ++line) {
        if (IsCancelled())
            return;
        const size_t end = text.find_first_of("\r\n", start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        const std::string_view lineText(text.data() + start, stop - start);
        if (const int count = m_pMatcher->Count(Widen(lineText)); count > 0) {
            found = true;
            totals.matches += count;
            sink(CFileSearchHit{path, line, count, std::string(lineText)});
        }
        if (end == std::string::npos)
            break;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (found)
        ++totals.filesWithMatches;
}

CFileSearchTotals CFileSearch::SearchFiles(const std::vector<std::string>& paths, const HitSink& sink)
{
    CFileSearchTotals totals;
    for (const std::string& path : paths) {
        // SearchFile uses the matcher without a test of its own, so it is checked here, as it is
        // in SearchFolder.
        if (m_pMatcher == nullptr || IsCancelled())
            break;
        SearchFile(path, sink, totals);
    }
    totals.cancelled = IsCancelled();
    return totals;
}

CFileSearchTotals CFileSearch::SearchFolder(const std::string& folder, const std::string& patterns,
                                            const HitSink& sink)
{
    CFileSearchTotals totals;
    if (m_pMatcher != nullptr)
        SearchTree(Path::Normalize(folder), SplitPatterns(patterns), sink, totals);
    totals.cancelled = IsCancelled();
    return totals;
}

void CFileSearch::SearchTree(const std::string& dir, const std::vector<std::string>& patterns,
                             const HitSink& sink, CFileSearchTotals& totals) const
{
    namespace fs = std::filesystem;
    struct Entry {
        std::string name;
        bool directory;
    };
    std::vector<Entry> entries;
    std::error_code error;
    // The whole directory is listed before any of it is searched, so no directory stays open while
    // its subfolders are walked. An error ends the listing, and the entries gathered so far are
    // still searched.
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (IsCancelled())
            return;
        std::error_code ignored;
        const fs::file_status own = it->symlink_status(ignored);
        // A link to a regular file is searched, but a link to a directory is left out, so links
        // cannot lead the walk round in a circle.
        const bool file = fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(it->status(ignored)));
        if (fs::is_directory(own) || file)
            entries.push_back({it->path().filename().string(), fs::is_directory(own)});
    }
    // Directory order is unspecified; sorting by name makes hits come in a repeatable order, with
    // files and subfolders mixed.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) {
        if (IsCancelled())
            return;
        const std::string path = dir == "/" ? "/" + entry.name : dir + "/" + entry.name;
        // Subfolders are entered whatever their names; the patterns apply only to files.
        if (entry.directory)
            SearchTree(path, patterns, sink, totals);
        else if (FitsOne(entry.name, patterns))
            SearchFile(path, sink, totals);
    }
}

// The texts Find in Files shows: its refusals, the lines of its listing and the count line.
#pragma once

#include <string>

#include "project/CFileSearch.h"

namespace FileSearchTexts {

inline constexpr const char* kEmptyText = "Enter the text to find.";
inline constexpr const char* kCancelled = "Search cancelled.";
inline constexpr const char* kNoProjectFiles = "The project has no files to search.";
inline constexpr const char* kCannotStart = "Cannot start the search: no thread could be created.";
// A listed line's text is cut here: a minified line would fill the pane.
inline constexpr size_t kShownLineLimit = 500;

inline std::string BadRegularExpression(const std::string& pattern, const std::string& reason)
{
    return "The regular expression \"" + pattern + "\" is not valid: " + reason + ".";
}

inline std::string ListCut(int listed)
{
    return "Only the first " + std::to_string(listed) + " matching lines are listed.";
}

inline std::string NotAFolder(const std::string& folder)
{
    return "The folder " + folder + " does not exist.";
}

// "Searching for "x" in /work/demo (*.lua)" or "... in the files of project demo".
inline std::string FolderHeader(const std::string& text, const std::string& folder, const std::string& patterns)
{
    return "Searching for \"" + text + "\" in " + folder + " (" + patterns + ")";
}

inline std::string ProjectHeader(const std::string& text, const std::string& project)
{
    return "Searching for \"" + text + "\" in the files of project " + project;
}

// "12 matches in 3 files", "1 match in 1 file" or "No matches".
inline std::string Count(const CFileSearchTotals& totals)
{
    if (totals.matches == 0)
        return "No matches";
    return std::to_string(totals.matches) + (totals.matches == 1 ? " match in " : " matches in ") +
           std::to_string(totals.filesWithMatches) + (totals.filesWithMatches == 1 ? " file" : " files");
}

// "path(line): text", which the message-location rule reads back. The text loses its leading
// white space and is cut, at a character boundary, near kShownLineLimit bytes.
inline std::string HitLine(const std::string& path, int line, const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        begin = text.size();
    size_t end = text.size();
    if (end - begin > kShownLineLimit) {
        end = begin + kShownLineLimit;
        while (end > begin && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string shown = path + "(" + std::to_string(line) + "): " + text.substr(begin, end - begin);
    if (end < text.size())
        shown += "...";
    return shown;
}

} // namespace FileSearchTexts

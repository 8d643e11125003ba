// The texts of the find bar and of Go to Line, shown in the bar and the status bar (never in a
// message box: a search that finds nothing is not an error).
#pragma once

namespace SearchTexts {
inline constexpr const char* kPassedEnd = "Passed the end of the file, searching from the top";
inline constexpr const char* kPassedStart = "Passed the start of the file, searching from the bottom";
inline constexpr const char* kNotFound = "Cannot find the string '%s'";
inline constexpr const char* kReplacedOne = "1 occurrence replaced";
inline constexpr const char* kReplacedMany = "%d occurrences replaced";
inline constexpr const char* kLineNumber = "&Line number (1 - %d):";
} // namespace SearchTexts

// The texts that the build writes to the Build tab, in one place so they can be checked
// against the documented wording byte for byte.
#pragma once

#include <string>

namespace BuildTexts {

inline std::string ProjectHeader(const std::string& projectName)
{
    return "------------------ Project " + projectName + " -------------------\n";
}
inline constexpr const char* kCannotCreateIntermediate = "Cannot create intermediate directory\n";
inline constexpr const char* kCannotCreateOutput = "Cannot create output directory\n";
inline std::string ErrorCount(int failures)
{
    return std::to_string(failures) + " error(s), build terminated\n";
}
inline constexpr const char* kLinking = "Linking\n";
inline constexpr const char* kLinkComplete = "Link complete\n";
inline constexpr const char* kDeletingIntermediate = "Deleting intermediate files\n";
inline constexpr const char* kDeletingOutput = "Deleting output files\n";

// A source that luac would block on or misread (a FIFO, a device, a directory).
inline std::string SourceNotRegular(const std::string& path)
{
    return "Cannot compile " + path + ": it is not a regular file\n";
}
inline std::string OutputNotRegular(const std::string& path)
{
    return "Cannot write " + path + ": it is not a regular file\n";
}
// Two entries whose objects would overwrite each other.
inline std::string SharedObject(const std::string& first, const std::string& second, const std::string& object)
{
    return "Cannot build: " + first + " and " + second + " would both compile to " + object +
           "; rename one of them\n";
}
// A prefix that would put the outputs outside the output directory.
inline std::string PrefixNotPlain(const std::string& prefix)
{
    return "Cannot build: the output file prefix \"" + prefix + "\" holds a / or \\ or is . or ..\n";
}
inline std::string OutputsNotDeleted(const std::string& prefix)
{
    return "Output files not deleted: the output file prefix \"" + prefix + "\" holds a / or \\ or is . or ..\n";
}

// A compiler that could not be started, or that ended abnormally without printing a word.
inline std::string CannotRunCompiler(const std::string& toolPath, const std::string& reason)
{
    return "Cannot run compiler " + toolPath + ": " + reason + "\n";
}
inline std::string ExitedAbnormally(const std::string& status)
{
    return "Compiler exited abnormally (" + status + ")\n";
}

} // namespace BuildTexts

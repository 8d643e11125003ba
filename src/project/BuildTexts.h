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
// An output that could not be put in place (its directory is not writable, a full disk).
inline std::string CannotWrite(const std::string& path, const std::string& reason)
{
    return "Cannot write " + path + ": " + reason + "\n";
}
// A project entry that names a directory ("..", ".", an empty name): nothing to compile.
inline std::string EntryIsDirectory(const std::string& entry, const std::string& path)
{
    return "Cannot build: the project entry \"" + entry + "\" names the directory " + path +
           ", not a file; remove it from the project\n";
}
// A build directory inside the project that a symbolic link takes outside it.
inline std::string DirectoryLeavesProject(const std::string& dir, const std::string& target)
{
    return "Cannot build: " + dir + " leads to " + target +
           ", outside the project, through a symbolic link; to build there, give " + target +
           " as the directory in the project settings\n";
}
// `kind` is "Intermediate" or "Output".
inline std::string NotDeletedThroughLink(const std::string& kind, const std::string& dir, const std::string& target)
{
    return kind + " files not deleted: " + dir + " leads to " + target +
           ", outside the project, through a symbolic link\n";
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

// The texts that the project model and the New Project checks show to the user, in one place
// so they can be checked against the documented wording byte for byte.
#pragma once

#include <cstddef>
#include <string>

namespace ProjectTexts {

inline constexpr const char* kUnableToOpenProjectFile = "Unable to open project file";
inline constexpr const char* kPromptSave = "Your project has changed. Do you want to save it?";

inline constexpr const char* kNameEmpty = "Project name cannot be empty string.";
inline constexpr const char* kNameNotPlain = "Project name cannot contain / or \\, nor be . or ..";
inline constexpr const char* kLocationNotAbsolute = "Path to project directory must be absolute.";
inline constexpr const char* kCannotCreateDirectory = "Cannot create project directory.";
inline constexpr const char* kSelectType = "Select project type.";
// Followed by the path and ".": a starting file could not be written.
inline constexpr const char* kCannotCreateStartingFile = "Cannot create file ";

// Save Project As and New Project onto a file that is already there.
inline std::string AlreadyExists(const std::string& path)
{
    return path + " already exists. Do you want to replace it?";
}

// The breakpoint side file beside the project file could not be written.
inline std::string CannotWriteBreakpoints(const std::string& path)
{
    return "Unable to save the breakpoint options to " + path;
}

inline constexpr const char* kPrefixNotPlain = "Output file prefix cannot contain / or \\, nor be . or ..";

// No real project file comes near this size; a larger one is refused before it is read.
inline constexpr size_t kMaxProjectFileSize = size_t{64} << 20;
// Why an existing project file could not be read (not a regular file, too large, ...).
inline std::string UnableToOpen(const std::string& path, const std::string& reason)
{
    return std::string(kUnableToOpenProjectFile) + "\n\n" + path + ": " + reason;
}

// Files that AddFile refuses.
inline std::string NotRegularFile(const std::string& path)
{
    return "Cannot add " + path + ": it is not a regular file.";
}
inline std::string BackslashInName(const std::string& path)
{
    return "Cannot add " + path +
           ": its name holds a backslash, which the project file stores as a separator.";
}

// A project entry that names a directory ("..", ".", an empty name): how the workspace lists
// it, and what opening it says.
inline std::string DirectoryEntryLabel(const std::string& entry)
{
    return (entry.empty() ? std::string("\"\"") : entry) + " (directory)";
}
inline std::string EntryIsDirectory(const std::string& entry, const std::string& path)
{
    return "Cannot open the project entry \"" + entry + "\": it names the directory " + path + ", not a file.";
}

inline constexpr const char* kHelloWorldName = "HelloWorld.lua";
inline constexpr const char* kHelloWorldText =
    "loadlib(\"stdlib.dll\");\n\nprint(\"Hello world\");\nio.read(1);";

} // namespace ProjectTexts

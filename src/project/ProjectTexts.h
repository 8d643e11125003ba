// The texts that the project model and the New Project checks show to the user, in one place
// so they can be checked against the documented wording byte for byte.
#pragma once

namespace ProjectTexts {

inline constexpr const char* kUnableToOpenProjectFile = "Unable to open project file";
inline constexpr const char* kPromptSave = "Your project has changed. Do you want to save it?";

inline constexpr const char* kNameEmpty = "Project name cannot be empty string.";
inline constexpr const char* kLocationNotAbsolute = "Path to project directory must be absolute.";
inline constexpr const char* kCannotCreateDirectory = "Cannot create project directory.";
inline constexpr const char* kSelectType = "Select project type.";
// Followed by the path and ".": a starting file could not be written.
inline constexpr const char* kCannotCreateStartingFile = "Cannot create file ";

inline constexpr const char* kHelloWorldName = "HelloWorld.lua";
inline constexpr const char* kHelloWorldText =
    "loadlib(\"stdlib.dll\");\n\nprint(\"Hello world\");\nio.read(1);";

} // namespace ProjectTexts

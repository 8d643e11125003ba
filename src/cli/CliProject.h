// Opening the project named on corvel-cli's command line, shared by every command that takes
// a PROJECT argument.
#pragma once

#include <string>

class CCliProjectUI;
class CProject;

// Opens `path` (made absolute against the current directory) into `project` through
// CProject::OpenProjectFile. On failure the message has gone to stderr through `ui`
// ("Unable to open project file" for a damaged file) and the result is false.
bool OpenCliProject(CProject& project, CCliProjectUI& ui, const std::string& path);

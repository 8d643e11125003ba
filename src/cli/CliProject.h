// What every corvel-cli command shares: opening the project named on the command line (under
// a lock when the command saves it), finding one of its files, and the texts of failures and
// usage errors.
#pragma once

#include <string>

class CCliProjectUI;
class CFileLock;
class CProject;
class CProjectFile;

// Opens `path` (made absolute against the current directory) into `project` through
// CProject::OpenProjectFile. On failure the message has gone to stderr through `ui`
// ("Unable to open project file" for a damaged file) and the result is false. With `lock`,
// the project file is locked first and stays locked while the lock lives, so a command that
// saves reads and writes the file in one turn.
bool OpenCliProject(CProject& project, CCliProjectUI& ui, const std::string& path, CFileLock* lock = nullptr);

// "corvel-cli: TEXT" on stderr; returns the failure status 1.
int CliFail(const std::string& text);
// The usage line of the command on stderr; returns 1.
int CliUsageError(const std::string& command);

// The IDE enables the build and debug commands only for a project with files; false (and the
// message printed) when it has none.
bool CliProjectHasFiles(const CProject& project);

// The entry named on the command line (relative to the current directory), or null after
// "file is not in the project: PATH".
CProjectFile* FindCliEntry(const CProject& project, const std::string& file);

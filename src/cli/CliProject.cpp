// Opening the project named on corvel-cli's command line, and the failure texts every command
// shares.
#include "cli/CliProject.h"

#include <cstdio>

#include "cli/CCliProjectUI.h"
#include "cli/CliCommand.h"
#include "platform/CFileLock.h"
#include "platform/Path.h"
#include "project/CProject.h"

bool OpenCliProject(CProject& project, CCliProjectUI& ui, const std::string& path, CFileLock* lock)
{
    if (path.empty()) {
        ui.ShowMessage("No project file given.");
        return false;
    }
    const std::string absolute = Path::MakeAbsolute(path);
    // A file that cannot be locked is still opened: the open says what is wrong with it.
    if (lock)
        lock->Lock(absolute);
    return project.OpenProjectFile(absolute);
}

int CliFail(const std::string& text)
{
    std::fprintf(stderr, "corvel-cli: %s\n", text.c_str());
    return 1;
}

int CliUsageError(const std::string& command)
{
    const CliCommand* found = FindCliCommand(command);
    std::fprintf(stderr, "usage: corvel-cli %s\n", found ? found->usage.c_str() : command.c_str());
    return 1;
}

bool CliProjectHasFiles(const CProject& project)
{
    if (!project.GetFiles().empty())
        return true;
    CliFail("the project has no files");
    return false;
}

CProjectFile* FindCliEntry(const CProject& project, const std::string& file)
{
    CProjectFile* entry = project.FindFile(file);
    if (!entry)
        CliFail("file is not in the project: " + Path::MakeAbsolute(file));
    return entry;
}

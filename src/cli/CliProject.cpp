// Opening the project named on corvel-cli's command line.
#include "cli/CliProject.h"

#include "cli/CCliProjectUI.h"
#include "platform/Path.h"
#include "project/CProject.h"

bool OpenCliProject(CProject& project, CCliProjectUI& ui, const std::string& path)
{
    if (path.empty()) {
        ui.ShowMessage("No project file given.");
        return false;
    }
    return project.OpenProjectFile(Path::MakeAbsolute(path));
}

// The New Project dialog's OK checks and the starting files of each project type, in the core
// so that the IDE's dialog and corvel-cli apply the same rules.
#include "project/NewProjectRules.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/ProjectTexts.h"

static bool IsKnownType(int type)
{
    return type == PROJECT_TYPE_EMPTY || type == PROJECT_TYPE_HELLO_WORLD;
}

// The directory is made before the type is tested, so it stays even when that check fails.
std::string CheckNewProjectAnswers(const std::string& name, const std::string& location, int selectedType)
{
    if (name.empty())
        return ProjectTexts::kNameEmpty;
    // The name becomes a file name in the location: it must not lead out of it.
    if (!Path::IsPlainName(name))
        return ProjectTexts::kNameNotPlain;
    if (!Path::IsAbsolute(location))
        return ProjectTexts::kLocationNotAbsolute;
    if (!FileSystem::IsDirectory(location) && !FileSystem::EnsureDirectory(location))
        return ProjectTexts::kCannotCreateDirectory;
    if (!IsKnownType(selectedType))
        return ProjectTexts::kSelectType;
    return std::string();
}

// A starting file that cannot be written is reported and not added, so the project never
// names a file that does not exist.
bool CreateProjectFiles(CProject& project, int type)
{
    if (type != PROJECT_TYPE_HELLO_WORLD)
        return true;
    const std::string path = Path::Join(project.GetProjectDir(), ProjectTexts::kHelloWorldName);
    if (!FileSystem::WriteFileAtomically(path, ProjectTexts::kHelloWorldText)) {
        project.Prompts().ShowMessage(std::string(ProjectTexts::kCannotCreateStartingFile) + path + ".");
        return false;
    }
    project.AddFile(path);
    return true;
}

// corvel-cli's build commands: compile one file, build, rebuild and clean a project, with the
// Build tab's text on stdout exactly as the pipeline appends it; and locate, which reads the
// source position out of one line of compiler or run-time output.
#include <cstdio>

#include "cli/CCliProjectUI.h"
#include "cli/CliCommand.h"
#include "cli/CliProject.h"
#include "platform/Path.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "project/MessageLocation.h"

static int CompileCommand(const CliArgs& args)
{
    if (args.size() != 2)
        return CliUsageError("compile");
    CCliProjectUI ui;
    CProject project(ui);
    if (!OpenCliProject(project, ui, args[0]))
        return 1;
    CProjectFile* entry = FindCliEntry(project, args[1]);
    if (!entry)
        return 1;
    return project.CompileFile(*entry) ? 0 : 1;
}

static int BuildCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return CliUsageError("build");
    CCliProjectUI ui;
    CProject project(ui);
    if (!OpenCliProject(project, ui, args[0]) || !CliProjectHasFiles(project))
        return 1;
    return project.BuildProject() ? 0 : 1;
}

static int RebuildCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return CliUsageError("rebuild");
    CCliProjectUI ui;
    CProject project(ui);
    if (!OpenCliProject(project, ui, args[0]) || !CliProjectHasFiles(project))
        return 1;
    project.Clean();
    return project.BuildProject() ? 0 : 1;
}

static int CleanCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return CliUsageError("clean");
    CCliProjectUI ui;
    CProject project(ui);
    if (!OpenCliProject(project, ui, args[0]) || !CliProjectHasFiles(project))
        return 1;
    project.Clean();
    // Clean leaves the outputs of a prefix that would lead out of the output directory.
    return Path::IsPlainName(project.GetSettings().prefix) ? 0 : 1;
}

static int LocateCommand(const CliArgs& args)
{
    if (args.size() != 1)
        return CliUsageError("locate");
    std::string file;
    int line = 0;
    if (!ParseMessageLocation(args[0], file, line))
        return 1;
    std::printf("%s:%d\n", file.c_str(), line);
    return 0;
}

static CliCommandRegistration s_compile("compile", "compile PROJECT FILE", CompileCommand);
static CliCommandRegistration s_build("build", "build PROJECT", BuildCommand);
static CliCommandRegistration s_rebuild("rebuild", "rebuild PROJECT", RebuildCommand);
static CliCommandRegistration s_clean("clean", "clean PROJECT", CleanCommand);
static CliCommandRegistration s_locate("locate", "locate LINE", LocateCommand);

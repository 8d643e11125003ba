// Build benchmark: a generated project of 2,000 small Lua files. Compares a full build through
// the pipeline (its compiles side by side on every core) with a plain loop that starts luac on
// the same files one after another directly (no pipes, no reader thread, no shell): target at
// most 0.3. Also times an up-to-date build, which runs no compiler at all: target 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../tests/project/FakeProjectUI.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/BuildTools.h"
#include "project/COrderedJobs.h"
#include "project/CProject.h"
#include "project/CProjectFile.h"
#include "support/TempDir.h"

namespace {

const int kFiles = 2000;
const int kRounds = 3;

using Clock = std::chrono::steady_clock;

} // namespace

static double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

static bool RunLuacDirectly(const std::vector<std::string>& argv)
{
    int error = 0;
    pid_t pid = Process::Spawn(GetToolPath(), argv, -1, -1, -1, false, error);
    if (pid < 0) {
        std::fprintf(stderr, "build_bench: cannot run %s: %d\n", GetToolPath().c_str(), error);
        return false;
    }
    int status = Process::Wait(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same compiler runs a full build makes: every file, then the link and the strip.
static bool DirectLoop(const CProject& project, const std::string& outDir)
{
    std::vector<std::string> link = {"luac", "-o", outDir + "/all.debug"};
    for (const auto& entry : project.GetFiles()) {
        std::string object = outDir + "/" + entry->GetBaseName() + ".out";
        if (!RunLuacDirectly({"luac", "-o", object, entry->GetPath()}))
            return false;
        link.push_back(object);
    }
    return RunLuacDirectly(link) &&
           RunLuacDirectly({"luac", "-s", "-o", outDir + "/all.release", outDir + "/all.debug"});
}

static bool GenerateProject(CProject& project, FakeProjectUI& ui, const std::string& dir)
{
    ui.newProject = CNewProjectAnswers{"Bench", dir, PROJECT_TYPE_EMPTY};
    if (!project.NewProject())
        return false;
    std::filesystem::create_directory(dir + "/src");
    for (int i = 0; i < kFiles; ++i) {
        std::string n = std::to_string(i);
        std::string path = dir + "/src/m" + n + ".lua";
        std::string text = "local base" + n + " = " + n + "\nfunction f" + n + "(a)\n  return a + base" + n +
                           "\nend\nt" + n + " = { f" + n + "(1), \"s" + n + "\" }\n";
        if (!FileSystem::WriteFile(path, text))
            return false;
        project.AddFile(path);
    }
    return project.SaveProject();
}

int main()
{
    TempDir temp("corvel-build-bench-");
    const std::string dir = temp.Path();
    if (dir.empty())
        return 1;
    FakeProjectUI ui;
    CProject project(ui);
    if (!GenerateProject(project, ui, dir)) {
        std::fprintf(stderr, "build_bench: cannot generate the project in %s\n", dir.c_str());
        return 1;
    }
    const std::string directDir = dir + "/direct";
    std::filesystem::create_directory(directDir);

    std::vector<double> full, direct, upToDate;
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        project.Clean();
        auto start = Clock::now();
        ok = project.BuildProject();
        full.push_back(MillisecondsSince(start));

        start = Clock::now();
        ok = ok && DirectLoop(project, directDir);
        direct.push_back(MillisecondsSince(start));

        start = Clock::now();
        ok = ok && project.BuildProject();
        upToDate.push_back(MillisecondsSince(start));
        // An up-to-date build shows the header and "Link complete" only: no compiler ran.
        ok = ok && ui.buildText == "------------------ Project Bench -------------------\nLink complete\n";
    }
    if (!ok) {
        std::fprintf(stderr, "build_bench: a build failed:\n%s", ui.buildText.c_str());
        return 1;
    }

    double fullMs = Median(full), directMs = Median(direct), upToDateMs = Median(upToDate);
    std::printf("build_bench: %d files, median of %d rounds\n", kFiles, kRounds);
    std::printf("  full build (compile all, link, strip)   %9.1f ms  (%.3f ms per compiler run)\n", fullMs,
                fullMs / (kFiles + 2));
    std::printf("  direct luac loop (same %d runs)       %9.1f ms\n", kFiles + 2, directMs);
    std::printf("  ratio full build / direct loop          %9.3f\n", fullMs / directMs);
    std::printf("  up-to-date build (no compiler run)      %9.1f ms  (%.1f us per file)\n", upToDateMs,
                upToDateMs * 1000.0 / kFiles);
    return 0;
}

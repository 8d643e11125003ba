// corvel-cli's build commands run as real child processes: the Build tab's text on stdout, the
// exit status, and the compiler that is missing, dies or fails to start. Compiler stand-ins are
// small scripts beside a copy of corvel-cli, since the compiler is taken from the program's
// own directory.
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/ApiError.h"
#include "project/BuildTestProject.h"
#include "project/COrderedJobs.h"
#include "support/RunChild.h"

namespace {

// Each test starts from a project already saved to disk with one source that compiles, because the
// child process can see the project only through its file. `a` is the path of that source and
// `lpr` the path of the project file.
class CliBuildTest : public testing::Test {
protected:
    void SetUp() override
    {
        a = p.AddSource("a.lua", "x = 1\n");
        // The assertion stops the test here if the save fails; otherwise the child would fail
        // later for a reason that has nothing to do with the case.
        ASSERT_TRUE(p.project.SaveProject());
        lpr = p.project.GetProjectPath();
    }

    // Runs `cli ARGS...` with stderr kept apart from stdout.
    ChildResult Run(const std::string& cli, const std::vector<std::string>& args)
    {
        // The program goes in as argv[0], so `args` begins with the command name, such as "build".
        std::vector<std::string> argv = {cli};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunChild(argv);
    }
    ChildResult Run(const std::vector<std::string>& args) { return Run(kCli, args); }

    // A copy of corvel-cli in its own directory, with `compiler` (if any) as its luac.
    std::string LonelyCli(const std::string& compiler = "", std::filesystem::perms perms = std::filesystem::perms::owner_all)
    {
        // May run once per test unless the directory is removed in between: copy_file throws when
        // its target already exists.
        std::string dir = p.dir + "/tools";
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(kCli, dir + "/corvel-cli");
        // An empty `compiler` leaves the directory without a luac, which is the missing-compiler
        // case.
        if (!compiler.empty()) {
            EXPECT_TRUE(FileSystem::WriteFile(dir + "/luac", compiler));
            // Replaces the file's mode rather than adding to it, so passing only owner read and
            // write leaves a script that cannot be executed.
            std::filesystem::permissions(dir + "/luac", perms);
        }
        // Messages name the compiler by its resolved path, so the expected text needs the
        // canonical directory even though the path returned below is the plain one.
        toolDir = std::filesystem::canonical(dir).string();
        return dir + "/corvel-cli";
    }

    const std::string kCli = std::string(CORVEL_BIN_DIR) + "/corvel-cli";
    BuildTestProject p;
    std::string a;
    std::string lpr;
    // Empty until LonelyCli has run; expected texts that use it must be built after that call.
    std::string toolDir;
};

// A file that fails does not stop the ones after it: c.lua is still compiled after b.lua, each
// adds one to the error count, and no "Linking" line follows.
TEST_F(CliBuildTest, BuildWithTwoBadFilesOfThreePrintsBothMessagesAndFails)
{
    std::string b = p.AddSource("b.lua", "x = = 1\n");
    std::string c = p.AddSource("c.lua", "local function(\n");
    ASSERT_TRUE(p.project.SaveProject());

    ChildResult run = Run({"build", lpr});
    EXPECT_EQ(run.out, p.Header() + "a.lua\nb.lua\nluac: " + b + ":1: unexpected symbol near `='\nc.lua\nluac: " + c +
                           ":1: <name> expected near `('\n2 error(s), build terminated\n");
    // The compiler's messages belong to the build text on stdout, so nothing may be left on
    // stderr.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
}

TEST_F(CliBuildTest, BuildCleanAndRebuild)
{
    const std::string fresh = p.Header() + "a.lua\nLinking\nLink complete\n";
    const std::string cleaned = "Deleting intermediate files\nDeleting output files\n";
    // The steps share one project and depend on their order: the second clean finds nothing left
    // to delete yet prints the same text and succeeds, and rebuild prints a clean followed by a
    // full build.
    struct Step {
        const char* command;
        std::string out;
        int status;
    } steps[] = {
        {"build", fresh, 0},
        {"clean", cleaned, 0},
        {"clean", cleaned, 0},
        {"rebuild", cleaned + fresh, 0},
    };
    for (const Step& step : steps) {
        ChildResult run = Run({step.command, lpr});
        EXPECT_EQ(run.out, step.out) << step.command;
        EXPECT_EQ(run.err, "") << step.command;
        EXPECT_EQ(run.status, step.status) << step.command;
    }
    // Holds because the last step is a rebuild; a clean at the end would have removed the file.
    EXPECT_TRUE(FileSystem::Exists(p.project.GetDebugPath()));
}

TEST_F(CliBuildTest, CompileOneFileOfTheProject)
{
    ChildResult run = Run({"compile", lpr, a});
    EXPECT_EQ(run.out, p.Header() + "a.lua\n");
    EXPECT_EQ(run.status, 0);
    // Compiling one file does not link, so no debug file appears.
    EXPECT_FALSE(FileSystem::Exists(p.project.GetDebugPath()));

    // A file outside the project is refused before the header is printed, hence the empty stdout.
    run = Run({"compile", lpr, p.dir + "/other.lua"});
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("file is not in the project: "), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);
}

TEST_F(CliBuildTest, BadArgumentsFailWithAMessage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"build"}, {"build", lpr, "extra"}, {"compile", lpr}, {"clean"}, {"build", p.dir + "/none.lpr"}, {"locate"},
    };
    // The argument count in the failure text tells the three build cases apart: 1, 3 and 2
    // arguments.
    for (const auto& args : cases) {
        ChildResult run = Run(args);
        EXPECT_EQ(run.status, 1) << args[0] << " " << args.size();
        EXPECT_EQ(run.out, "") << args[0] << " " << args.size();
        EXPECT_NE(run.err, "") << args[0] << " " << args.size();
    }
}

// A usage error names the command's usage line, whatever the command; --help shows it.
TEST_F(CliBuildTest, UsageErrorsPrintTheirCommandsUsageLine)
{
    // `usage` is the line without its "usage: corvel-cli " start and its newline, which the loop
    // adds.
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    const Case cases[] = {
        {{"run"}, "run PROJECT [--input FILE]"},
        {{"run", lpr, "extra"}, "run PROJECT [--input FILE]"},
        {{"debug", lpr, "--input"}, "debug PROJECT [--input FILE] [--no-error-stop] | debug --attach ADDRESS [--state N]   (commands on stdin)"},
        {{"debug", "--attach", "/tmp/agent.sock", "--state", "x"}, "debug PROJECT [--input FILE] [--no-error-stop] | debug --attach ADDRESS [--state N]   (commands on stdin)"},
        {{"compile", lpr}, "compile PROJECT FILE"},
        {{"locate"}, "locate LINE"},
        {{"set", lpr, "--prefix"}, "set PROJECT [--intermediate DIR] [--output DIR] [--prefix P] [--listing on|off]"},
        {{"break", lpr}, "break PROJECT FILE LINE [--clear] [--if EXPR] [--hits N|>=N|%N] [--log TEXT] [--disable]"},
        {{"new", "Demo"}, "new NAME LOCATION [--hello]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        ChildResult run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        const std::string line = "usage: corvel-cli " + c.usage + "\n";
        // A more specific message may come before the usage line, so just the tail is compared.
        // Without this size check a shorter text would make the subtraction below wrap around, and
        // substr would throw.
        ASSERT_GE(run.err.size(), line.size());
        EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line);
        // Asked for as help, the same line is the whole of stdout and the status is 0.
        ChildResult help = Run({c.args[0], "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, line);
    }
    ChildResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Corvel 1.0 Beta\nLua 5.0.3\n");
    for (const char* help : {"--help", "-h"}) {
        ChildResult run = Run({help});
        EXPECT_EQ(run.status, 0);
        // rfind from position 0 can match only at the start, so this tests the first line and
        // leaves the command list after it free to change.
        EXPECT_EQ(run.out.rfind("usage: corvel-cli COMMAND ARGS...\n", 0), 0u) << run.out;
    }
}

TEST_F(CliBuildTest, ProjectWithoutFilesHasNothingToBuild)
{
    // Removes the fixture's one source; the save that follows is what lets the child see an empty
    // project.
    p.project.RemoveFile(&p.Entry(0));
    ASSERT_TRUE(p.project.SaveProject());
    for (const char* command : {"build", "rebuild", "clean", "run", "debug"}) {
        ChildResult run = Run({command, lpr});
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, "corvel-cli: the project has no files\n") << command;
        EXPECT_EQ(run.status, 1) << command;
    }
    // The refusal comes without leaving an intermediate directory behind.
    EXPECT_FALSE(FileSystem::Exists(p.project.GetIntermediateDir()));
}

TEST_F(CliBuildTest, BuildWithoutLuacBesideTheProgramFails)
{
    std::string cli = LonelyCli();
    ChildResult run = Run(cli, {"build", lpr});
    // A compiler that cannot be started counts as an error of the file being compiled. The user's
    // text goes to stdout, while the failed call is reported separately on stderr with the same
    // ENOENT.
    EXPECT_EQ(run.out, p.Header() + "a.lua\nCannot run compiler " + toolDir +
                           "/luac: No such file or directory\n1 error(s), build terminated\n");
    EXPECT_EQ(run.err, FormatApiError("CExecutor::PrepAndLaunchRedirectedChild::CreateProcess", ENOENT));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(FileSystem::Exists(p.Entry(0).GetObjectPath()));
}

TEST_F(CliBuildTest, CompilerThatCannotStartOrEndsAbnormallyFailsTheStep)
{
    // '@' in `line` stands for the tool directory, known only once LonelyCli has run. The "prints"
    // script ends with status 0 and still fails the step: any compiler output counts as an error.
    // The "killed" script signals its own shell, so the report names signal 9 and not an exit
    // code.
    struct Case {
        const char* name;
        std::string script;
        std::filesystem::perms perms;
        std::string line;
    } cases[] = {
        {"exits 3", "#!/bin/sh\nexit 3\n", std::filesystem::perms::owner_all, "Compiler exited abnormally (exit code 3)\n"},
        {"killed", "#!/bin/sh\nkill -9 $$\n", std::filesystem::perms::owner_all, "Compiler exited abnormally (signal 9)\n"},
        {"prints", "#!/bin/sh\necho said something\n", std::filesystem::perms::owner_all, "said something\n"},
        {"not executable", "#!/bin/sh\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
         "Cannot run compiler @/luac: Permission denied\n"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's copy, which would make copy_file throw.
        std::filesystem::remove_all(p.dir + "/tools");
        std::string cli = LonelyCli(c.script, c.perms);
        std::string line = c.line;
        if (line.find('@') != std::string::npos)
            line.replace(line.find('@'), 1, toolDir);
        ChildResult run = Run(cli, {"build", lpr});
        EXPECT_EQ(run.out, p.Header() + "a.lua\n" + line + "1 error(s), build terminated\n") << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
    }
}

TEST_F(CliBuildTest, LocatePrintsThePositionOrFails)
{
    struct Case {
        std::string line;
        std::string out;
        int status;
    } cases[] = {
        {"luac: " + a + ":3: unexpected symbol", a + ":3\n", 0},
        {"main.lua:x:message", "main.lua:0\n", 0},
        {"luac: cannot open /x.lua", "", 1},
        {"a:b:c", "", 1},
    };
    for (const Case& c : cases) {
        ChildResult run = Run({"locate", c.line});
        EXPECT_EQ(run.out, c.out) << c.line;
        EXPECT_EQ(run.status, c.status) << c.line;
    }
}

} // namespace

namespace {

// 400 files with two failing ones in the middle: corvel-cli prints exactly the Build tab of a
// build that compiles one file after another, and its compiles overlap (the stand-in compiler
// passes a file on to luac only once another compile has started beside it).
TEST_F(CliBuildTest, ManyFilesBuildSideBySideWithTheSequentialText)
{
    // With the fixture's a.lua this makes 400 files. The two bad ones, 200 and 201, are
    // neighbours, so their messages would easily swap if output were printed as compiles finish.
    for (int i = 1; i < 400; ++i) {
        const std::string n = std::to_string(i);
        p.AddSource("src/m" + n + ".lua", i == 200 || i == 201 ? "x = = " + n + "\n" : "v" + n + " = " + n + "\n");
    }
    ASSERT_TRUE(p.project.SaveProject());
    // One worker makes this in-process build strictly sequential, giving the reference text; the
    // limit goes back to 0 afterwards so later tests in this process are not held to it.
    COrderedJobs::SetWorkerLimit(1);
    EXPECT_FALSE(p.project.BuildProject());
    COrderedJobs::SetWorkerLimit(0);
    const std::string sequential = p.ui.buildText;
    // Checks the reference itself: the build must have gone on to the last file after both
    // failures.
    ASSERT_TRUE(sequential.ends_with("m399.lua\n2 error(s), build terminated\n"));
    // Removes the objects of the reference build, so the one looked for at the end can come only
    // from the child's build.
    p.project.Clean();

    // The project's directory holds a quote, so the script finds its marks beside itself.
    const std::string cli = LonelyCli("#!/bin/bash\nmarks=\"$(dirname \"$0\")/marks\"\n"
                                      "mkdir -p \"$marks\"; : > \"$marks/$$\"\n"
                                      "n=0\n"
                                      "while [ $(ls \"$marks\" | wc -l) -lt 2 ] && [ $n -lt 300 ]; do\n"
                                      "  sleep 0.01; n=$((n+1))\ndone\n"
                                      "[ $(ls \"$marks\" | wc -l) -ge 2 ] || echo compiled alone\n"
                                      "exec -a luac '" + std::string(CORVEL_BIN_DIR) + "/luac' \"$@\"\n");
    // Each compile leaves a mark named by its process id and waits up to 300 times 0.01 s for a
    // second one. Marks stay, so only the earliest compiles wait. One that stays alone prints
    // "compiled alone", which breaks the comparison below. The real compiler runs under the name
    // luac, so its messages keep their "luac:" start.
    ChildResult run = Run(cli, {"build", lpr});
    EXPECT_EQ(run.out, sequential);
    EXPECT_EQ(run.status, 1);
    // The last file's object shows that compiling went on past the failures in the parallel build
    // too.
    EXPECT_TRUE(FileSystem::Exists(p.project.GetFiles().back()->GetObjectPath()));
}

} // namespace

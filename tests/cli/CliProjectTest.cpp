// End-to-end tests of corvel-cli's project commands: the real executable run as a child on
// temporary directories, checked by its output, exit status and the bytes of the .lpr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "project/LprBytes.h"
#include "support/RunChild.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

// The damaged-file and missing-file checks compare this with the whole of stderr, so the trailing
// newline counts. Special files get a longer text, spelled out in their own test.
const char kUnableToOpen[] = "Unable to open project file\n";

// GoogleTest builds a new fixture for each test, so no test sees files or projects left in `dir`
// by another.
class CliProjectTest : public ::testing::Test {
protected:
    // corvel-cli with these arguments, run in `cwd` (the temp directory by default).
    ChildResult Cli(std::vector<std::string> args, const std::string& cwd = "")
    {
        // The program path has to come first, as the child's argv[0]. `args` is a copy, so callers
        // can go on using their own list for traces after the call. CORVEL_BIN_DIR must be a
        // string literal, because it is joined to the file name by literal concatenation.
        args.insert(args.begin(), CORVEL_BIN_DIR "/corvel-cli");
        return RunChild(args, "", cwd.empty() ? dir.Path() : cwd);
    }

    // Runs a command that must succeed silently.
    void Ok(const std::vector<std::string>& args)
    {
        // Standard output is not looked at here. The checks are EXPECTs, so a failed setup command
        // is reported and the test still runs on. `args` must not be empty, since its first
        // element labels the failure.
        ChildResult result = Cli(args);
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.err;
        EXPECT_EQ(result.err, "") << args[0];
    }

    // Only forms the path and creates nothing. It is right only for a project named Demo in the
    // directory Demo, which a test has to make first.
    std::string Lpr() const { return dir / "Demo/Demo.lpr"; }

    TempDir dir;
};

TEST_F(CliProjectTest, NewWritesTheExactProjectFile)
{
    ChildResult result = Cli({"new", "Demo", dir / "Demo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string lpr = Lpr();
    // Each string follows its length: 6 for Output, 12 (0x0C) for Intermediate, 4 for Demo. The
    // literal is split before "Demo" because D and e are hex digits and would otherwise be read as
    // part of the \x04 escape.
    EXPECT_EQ(ReadText(lpr), LprString(lpr) + "\x06Output\x0CIntermediate\x04" "Demo" + LprInt(0) + LprInt(0));
}

TEST_F(CliProjectTest, NewRefusesWhatTheDialogRefuses)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The last case shows that missing parents are not created: `new` makes the project directory
    // itself, as the test above relies on, but not the path leading to it.
    const Case cases[] = {
        {{"new", "Demo", ""}, "Path to project directory must be absolute.\n"},
        // Relative to the current directory, whose "relative" does not exist.
        {{"new", "Demo", "relative/place"}, "Cannot create project directory.\n"},
        {{"new", "../escape", dir / "x"}, "Project name cannot contain / or \\, nor be . or ..\n"},
        {{"new", "", dir / "x"}, "Project name cannot be empty string.\n"},
        {{"new", "Demo", dir / "no/such/parent"}, "Cannot create project directory.\n"},
    };
    for (const Case& c : cases) {
        // The trace is the directory argument, so every case needs at least three arguments.
        SCOPED_TRACE(c.args[2]);
        ChildResult result = Cli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // The commands ran with the temp directory as current directory, so this also catches a stray
    // "relative", besides an "x" left behind by a refused name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Questions are answered No on the command line: new refuses an existing project file.
TEST_F(CliProjectTest, NewKeepsAnExistingProjectFile)
{
    // The content is not a valid project, so the refusal cannot depend on reading the old file.
    const std::string lpr = dir.Write("Demo/Demo.lpr", "kept");
    ChildResult result = Cli({"new", "Demo", dir / "Demo", "--hello"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, lpr + " already exists. Do you want to replace it? [answered No]\n");
    EXPECT_EQ(ReadText(lpr), "kept");
    // The refusal has to cover the whole command: --hello must not leave its script beside a
    // project that was not created.
    EXPECT_FALSE(std::filesystem::exists(dir / "Demo/HelloWorld.lua"));
}

TEST_F(CliProjectTest, NewHelloWorld)
{
    Ok({"new", "Hello", dir / "Hello", "--hello"});
    EXPECT_EQ(ReadText(dir / "Hello/HelloWorld.lua"),
              "loadlib(\"stdlib.dll\");\n\nprint(\"Hello world\");\nio.read(1);");
    ChildResult info = Cli({"info", dir / "Hello/Hello.lpr"});
    EXPECT_EQ(info.status, 0);
    // Only this part of the report is matched. It shows that --hello also lists the script in the
    // project, with its full path first and then the stored relative path with backslashes.
    EXPECT_NE(info.out.find("files: 1\n" + (dir / "Hello/HelloWorld.lua") + " | .\\HelloWorld.lua | breakpoints:\n"),
              std::string::npos)
        << info.out;
}

TEST_F(CliProjectTest, FilesBreakpointsAndSettingsRoundTripThroughInfo)
{
    Ok({"new", "Demo", dir / "Demo"});
    dir.Write("Demo/main.lua", "print(1)\n");
    dir.Write("lib/util.lua", "x = 1\n");
    dir.Write("Demo/src/a b.lua", "y = 2\n");
    // Relative names are taken against the current directory of the command.
    ChildResult add = Cli({"add", "Demo.lpr", "main.lua", "../lib/util.lua", "src/a b.lua", "main.lua"}, dir / "Demo");
    // main.lua was named twice in that command. The second mention is no error and adds no entry,
    // which is why the report below counts 3 files and not 4.
    EXPECT_EQ(add.status, 0) << add.err;
    Ok({"break", Lpr(), dir / "Demo/main.lua", "12"});
    Ok({"break", Lpr(), dir / "Demo/main.lua", "3"});
    Ok({"break", Lpr(), dir / "Demo/main.lua", "7"});
    Ok({"break", Lpr(), dir / "Demo/main.lua", "7", "--clear"});
    Ok({"break", Lpr(), dir / "lib/util.lua", "1"});
    // The settings are split over two commands, so the second must keep what the first one saved.
    Ok({"set", Lpr(), "--output", "../bin/", "--prefix", "demo", "--listing", "on"});
    Ok({"set", Lpr(), "--intermediate", "/tmp/corvel-obj/"});

    ChildResult info = Cli({"info", Lpr()});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "");
    // The value before each arrow is the stored one, the value after it the resolved one.
    // "../bin/" is taken from the project's directory Demo and gives bin beside it, while the
    // absolute path is stored without its final slash. The debug file is the resolved output
    // directory plus the prefix: bin/demo.debug.
    EXPECT_EQ(info.out, "project: Demo\n"
                        "path: " + Lpr() + "\n"
                        "intermediate: /tmp/corvel-obj -> /tmp/corvel-obj\n"
                        "output: ../bin/ -> " + (dir / "bin") + "\n"
                        "prefix: demo\n"
                        "listing: on\n"
                        "debug: " + (dir / "bin/demo.debug") + "\n"
                        "files: 3\n" +
                        (dir / "Demo/main.lua") + " | .\\main.lua | breakpoints: 3 12\n" +
                        (dir / "lib/util.lua") + " | ..\\lib\\util.lua | breakpoints: 1\n" +
                        (dir / "Demo/src/a b.lua") + " | .\\src\\a b.lua | breakpoints:\n");

    // In the header, 1 is the listing switch and 3 the number of files. Each record gives the
    // lowest and highest breakpoint before the list, so {3, 12} has 3 and 12. A file without
    // breakpoints holds 2147483647 and 0 there, a lowest above the highest.
    EXPECT_EQ(ReadText(Lpr()),
              LprHeader(Lpr(), "../bin/", "/tmp/corvel-obj", "demo", 1, 3) + LprRecord(".\\main.lua", 3, 12, {3, 12}) +
                  LprRecord("..\\lib\\util.lua", 1, 1, {1}) + LprRecord(".\\src\\a b.lua", 2147483647, 0, {}));

    Ok({"remove", Lpr(), dir / "lib/util.lua"});
    info = Cli({"info", Lpr()});
    EXPECT_NE(info.out.find("files: 2\n"), std::string::npos);
    EXPECT_EQ(info.out.find("util.lua"), std::string::npos);
}

TEST_F(CliProjectTest, BadArgumentsChangeNothing)
{
    Ok({"new", "Demo", dir / "Demo"});
    dir.Write("Demo/main.lua", "");
    Ok({"add", Lpr(), dir / "Demo/main.lua"});
    const std::string before = ReadText(Lpr());
    // The breakpoint cases cover a line below 1, a number with text after it and one too large for
    // a 32-bit int. Others leave out a value or file, or name a file that is not in the project.
    const std::vector<std::vector<std::string>> cases = {
        {"add", Lpr(), dir / "Demo/main.lua", dir / "Demo/missing.lua"},
        {"add", Lpr(), dir / "Demo"},
        {"remove", Lpr(), dir / "Demo/other.lua"},
        {"break", Lpr(), dir / "Demo/other.lua", "3"},
        {"break", Lpr(), dir / "Demo/main.lua", "0"},
        {"break", Lpr(), dir / "Demo/main.lua", "3x"},
        {"break", Lpr(), dir / "Demo/main.lua", "99999999999"},
        {"set", Lpr(), "--listing", "yes"},
        {"set", Lpr(), "--output"},
        {"set", Lpr(), "--colour", "red"},
        {"info"},
        {"remove", Lpr()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        ChildResult result = Cli(args);
        EXPECT_EQ(result.status, 1);
        // The messages differ from case to case, so the loop only asks that there is one. One of
        // them is checked word for word after the loop.
        EXPECT_NE(result.err, "");
        EXPECT_EQ(ReadText(Lpr()), before);
    }
    ChildResult missing = Cli({"remove", Lpr(), dir / "Demo/other.lua"});
    EXPECT_EQ(missing.err, "corvel-cli: file is not in the project: " + (dir / "Demo/other.lua") + "\n");
}

TEST_F(CliProjectTest, SetKeepsWhatIsNotGiven)
{
    Ok({"new", "Demo", dir / "Demo"});
    Ok({"set", Lpr(), "--prefix", "p"});
    Ok({"set", Lpr(), "--listing", "on"});
    Ok({"set", Lpr(), "--listing", "off", "--prefix", ""});
    // Output and Intermediate were never passed to `set`, so they must still be the values that
    // `new` wrote.
    EXPECT_EQ(ReadText(Lpr()), LprHeader(Lpr(), "Output", "Intermediate", "", 0, 0));
}

TEST_F(CliProjectTest, DamagedProjectFilesAreRefusedByEveryCommand)
{
    Ok({"new", "Demo", dir / "Demo"});
    dir.Write("Demo/main.lua", "");
    Ok({"add", Lpr(), dir / "Demo/main.lua"});
    const std::string good = ReadText(Lpr());
    // The hostile count announces 2000000000 files with no record after the header. In the garbage
    // entry "\x7f" stands apart from "ELF" because E is a hex digit and would extend the escape.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"garbage", LprRaw("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0")},
        {"hostile count", LprHeader(Lpr(), "Output", "Intermediate", "Demo", 0, 2000000000)},
        {"hostile length", LprRaw("\xFF\xFF\xFF\xFF\xFF\xFF\x7F") + std::string(64, 'a')},
    };
    // This file exists and is part of the good project, so a refusal can only come from the
    // project file.
    const std::string target = dir / "Demo/main.lua";
    for (const auto& [what, bytes] : files) {
        const std::string lpr = dir.Write("bad/" + what + ".lpr", bytes);
        // The first list has to name its type: the loop deduces the element type from it, and the
        // bare braces after it convert to that type.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", lpr}, {"add", lpr, target}, {"remove", lpr, target},
              {"break", lpr, target, "2"}, {"set", lpr, "--prefix", "x"}}) {
            SCOPED_TRACE(what + " " + args[0]);
            ChildResult result = Cli(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, kUnableToOpen);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(ReadText(lpr), bytes);
        }
    }
    ChildResult missing = Cli({"info", dir / "none.lpr"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, kUnableToOpen);
}

// Special files are refused at once (a FIFO would block open, /dev/zero grow without end) and
// nothing is written.
TEST_F(CliProjectTest, SpecialFilesAreRefusedAtOnce)
{
    Ok({"new", "Demo", dir / "Demo"});
    const std::string good = ReadText(Lpr());
    const std::string fifo = dir / "fifo.lpr";
    // An ASSERT ends the test here, since the cases below mean nothing without the FIFO.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& lpr : {fifo, std::string("/dev/zero")}) {
        // x.lua does not exist, yet the expected error is about the project file, so that file
        // must be checked first.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", lpr}, {"build", lpr}, {"break", lpr, "x.lua", "1"}}) {
            SCOPED_TRACE(lpr + " " + args[0]);
            ChildResult result = Cli(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "Unable to open project file\n\n" + lpr + ": not a regular file\n");
        }
    }
    const std::string pipe = dir / "Demo/pipe.lua";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    dir.Write("Demo/good.lua", "");
    // On POSIX systems a backslash is an ordinary character in a name, so this is one file in
    // Demo. Stored in the project, it would look like b.lua in a directory a.
    const std::string slashed = dir.Write("Demo/a\\b.lua", "");
    const struct {
        std::string file, err;
    } refused[] = {
        {pipe, "corvel-cli: Cannot add " + pipe + ": it is not a regular file.\n"},
        {dir / "Demo", "corvel-cli: Cannot add " + (dir / "Demo") + ": it is not a regular file.\n"},
        {slashed, "corvel-cli: Cannot add " + slashed +
                      ": its name holds a backslash, which the project file stores as a separator.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        // good.lua could be added on its own and comes first. The unchanged project file therefore
        // shows that `add` takes all of its files or none.
        ChildResult result = Cli({"add", Lpr(), dir / "Demo/good.lua", c.file});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadText(Lpr()), good);
    }
}

TEST_F(CliProjectTest, NamesAndPrefixesStayInTheirDirectories)
{
    ChildResult escape = Cli({"new", "../escape", dir / "Demo"});
    EXPECT_EQ(escape.status, 1);
    EXPECT_EQ(escape.err, "Project name cannot contain / or \\, nor be . or ..\n");
    // Joined to the directory Demo, the name "../escape" would have put the project file here, one
    // level up.
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.lpr"));

    // A relative location is taken from the current directory.
    Ok({"new", "Demo", "Demo"});
    const std::string good = ReadText(Lpr());
    for (const char* prefix : {"../../victim", "..", ".", "a/b", "a\\b"}) {
        SCOPED_TRACE(prefix);
        ChildResult set = Cli({"set", Lpr(), "--prefix", prefix});
        EXPECT_EQ(set.status, 1);
        EXPECT_EQ(set.err, "corvel-cli: Output file prefix cannot contain / or \\, nor be . or ..\n");
        EXPECT_EQ(ReadText(Lpr()), good);
    }
    // Three dots hold no separator and are neither . nor .., so this is an ordinary prefix and
    // must be accepted.
    Ok({"set", Lpr(), "--prefix", "..."});
}

// Each break command reads, changes and saves the project file under a lock: none is lost.
TEST_F(CliProjectTest, ConcurrentCommandsLoseNoChange)
{
    Ok({"new", "Demo", dir / "Demo"});
    dir.Write("Demo/main.lua", "");
    Ok({"add", Lpr(), dir / "Demo/main.lua"});
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so no lock is needed. The -1 marks a command whose status was never stored.
    std::vector<int> statuses(20, -1);
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            statuses[i] = Cli({"break", Lpr(), dir / "Demo/main.lua", std::to_string(i + 1)}).status;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(statuses, std::vector<int>(20, 0));
    std::string lines;
    for (int i = 1; i <= 20; ++i)
        lines += " " + std::to_string(i);
    ChildResult info = Cli({"info", Lpr()});
    // Each command set a different line, so a lost update would leave a gap in 1 to 20. The
    // newline makes sure that the list ends at 20.
    EXPECT_NE(info.out.find("| breakpoints:" + lines + "\n"), std::string::npos) << info.out;
}

// A project file written elsewhere may carry such a prefix: build and clean refuse it and touch
// nothing outside the build's directories.
TEST_F(CliProjectTest, ForeignPrefixIsNeitherBuiltNorCleaned)
{
    const std::string lpr = dir / "Demo/Demo.lpr";
    dir.Write("Demo/main.lua", "x = 1\n");
    // The bytes are put together by hand because `set` refuses such a prefix.
    const std::string bytes =
        LprHeader(lpr, "Output", "Intermediate", "../../victim", 0, 1) + LprRecord(".\\main.lua", 2147483647, 0, {});
    dir.Write("Demo/Demo.lpr", bytes);
    // From Demo/Output or Demo/Intermediate, "../../victim" leads to the temp directory itself.
    // These are the files that a build would overwrite or a clean delete if the prefix were
    // followed.
    WriteText(dir / "victim.debug", "keep");
    WriteText(dir / "victim.release", "keep");
    for (const char* command : {"build", "clean", "rebuild"}) {
        SCOPED_TRACE(command);
        ChildResult result = Cli({command, lpr});
        EXPECT_EQ(result.status, 1);
        // Unlike the errors of the other commands, this message is looked for on standard output,
        // and other text may stand around it.
        EXPECT_NE(result.out.find("the output file prefix \"../../victim\" holds a / or \\ or is . or ..\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(ReadText(lpr), bytes);
    }
    EXPECT_EQ(ReadText(dir / "victim.debug"), "keep");
    EXPECT_EQ(ReadText(dir / "victim.release"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / "victim.listing"));
}

} // namespace

// corvel-cli run and debug end to end: the real executable on real projects built with the
// real luac, fed its commands on stdin, checked by its exact output and exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "debugger/DebugTexts.h"
#include "support/RunChild.h"
#include "support/TempDir.h"

namespace {

const std::string kCli = CORVEL_BIN_DIR "/corvel-cli";

// corvel-cli with `input` as its standard input.
ChildResult CliWithInput(const std::vector<std::string>& args, const std::string& input, const std::string& cwd = "")
{
    std::vector<std::string> all = {kCli};
    all.insert(all.end(), args.begin(), args.end());
    return RunChild(all, input, cwd);
}

class CliDebug : public testing::Test {
protected:
    // A project Demo in the temp directory with these sources, in order.
    void Project(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        ASSERT_EQ(RunChild({kCli, "new", "Demo", dir.Path()}).status, 0);
        for (const auto& [name, text] : sources) {
            dir.Write(name, text);
            ASSERT_EQ(RunChild({kCli, "add", Lpr(), dir / name}).status, 0);
        }
    }
    std::string Lpr() const { return dir / "Demo.lpr"; }
    std::string Main() const { return dir / "main.lua"; }

    TempDir dir;
};

const char* const kCalls = "local function f(a)\n"   // 1
                           "  local b = a + 1\n"     // 2
                           "  return b\n"            // 3
                           "end\n"                   // 4
                           "local y = f(1)\n"        // 5
                           "y = f(y)\n"              // 6
                           "_ALERT(y)\n";            // 7

const char* const kLoop = "local n = 0\nwhile true do\n  n = n + 1\nend\n";

} // namespace

TEST_F(CliDebug, RunPrintsTheDebugOutputAndIgnoresBreakpoints)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"}, {"main.lua", "print(\"Hello world\")\nio.write(1, \"\\n\")\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "1"}).status, 0);
    ChildResult result = CliWithInput({"run", Lpr()}, "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Hello world\n1\nThe program has exited...\n");
}

TEST_F(CliDebug, RunFailsOnARunTimeErrorAndOnAFailedBuild)
{
    Project({{"main.lua", "local t = nil\n_ALERT(t.x)\n"}});
    ChildResult failed = CliWithInput({"run", Lpr()}, "");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out.rfind(Main() + ":2: attempt to index local `t' (a nil value)\nstack traceback:\n", 0), 0u)
        << failed.out;

    dir.Write("main.lua", "local = 1\n");
    ChildResult broken = CliWithInput({"run", Lpr()}, "");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("main.lua:1:"), std::string::npos) << broken.out;
    EXPECT_EQ(broken.out.find("The program has exited"), std::string::npos);
}

// The debugger's traceback of a program that forgot loadlib ends with the hint, in run and in
// debug alike; with loadlib there is none.
TEST_F(CliDebug, IndexingIoWithoutLoadlibPrintsTheHint)
{
    const std::string hint =
        "Hint: the standard libraries are loaded with loadlib(\"stdlib.dll\") at the start of the program.\n";
    Project({{"main.lua", "_ALERT('start')\nio.write('x')\n"}});
    for (const char* command : {"run", "debug"}) {
        SCOPED_TRACE(command);
        ChildResult result = CliWithInput({command, Lpr()}, "go\n");
        EXPECT_NE(result.out.find("attempt to index global `io' (a nil value)\nstack traceback:\n"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("in main chunk\n" + hint), std::string::npos) << result.out;
    }

    dir.Write("main.lua", "loadlib('stdlib.dll')\nlocal t = nil\nt.x = io\n");
    ChildResult loaded = CliWithInput({"run", Lpr()}, "");
    EXPECT_NE(loaded.out.find("stack traceback:\n"), std::string::npos) << loaded.out;
    EXPECT_EQ(loaded.out.find("Hint:"), std::string::npos) << loaded.out;
}

TEST_F(CliDebug, DebugSessionStopsStepsAndInspects)
{
    Project({{"main.lua", kCalls}});
    const std::string m = Main();
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "5"}).status, 0);
    // The whole script arrives at once: each command that needs a stop waits for it (frame 0
    // for the first), and the watches are added at that stop.
    ChildResult result = CliWithInput(
        {"debug", Lpr()}, "frame 0\nwatch y\nwatch a + 1\nnext\nstep\nprint a\nprint y\nframe 1\nunwatch 1\nout\ngo\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string main = ",,main," + m + " | " + m;
    EXPECT_EQ(result.out, "stopped " + m + ":5\n"
                          "#0 " + main + ":5\n"
                          "local f | function | \n"
                          "paused\n"
                          "#0 " + main + ":5\n"
                          "local f | function | \n"
                          "watch 1 y = nil : \n"
                          "watch 2 a + 1 = attempt to perform arithmetic on global `a' (a nil value)\n"
                          "stopped " + m + ":6\n"
                          "#0 " + main + ":6\n"
                          "local f | function | \n"
                          "local y | number | 2.000000\n"
                          "watch 1 y = number : 2.000000\n"
                          "watch 2 a + 1 = attempt to perform arithmetic on global `a' (a nil value)\n"
                          "paused\n"
                          "stopped " + m + ":2\n"
                          "#0 f,local,Lua," + m + " | " + m + ":2\n"
                          "#1 " + main + ":6\n"
                          "local a | number | 2.000000\n"
                          "watch 1 y = nil : \n"
                          "watch 2 a + 1 = number : 3.000000\n"
                          "paused\n"
                          "local a : number : 2.000000 \n"
                          "not found\n"
                          "#1 " + main + ":6\n"
                          "local f | function | \n"
                          "local y | number | 2.000000\n"
                          "watch 1 y = number : 2.000000\n"
                          "watch 2 a + 1 = attempt to perform arithmetic on global `a' (a nil value)\n"
                          "stopped " + m + ":7\n"
                          "#0 " + main + ":7\n"
                          "local f | function | \n"
                          "local y | number | 3.000000\n"
                          "watch 1 a + 1 = attempt to perform arithmetic on global `a' (a nil value)\n"
                          "paused\n"
                          "3\n"
                          "The program has exited...\n"
                          "exited\n");
}

TEST_F(CliDebug, PauseBreaksALoopAndTheEndOfInputAtAStopEndsTheRun)
{
    Project({{"main.lua", kLoop}});
    ChildResult paused = CliWithInput({"debug", Lpr()}, "pause\n");
    EXPECT_EQ(paused.status, 0);
    EXPECT_EQ(paused.out.rfind("stopped " + Main() + ":", 0), 0u) << paused.out;
    const std::string tail = "paused\nThe program has exited...\nexited\n";
    ASSERT_GE(paused.out.size(), tail.size());
    EXPECT_EQ(paused.out.substr(paused.out.size() - tail.size()), tail);

    // print waits for the stop that pause asked for; stop, go and quit are taken at once. (A
    // pause taken as the run starts stops at its first line, before any local exists.)
    ChildResult stopped = CliWithInput({"debug", Lpr()},
                                       "pause\nprint _ALERT\nstop\ngo\nrestart\npause\nprint _ALERT\nquit\ngo\n");
    // Two runs, each paused and then ended by stop and by quit; go has no run to resume, and
    // the last go is never read.
    EXPECT_NE(stopped.out.find("paused\nglobal _ALERT : function : "), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find(" \nThe program has exited...\nexited\nstopped "), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("exited\n", stopped.out.find("exited\n") + 1) + 7, stopped.out.size());
    EXPECT_EQ(stopped.err, "corvel-cli: the program is not running (restart starts it again)\n");
}

// A piped script must not cut a slow program short: at the end of the commands the run is
// waited for, and a command that needs a stop waits for it however long that takes.
TEST_F(CliDebug, TheEndOfInputWaitsForARunningProgram)
{
    Project({{"main.lua", "local n = 0\n"                                   // 1
                          "for i = 1, 3000000 do n = n + 1 end\n"           // 2
                          "_ALERT(n)\n"                                     // 3
                          "n = 0\n"}});                                     // 4
    ChildResult quiet = CliWithInput({"debug", Lpr()}, "");
    EXPECT_EQ(quiet.out, "3000000\nThe program has exited...\nexited\n");

    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "4"}).status, 0);
    ChildResult stepped = CliWithInput({"debug", Lpr()}, "next\n");
    const std::string m = Main();
    EXPECT_EQ(stepped.out, "3000000\nstopped " + m + ":4\n#0 ,,main," + m + " | " + m +
                               ":4\nlocal n | number | 3000000.000000\npaused\nThe program has exited...\nexited\n");
}

TEST_F(CliDebug, BreakpointsAreTheProjectsAndAreSaved)
{
    Project({{"main.lua", "local a = 1\n\na = 2\na = 3\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "2"}).status, 0);
    ChildResult result = CliWithInput({"debug", Lpr()},
                                      "break main.lua 4\nclear main.lua 4\ncursor main.lua 4\nrestart\ngo\n", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    // Line 2 carries no code: it is moved to line 3 before the start, with the message.
    EXPECT_NE(result.err.find("One or more breakpoints are not positioned on valid lines."), std::string::npos);
    const std::string m = Main();
    EXPECT_EQ(result.out, "stopped " + m + ":3\n#0 ,,main," + m + " | " + m + ":3\nlocal a | number | 1.000000\npaused\n"
                          "stopped " + m + ":4\n#0 ,,main," + m + " | " + m + ":4\nlocal a | number | 2.000000\npaused\n"
                          "The program has exited...\nexited\n"
                          "stopped " + m + ":3\n#0 ,,main," + m + " | " + m + ":3\nlocal a | number | 1.000000\npaused\n"
                          "The program has exited...\nexited\n");
    ChildResult info = RunChild({kCli, "info", Lpr()});
    // The relocated breakpoint was saved with the later changes.
    EXPECT_NE(info.out.find("| breakpoints: 3\n"), std::string::npos) << info.out;
}

// A break typed in a session is saved into the project file as it is then: a breakpoint that
// another command saved while the session ran is kept.
TEST_F(CliDebug, BreakInASessionKeepsWhatAnotherCommandSavedMeanwhile)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "os.execute(\"sh ./other.sh\")\nlocal a = 1\na = 2\na = 3\na = 4\n"}});
    dir.Write("other.sh", "exec '" + kCli + "' break Demo.lpr main.lua 4\n");
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "2"}).status, 0);
    // `step` waits for the stop at line 2, which comes after the other command has saved.
    ChildResult result = CliWithInput({"debug", Lpr()}, "step\nbreak main.lua 5\n", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    ChildResult info = RunChild({kCli, "info", Lpr()});
    EXPECT_NE(info.out.find("| breakpoints: 2 4 5\n"), std::string::npos) << info.out;
}

// Lua keeps hooks on in a coroutine that a watch resumes, on the thread that evaluates it: its
// breakpoints must neither stop nor block that thread, and the program then steps as before.
TEST_F(CliDebug, WatchThatResumesACoroutineRunsItToTheYield)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "local co = coroutine.create(function()\n"   // 1
                          "  local v = 1\n"                            // 2
                          "  coroutine.yield(v)\n"                     // 3
                          "end)\n"                                     // 4
                          "local x = 1\n"                              // 5
                          "x = 2\n"}});                                // 6
    const std::string m = Main();
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "5"}).status, 0);
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "2"}).status, 0);
    ChildResult result = CliWithInput({"debug", Lpr()}, "frame 0\nwatch coroutine.resume(co)\nnext\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string main = "#0 ,,main," + m + " | " + m;
    EXPECT_EQ(result.out, "stopped " + m + ":5\n" + main + ":5\nlocal co | thread | \npaused\n" + main +
                          ":5\nlocal co | thread | \nwatch 1 coroutine.resume(co) = number : 1.000000\n"
                          "stopped " + m + ":6\n" + main + ":6\nlocal co | thread | \nlocal x | number | 1.000000\n"
                          "watch 1 coroutine.resume(co) = boolean : \npaused\n"
                          "The program has exited...\nexited\n");
}

// The program's standard input is not the command stream: /dev/null, or the --input file.
TEST_F(CliDebug, TheProgramReadsItsOwnInputNotTheCommands)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"}, {"main.lua", "local l = io.read(\"*l\")\n_ALERT(tostring(l))\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "2"}).status, 0);
    const std::string m = Main();
    const std::string stop = "stopped " + m + ":2\n#0 ,,main," + m + " | " + m + ":2\n";
    ChildResult none = CliWithInput({"debug", Lpr()}, "print l\ngo\n");
    EXPECT_EQ(none.out, stop + "local l | nil | \npaused\nlocal l : nil :  \nnil\nThe program has exited...\nexited\n");
    const std::string input = dir.Write("input.txt", "hello\n");
    ChildResult given = CliWithInput({"debug", Lpr(), "--input", input}, "print l\ngo\n");
    EXPECT_EQ(given.out, stop + "local l | string | hello\npaused\nlocal l : string : hello \nhello\n"
                                "The program has exited...\nexited\n");
    ChildResult run = CliWithInput({"run", Lpr(), "--input", input}, "");
    EXPECT_EQ(run.out, "hello\nThe program has exited...\n");
    ChildResult missing = CliWithInput({"debug", Lpr(), "--input", dir / "none"}, "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "corvel-cli: cannot open input " + (dir / "none") + ": No such file or directory\n");
}

// Input from a pipe (--input FIFO) that has nothing to read yet: pause stops the waiting program
// at the line that reads, and stop ends it, without any input ever coming.
TEST_F(CliDebug, PauseWhileTheProgramWaitsForPipedInputStopsAtTheReadingLine)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "local asked = 7\nlocal l = io.read(\"*l\")\n_ALERT(tostring(l))\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "1"}).status, 0);
    const std::string fifo = dir / "input";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing, so the program's end of the pipe opens and its read waits.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ChildResult paused = CliWithInput({"debug", Lpr(), "--input", fifo}, "go\npause\nprint asked\nstop\n");
    close(writer);
    const std::string m = Main();
    EXPECT_EQ(paused.out, "stopped " + m + ":1\n#0 ,,main," + m + " | " + m + ":1\npaused\nstopped " + m +
                              ":2\n#0 ,,main," + m + " | " + m + ":2\nlocal asked | number | 7.000000\npaused\n"
                              "local asked : number : 7.000000 \nThe program has exited...\nexited\n");
}

// As a toggle in the editor during a run: the line snaps to one with code.
TEST_F(CliDebug, BreakDuringARunSnapsToALineWithCode)
{
    Project({{"main.lua", "local a = 1\n\n\na = 2\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "1"}).status, 0);
    const std::string m = Main();
    ChildResult result = CliWithInput({"debug", Lpr()}, "frame 0\nbreak main.lua 2\ngo\n", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nstopped " + m + ":4\n"), std::string::npos) << result.out;
    ChildResult info = RunChild({kCli, "info", Lpr()});
    EXPECT_NE(info.out.find("| breakpoints: 1 4\n"), std::string::npos) << info.out;
}


// A chunk that the program loads by a relative name, run from its directory, stops at that
// file's breakpoints: the name resolves against the current directory as the project's does.
TEST_F(CliDebug, ChunkLoadedByARelativeNameStopsAtItsBreakpoints)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "dofile(\"lib.lua\")\nlibfn()\n_ALERT(\"done\")\n"},
             {"lib.lua", "function libfn()\n  return 1\nend\n"}});
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), dir / "lib.lua", "2"}).status, 0);
    ChildResult result = CliWithInput({"debug", Lpr()}, "go\n", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("stopped lib.lua:2\n#0 libfn,global,Lua,lib.lua | lib.lua:2\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("paused\ndone\n"), std::string::npos) << result.out;
}

// os.exit ends the program with its status and no traceback, under run as under the Execute
// interpreter, and the program's pcall does not catch it.
TEST_F(CliDebug, RunEndsWithTheStatusGivenToOsExit)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "print(\"before\")\nlocal ok = pcall(os.exit, 3)\nprint(\"after\", ok)\n"}});
    ChildResult run = CliWithInput({"run", Lpr()}, "");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "before\nThe program has exited...\n");
    EXPECT_EQ(run.err, "");
    ChildResult execute = RunChild({CORVEL_BIN_DIR "/lua", dir / "Output/Demo.debug"});
    EXPECT_EQ(execute.status, 3) << execute.err;
    EXPECT_EQ(execute.out, "before\n");
}

// Lua calls no error handler when memory runs out: the message is written all the same, under
// run and under the Execute interpreter, as the stock interpreter writes it.
TEST_F(CliDebug, RunningOutOfMemorySaysSo)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    Project({{"main.lua", "local s = \"x\"\nwhile true do s = s .. s end\n"}});
    const std::string limit = "ulimit -v 1500000; exec \"$0\" \"$@\"";
    ChildResult run = RunChild({"sh", "-c", limit, kCli, "run", Lpr()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "not enough memory\nThe program has exited...\n");
    ChildResult execute = RunChild({"sh", "-c", limit, CORVEL_BIN_DIR "/lua", dir / "Output/Demo.debug"});
    EXPECT_EQ(execute.status, 1);
    EXPECT_EQ(execute.err, "not enough memory\n");
}

// Every byte the program writes is output, NUL bytes included, under run as under the Execute
// interpreter (whose print is the stock one, which ends at a NUL as the stock interpreter's does).
TEST_F(CliDebug, OutputKeepsNulBytes)
{
    using namespace std::string_literals;
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"},
             {"main.lua", "_ALERT(\"a\\0b\")\nprint(\"c\\0\", 1)\nio.write(\"\\0d\\0\", \"\\n\")\n"}});
    ChildResult run = CliWithInput({"run", Lpr()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "a\0b\nc\0\t1\n\0d\0\nThe program has exited...\n"s);
    ChildResult execute = RunChild({CORVEL_BIN_DIR "/lua", dir / "Output/Demo.debug"});
    EXPECT_EQ(execute.status, 0) << execute.err;
    EXPECT_EQ(execute.out, "a\0b\nc\t1\n\0d\0\n"s);
}

// error() with a value that is not a string says so with the traceback, under run and under
// the Execute interpreter, instead of ending with status 1 and no word.
TEST_F(CliDebug, AnErrorThatIsNotAStringIsNamed)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"}, {"main.lua", ""}});
    for (const char* value : {"{}", "nil", "true"}) {
        dir.Write("main.lua", "local function f() error(" + std::string(value) + ") end\nf()\n");
        const std::string m = Main();
        const std::string traceback = "(error object is not a string)\n"
                                      "stack traceback:\n"
                                      "   1-  [C]: in function `error'\n"
                                      "   2-  " + m + ":1: in function `f'\n"
                                      "   3-  " + m + ":2: in main chunk\n";
        ChildResult run = CliWithInput({"run", Lpr()}, "");
        EXPECT_EQ(run.status, 1) << value;
        EXPECT_EQ(run.out.rfind(traceback, 0), 0u) << value << ": " << run.out;
        ChildResult execute = RunChild({CORVEL_BIN_DIR "/lua", dir / "Output/Demo.debug"});
        EXPECT_EQ(execute.status, 1) << value;
        EXPECT_EQ(execute.err.rfind(traceback, 0), 0u) << value << ": " << execute.err;
    }
}

// A plug-in's chdir moves the whole process: a file named in a command during the run still
// resolves from where corvel-cli was started, and `restart` starts the next run there.
TEST_F(CliDebug, TheProgramsChdirMovesNeitherCommandsNorTheNextRun)
{
    TempDir elsewhere;
    Project({{"main.lua", "loadlib([[" CORVEL_BIN_DIR "/test-plugins/test_chdir.so]])\n"   // 1
                          "_ALERT(cwd())\n"                                                  // 2
                          "chdir([[" + elsewhere.Path() + "]])\n"                            // 3
                          "local a = 1\n"                                                    // 4
                          "a = 2\n"}});                                                      // 5
    const std::string m = Main();
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "4"}).status, 0);
    // `frame 0` waits for the stop, which comes after the chdir.
    ChildResult result =
        CliWithInput({"debug", Lpr()}, "frame 0\nbreak main.lua 5\ngo\nrestart\ngo\ngo\n", dir.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string main = "#0 ,,main," + m + " | " + m;
    const std::string stop4 = dir.Path() + "\nstopped " + m + ":4\n" + main + ":4\npaused\n";
    const std::string rest = "stopped " + m + ":5\n" + main + ":5\nlocal a | number | 1.000000\npaused\n"
                             "The program has exited...\nexited\n";
    EXPECT_EQ(result.out, stop4 + main + ":4\n" + rest + stop4 + rest);
}

// An error that would end the program stops it at the raising line, inside a coroutine too, with
// the error's stack and locals; the commands act there (print, frame), and go ends the run with
// the traceback that run writes. An error that pcall catches does not stop.
TEST_F(CliDebug, DebugStopsAtAnUncaughtErrorWithItsMessage)
{
    Project({{"init.lua", "loadlib(\"stdlib.dll\")\n"}, {"main.lua", ""}});
    const std::string m = Main();
    struct Case {
        const char* source;
        std::string stop;   // the stop block's first lines
    };
    const Case cases[] = {
        {"local function f(n)\n  local k = n * 3\n  error('bad ' .. k)\nend\nf(2)\n",
         "stopped " + m + ":3 error: " + m + ":3: bad 6\n#0 f,local,Lua," + m + " | " + m + ":3\n#1 ,,main," + m +
             " | " + m + ":5\nlocal n | number | 2.000000\nlocal k | number | 6.000000\npaused\n"},
        {"local g = coroutine.wrap(function(a)\n  local b = a .. '!'\n  return b + 1\nend)\ng('x')\n",
         "stopped " + m + ":3 error: " + m + ":3: attempt to perform arithmetic on local `b' (a string value)\n"},
    };
    for (const Case& c : cases) {
        dir.Write("main.lua", c.source);
        ChildResult run = CliWithInput({"run", Lpr()}, "");
        ChildResult debug = CliWithInput({"debug", Lpr()}, "print n\ngo\n");
        EXPECT_EQ(debug.status, 0);
        EXPECT_EQ(debug.out.rfind(c.stop, 0), 0u) << debug.out;
        const std::string end = run.out + "exited\n";
        ASSERT_GT(debug.out.size(), end.size());
        EXPECT_EQ(debug.out.substr(debug.out.size() - end.size()), end) << debug.out;
    }

    dir.Write("main.lua", "print(pcall(error, 'caught'))\n");
    ChildResult caught = CliWithInput({"debug", Lpr()}, "");
    EXPECT_EQ(caught.out, "false\tcaught\nThe program has exited...\nexited\n");

    // A plug-in's own lua_pcall inside a coroutine catches it too: the plug-in's call reaches
    // the debugger's lua_pcall, which the executable must export.
    dir.Write("main.lua", "loadlib([[" CORVEL_BIN_DIR "/test-plugins/test_protect.so]])\n"
                          "coroutine.wrap(function() print(protect(function() error('in', 0) end)) end)()\n");
    ChildResult plugin = CliWithInput({"debug", Lpr()}, "");
    EXPECT_EQ(plugin.out, "false\tin\nThe program has exited...\nexited\n");

    // --no-error-stop: the traceback at once, as run writes it.
    dir.Write("main.lua", "local t = nil\nt.x = 1\n");
    ChildResult run = CliWithInput({"run", Lpr()}, "");
    ChildResult unstopped = CliWithInput({"debug", Lpr(), "--no-error-stop"}, "");
    EXPECT_EQ(unstopped.out, run.out + "exited\n");
    EXPECT_EQ(CliWithInput({"run", Lpr(), "--no-error-stop"}, "").status, 1);
}

// break --if, --hits and --log: a condition stops only on its pass, a hit count on the Nth
// pass, a log point prints among the program's output and does not stop; info lists them;
// break without them makes the breakpoint plain again.
TEST_F(CliDebug, ConditionsHitCountsAndLogPointsFromTheCommandLine)
{
    Project({{"main.lua", "for i = 1, 6 do\n"         // 1
                          "  _ALERT('pass ' .. i)\n"  // 2
                          "  local sq = i * i\n"      // 3
                          "end\n"}});                 // 4
    const std::string m = Main();
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "2", "--if", "i == 2 or i == 5"}).status, 0);
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "3", "--hits", "%3", "--log", "i={i}, i*i={i * i}"}).status, 0);
    ChildResult info = RunChild({kCli, "info", Lpr()});
    EXPECT_NE(info.out.find("| breakpoints: 2 3\n"
                            "  breakpoint 2: if i == 2 or i == 5\n"
                            "  breakpoint 3: hits %3; log i={i}, i*i={i * i}\n"),
              std::string::npos)
        << info.out;
    ChildResult result = CliWithInput({"debug", Lpr()}, "go\ngo\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string stop = "#0 ,,main," + m + " | " + m + ":2\n";
    const std::string loop = "local (for limit) | number | 6.000000\nlocal (for step) | number | 1.000000\n";
    EXPECT_EQ(result.out, "pass 1\n"
                          "stopped " + m + ":2\n" + stop +
                          "local i | number | 2.000000\n" + loop +
                          "paused\n"
                          "pass 2\npass 3\ni=3, i*i=9\npass 4\n"
                          "stopped " + m + ":2\n" + stop +
                          "local i | number | 5.000000\n" + loop +
                          "paused\n"
                          "pass 5\npass 6\ni=6, i*i=36\n"
                          "The program has exited...\n"
                          "exited\n");

    ChildResult bad = RunChild({kCli, "break", Lpr(), m, "3", "--hits", "0"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--hits takes N"), std::string::npos) << bad.err;
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "2"}).status, 0);
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), m, "3", "--disable"}).status, 0);
    info = RunChild({kCli, "info", Lpr()});
    EXPECT_NE(info.out.find("| breakpoints: 2\n  breakpoint 3: disabled\n"), std::string::npos) << info.out;
}

// The Bar's hidden session: a table's fields listed and a nested one opened, a local, a field
// and an upvalue changed, and the program printing the changed values once it runs on.
TEST_F(CliDebug, FieldsSetAndUpvaluesAtAStop)
{
    Project({{"main.lua", "local up = 1\n"                                              // 1
                          "local t = {10, 20, name = \"box\", inner = {x = 1}}\n"       // 2
                          "t.me = t\n"                                                  // 3
                          "local function f(n)\n"                                       // 4
                          "  return n + up\n"                                           // 5
                          "end\n"                                                       // 6
                          "_ALERT(f(1) .. \" \" .. t.name .. \" \" .. t.inner.x)\n"}});   // 7
    ASSERT_EQ(RunChild({kCli, "break", Lpr(), Main(), "5"}).status, 0);
    ChildResult result = CliWithInput({"debug", Lpr()}, "upvalues\nset n n * 100 + up\nset up 2\nset n\nset q(1) 2\n"
                                                        "fields n\nframe 1\nfields t\nfields t.inner\n"
                                                        "set t.inner.x 'changed'\nset t[\"name\"] t.name .. '!'\n"
                                                        "set t.nosuch.x 1\ngo\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const size_t fromFirstStop = result.out.find("paused\n") + 7;
    const size_t toExit = result.out.find("The program has exited");
    ASSERT_NE(toExit, std::string::npos) << result.out;
    const std::string commands = result.out.substr(fromFirstStop, toExit - fromFirstStop);
    const std::string m = Main();
    EXPECT_EQ(commands, "upvalue up | number | 1.000000\n"
                        "n = number : 101.000000\n"
                        "up = number : 2.000000\n"
                        "#1 ,,main," + m + " | " + m + ":7\n"
                        "local up | number | 2.000000\n"
                        "local t | table | \n"
                        "local f | function | \n"
                        "field 1.000000 | number | 10.000000\n"
                        "field 2.000000 | number | 20.000000\n"
                        "field inner | table | \n"
                        "field me | table | reference to t\n"
                        "field name | string | box\n"
                        "field x | number | 1.000000\n"
                        "t.inner.x = string : changed\n"
                        "t[\"name\"] = string : box!\n"
                        "103 box! changed\n")
        << result.out;
    EXPECT_EQ(result.err, "corvel-cli: usage: set NAME EXPR\n"
                          "corvel-cli: cannot set q(1): " + std::string(DebugTexts::kBadTarget) + "\n"
                          "corvel-cli: n is number : 101.000000, which has no fields\n"
                          "corvel-cli: cannot set t.nosuch.x: it is not a field of a table\n");
}

// break in a session takes the same options; each runs to the next option or the line's end.
TEST_F(CliDebug, BreakInASessionTakesAConditionAHitCountAndALogMessage)
{
    Project({{"main.lua", kLoop}});
    const std::string m = Main();
    // After the pause (at line 1, or inside the loop): a log point on line 3, and line 2
    // stopping on its second pass from then on, so line 3 has logged in between.
    ChildResult result = CliWithInput({"debug", Lpr()}, "pause\n"
                                                        "break " + m + " 3 --hits x\n"
                                                        "break " + m + " 3 --log n is {n} --if n >= 0\n"
                                                        "break " + m + " 2 --hits 2\n"
                                                        "go\nprint n\nstop\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "corvel-cli: --hits takes N, >=N or %N, not 'x'\n");
    const size_t logged = result.out.find("\nn is ");
    const size_t stop = result.out.find("stopped " + m + ":2\n", logged);
    EXPECT_NE(logged, std::string::npos) << result.out;
    EXPECT_NE(stop, std::string::npos) << result.out;
    const ChildResult info = RunChild({kCli, "info", Lpr()});
    EXPECT_NE(info.out.find("| breakpoints: 2 3\n  breakpoint 2: hits 2\n  breakpoint 3: if n >= 0; log n is {n}\n"),
              std::string::npos)
        << info.out;
}

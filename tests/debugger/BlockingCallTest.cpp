// Break and Stop asked while the program is inside a C call that blocks (a child process, a
// read of its input): under every hook the run's main thread may have, and with the call in the
// main chunk or in a coroutine, the request takes effect as the call returns, before the
// program's next line. And the IDE's input pipe, whose end ends a blocked read.
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DebugSession.h"
#include "debugger/CProgramInputPipe.h"

namespace {

const char* const kExited = "The program has exited...\n";

// How the run's main thread is hooked while the program sits in its call, chosen by where the
// one breakpoint is (never reached).
struct HookCase {
    const char* name;
    int breakpoint;   // 0: none
};

const HookCase kHooks[] = {
    {"counting only (no breakpoint)", 0},
    {"calls only (a breakpoint in a function never called)", 3},
    {"every line (a breakpoint in the main chunk)", 9},
};

// `text` as one word of the shell.
std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The call on line 6; `after` on line 7 must not run before the request is seen.
std::string Program(const std::string& marker, bool inCoroutine)
{
    const std::string call = "os.execute([[touch " + ShellWord(marker) + " && sleep 1]])";
    return "loadlib('stdlib.dll')\n"                                                           // 1
           "local function never()\n"                                                           // 2
           "  local z = 1\n"                                                                    // 3
           "end\n"                                                                              // 4
           "print('before')\n" +                                                                // 5
           (inCoroutine ? "coroutine.resume(coroutine.create(function() " + call + " end))\n"
                        : call + "\n") +                                                        // 6
           "print('after')\n"                                                                   // 7
           "if os == nil then\n"                                                                // 8
           "  never()\n"                                                                        // 9
           "end\n";                                                                             // 10
}

// Serves the run until the shell the program started has made `path`: the program is then
// inside os.execute for about a second.
bool WaitInsideTheCall(DebugSession& s, const std::string& path)
{
    while (!std::filesystem::exists(path) && s.debugger.IsRunActive()) {
        while (s.carrier.PumpMessage()) {
        }
        s.carrier.WaitMessage(1);
    }
    return std::filesystem::exists(path);
}

} // namespace

TEST(BlockingCall, BreakStopsAtTheLineAfterTheCallAndStopEndsTheRunThere)
{
    for (const HookCase& hook : kHooks) {
        for (bool inCoroutine : {false, true}) {
            for (bool stop : {false, true}) {
                SCOPED_TRACE(std::string(hook.name) + (inCoroutine ? ", in a coroutine" : ", in the main chunk") +
                             (stop ? ", Stop" : ", Break"));
                DebugSession s;
                const std::string marker = s.build.dir + "/inside";
                s.Add("main.lua", Program(marker, inCoroutine));
                if (hook.breakpoint != 0)
                    s.Break("main.lua", hook.breakpoint);
                ASSERT_TRUE(s.Go());
                ASSERT_TRUE(WaitInsideTheCall(s, marker));
                if (stop) {
                    s.debugger.RequestStop();
                    // Asked, not waited for: the program is still in its call.
                    EXPECT_TRUE(s.debugger.IsStopRequested());
                    s.WaitEnd();
                    EXPECT_EQ(s.frame.output, std::string("before\n") + kExited);
                    continue;
                }
                s.debugger.BreakExecution();
                ASSERT_TRUE(s.WaitStop());
                EXPECT_EQ(s.Stop(), "main.lua:7");
                EXPECT_EQ(s.frame.output, "before\n");
                s.debugger.Resume();
                s.WaitEnd();
                EXPECT_EQ(s.frame.output, std::string("before\nafter\n") + kExited);
            }
        }
    }
}

// A program blocked reading its input ends when the stop ends the input; the next run reads a
// fresh input again, not the end of the last one.
TEST(BlockingCall, StopEndsAReadOfTheProgramsInput)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", "loadlib('stdlib.dll')\nprint('reading')\nlocal line = io.read('*l')\nprint('read', line)\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(s.Go());
        while (s.frame.output.find("reading") == std::string::npos && s.debugger.IsRunActive())
            s.carrier.WaitMessage(1), s.carrier.PumpMessage();
        s.debugger.RequestStop();
        s.WaitEnd();
        EXPECT_EQ(s.frame.output, std::string("reading\n") + kExited);
    }
}

TEST(ProgramInput, EachRunHasAFreshPipeOnDescriptorZeroUntilItsEnd)
{
    struct stat before{};
    const bool wasOpen = fstat(0, &before) == 0;
    auto state = [] {
        pollfd fd{0, POLLIN, 0};
        return poll(&fd, 1, 0) == 0 ? "waiting" : (fd.revents & (POLLHUP | POLLIN)) != 0 ? "ended" : "other";
    };
    {
        CProgramInputPipe input;
        input.Renew();
        struct stat now{};
        ASSERT_EQ(fstat(0, &now), 0);
        EXPECT_TRUE(S_ISFIFO(now.st_mode));
        EXPECT_STREQ(state(), "waiting");
        input.End();
        EXPECT_STREQ(state(), "ended");
        EXPECT_EQ(std::getc(stdin), EOF);
        // The C library remembers that end; the next run must not see it.
        input.Renew();
        EXPECT_FALSE(std::feof(stdin));
        EXPECT_STREQ(state(), "waiting");
    }
    struct stat after{};
    ASSERT_EQ(fstat(0, &after) == 0, wasOpen);
    if (wasOpen) {
        EXPECT_EQ(after.st_dev, before.st_dev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

namespace {

// Serves the run until its output holds `text` or the run ends.
bool WaitForOutput(DebugSession& s, const std::string& text)
{
    while (s.frame.output.find(text) == std::string::npos && s.debugger.IsRunActive()) {
        while (s.carrier.PumpMessage()) {
        }
        s.carrier.WaitMessage(1);
    }
    while (s.carrier.PumpMessage()) {
    }
    return s.frame.output.find(text) != std::string::npos;
}

} // namespace

// What the IDE's input field sends reaches io.read line by line; the end sent after the last
// line ends the input once the program has read that line.
TEST(ProgramInput, LinesSentReachTheProgramAndTheEndComesAfterThem)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", "loadlib('stdlib.dll')\nprint('got', io.read('*l'))\nprint('rest', io.read('*a'))\n"
                      "print('then', io.read('*l'))\n");
    EXPECT_FALSE(input.Send("before the run\n"));
    ASSERT_TRUE(s.Go());
    EXPECT_TRUE(input.Send("one\n"));
    ASSERT_TRUE(WaitForOutput(s, "got\tone\n"));
    EXPECT_TRUE(input.Send("two\nthree"));
    input.EndAfterSent();
    EXPECT_FALSE(input.Send("after the end\n"));
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("got\tone\nrest\ttwo\nthree\nthen\tnil\n") + kExited);
}

// More than a pipe holds, sent while the program is not reading, never blocks the sender: the
// rest waits and goes as the program reads.
TEST(ProgramInput, InputBeyondThePipeWaitsWithoutBlockingTheSender)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", "loadlib('stdlib.dll')\nlocal all = io.read('*a')\nprint(string.len(all))\n");
    s.Break("main.lua", 2);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    const std::string big(1 << 20, 'x');
    EXPECT_TRUE(input.Send(big));
    EXPECT_TRUE(input.HasPending());
    input.EndAfterSent();
    s.debugger.Resume();
    while (input.HasPending()) {
        input.Flush();
        while (s.carrier.PumpMessage()) {
        }
        s.carrier.WaitMessage(1);
    }
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("1048576\n") + kExited);
}

// Input whose reading end was closed (by a plug-in, say) cannot be written to: the send says
// so, and the broken pipe does not end the IDE; the next run has a fresh pipe.
TEST(ProgramInput, SendingWhenTheReadingEndIsClosedFailsQuietly)
{
    CProgramInputPipe input;
    input.Renew();
    ASSERT_EQ(close(0), 0);
    EXPECT_FALSE(input.Send("anyone there?\n"));
    EXPECT_FALSE(input.IsOpen());
    input.Renew();
    EXPECT_TRUE(input.Send("again\n"));
    char line[8] = {};
    EXPECT_EQ(read(0, line, sizeof line), 6);
    EXPECT_STREQ(line, "again\n");
}

namespace {

// A program that waits for input, each way the io library reads its standard input. The read
// is called from the `pause` line; `input` answered and its end sent, the program writes `after`.
struct ReadCase {
    const char* name;
    const char* source;   // after the stdlib line, which is line 1; prints "reading" first
    const char* pause;    // "main.lua:LINE"
    int rows;             // call-stack rows at the pause (a coroutine's stack is its own)
    const char* input;
    const char* after;
};

const ReadCase kReads[] = {
    {"io.read in the main chunk", "print('reading')\nlocal line = io.read('*l')\nprint('read', line)\n", "main.lua:3", 1,
     "typed\n", "read\ttyped\n"},
    {"io.lines in a loop", "print('reading')\nfor line in io.lines() do\n  print('read', line)\nend\n", "main.lua:3", 1,
     "one\ntwo\n", "read\tone\nread\ttwo\n"},
    {"io.stdin:read of a number in a function",
     "local function ask()\n  local n = io.stdin:read('*n')\n  return n\nend\nprint('reading')\nprint('read', ask())\n",
     "main.lua:3", 2, "  42\n", "read\t42\n"},
    {"io.read of everything in a coroutine",
     "print('reading')\nlocal co = coroutine.wrap(function()\n  local all = io.read('*a')\n  print('read', all)\nend)\nco()\n",
     "main.lua:4", 1, "a\nb", "read\ta\nb\n"},
};

// How the run's main thread is hooked while it waits: no breakpoint (counting only), or one in
// a file the program never runs (calls only).
const char* const kWaitHooks[] = {"counting only", "calls only"};

// Serves the run until it has written `text`.
bool WaitForOutputOf(DebugSession& s, const std::string& text)
{
    while (s.frame.output.find(text) == std::string::npos && s.debugger.IsRunActive()) {
        while (s.carrier.PumpMessage()) {
        }
        s.carrier.WaitMessage(1);
    }
    return s.frame.output.find(text) != std::string::npos;
}

// Starts `c` and waits until it is inside its read: it has written "reading" and its worker is
// in the wait, with nothing typed (a read that had returned would have written more).
bool StartReading(DebugSession& s, CProgramInputPipe& input, const ReadCase& c, const char* hook)
{
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", std::string("loadlib('stdlib.dll')\n") + c.source);
    s.Add("other.lua", "local never = 1\n");
    if (std::string(hook) == "calls only")
        s.Break("other.lua", 1);
    return s.Go() && WaitForOutputOf(s, "reading\n");
}

} // namespace

// Break while the program waits for input pauses it at once at the line that called the read,
// with its stack, locals and watches live; Go then goes back to the wait, and what is typed
// afterwards (or was typed during the pause) is read as if no pause had come; Stop during the
// pause ends the run.
TEST(ProgramInput, BreakDuringAReadPausesAtTheReadingLineAndGoWaitsAgain)
{
    for (const ReadCase& c : kReads) {
        for (const char* hook : kWaitHooks) {
            for (const char* then : {"Go, then input", "input, then Go", "Stop"}) {
                SCOPED_TRACE(std::string(c.name) + ", " + hook + ", " + then);
                CProgramInputPipe input;
                DebugSession s;
                ASSERT_TRUE(StartReading(s, input, c, hook));
                s.session.Break();
                ASSERT_TRUE(s.WaitStop());
                EXPECT_EQ(s.Stop(), c.pause);
                EXPECT_EQ(s.session.GetMode(), UIMODE_BREAK);
                EXPECT_FALSE(s.session.StoppedAtError());
                ASSERT_EQ(s.frame.rows.size(), static_cast<size_t>(c.rows));
                EXPECT_EQ(s.frame.rows[0].file + ":" + std::to_string(s.frame.rows[0].line),
                          s.build.dir + "/" + c.pause);
                EXPECT_EQ(s.frame.output, "reading\n");
                if (std::string(then) == "Stop") {
                    s.session.RequestStop();
                    s.WaitEnd();
                    EXPECT_EQ(s.frame.output, std::string("reading\n") + kExited);
                    continue;
                }
                const bool typedFirst = std::string(then) == "input, then Go";
                if (typedFirst) {
                    EXPECT_TRUE(input.Send(c.input));
                }
                s.session.Resume();
                if (!typedFirst) {
                    EXPECT_TRUE(input.Send(c.input));
                }
                input.EndAfterSent();
                s.WaitEnd();
                EXPECT_EQ(s.frame.output, std::string("reading\n") + c.after + kExited);
            }
        }
    }
}

// The paused read's frame is inspectable like any stop's; a watch that reads the input itself
// gets nothing (it never waits, nor disturbs the waiting read); part of a line typed before the
// Break stays with the read, and a step over the reading line stops at the next one.
TEST(ProgramInput, APausedReadShowsItsFrameKeepsPartOfALineAndStepsOn)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", "loadlib('stdlib.dll')\nlocal asked = 'name'\nprint('reading')\nlocal line = io.read('*l')\n"
                      "print('read', line)\n");
    s.session.AddWatch("asked .. '?'");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(WaitForOutputOf(s, "reading\n"));
    EXPECT_TRUE(input.Send("par"));
    // Nothing shows when the read has taken the part, so the Break may come before or after.
    s.session.Break();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:4");
    EXPECT_EQ(s.frame.locals, (std::vector<std::string>{"asked|string|name"}));
    EXPECT_EQ(s.frame.watchResults, (std::vector<std::string>{"string : name?"}));
    EXPECT_EQ(s.session.Evaluate("io.read('*l')"), "nil : ");
    EXPECT_EQ(s.session.Evaluate("asked"), "string : name");
    s.session.StepOver();
    EXPECT_TRUE(input.Send("tial\n"));
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:5");
    EXPECT_EQ(s.frame.locals, (std::vector<std::string>{"asked|string|name", "line|string|partial"}));
    s.session.Resume();
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("reading\nread\tpartial\n") + kExited);
}

// Ctrl+D during a wait ends it with the end of the input, also after a pause there; a Break
// that came and went leaves no wake behind that would make the next read spin or pause.
TEST(ProgramInput, TheEndOfInputEndsAWaitAfterAPauseAndNoBreakLingers)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    s.Add("main.lua", "loadlib('stdlib.dll')\nprint('reading')\nlocal a = io.read('*l')\nprint('first', a)\n"
                      "local b = io.read('*l')\nprint('second', b, io.read('*l'))\n");
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(WaitForOutputOf(s, "reading\n"));
    s.session.Break();
    ASSERT_TRUE(s.WaitStop());
    EXPECT_EQ(s.Stop(), "main.lua:3");
    s.session.Resume();
    EXPECT_TRUE(input.Send("x\n"));
    ASSERT_TRUE(WaitForOutputOf(s, "first\tx\n"));
    // The second read waits, unpaused: nothing is logged as a stop meanwhile.
    const size_t logged = s.frame.log.size();
    s.carrier.WaitMessage(50);
    while (s.carrier.PumpMessage()) {
    }
    EXPECT_TRUE(s.Messages({WM_DEBUG_PAUSED}, logged).empty());
    input.EndAfterSent();
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("reading\nfirst\tx\nsecond\tnil\tnil\n") + kExited);
}

// The program cannot close its standard input, as with the stock library: closing it fails and
// reading goes on. Other files still close.
TEST(ProgramInput, ClosingTheStandardInputFailsAndReadingGoesOn)
{
    CProgramInputPipe input;
    DebugSession s;
    s.debugger.SetProgramInput(&input);
    const std::string other = s.build.dir + "/other.txt";
    s.Add("main.lua", "loadlib('stdlib.dll')\nlocal f = io.open([[" + other + "]], 'w')\n"
                      "print(io.stdin:close(), io.close(io.stdin) == nil, io.type(io.stdin), io.read('*l'))\n"
                      "print(f:close(), io.type(f))\n");
    ASSERT_TRUE(s.Go());
    EXPECT_TRUE(input.Send("typed\n"));
    s.WaitEnd();
    EXPECT_EQ(s.frame.output, std::string("nil\ttrue\tfile\ttyped\ntrue\tclosed file\n") + kExited);
}

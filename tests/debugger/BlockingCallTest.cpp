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

// Break asked while the program waits for input stops it at the line after the read once a line
// arrives; Stop asked then ends the run without any.
TEST(ProgramInput, BreakDuringAReadStopsAfterItAndStopEndsIt)
{
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop" : "input");
        CProgramInputPipe input;
        DebugSession s;
        s.debugger.SetProgramInput(&input);
        s.Add("main.lua", "loadlib('stdlib.dll')\nprint('reading')\nlocal line = io.read('*l')\nprint('read', line)\n");
        ASSERT_TRUE(s.Go());
        ASSERT_TRUE(WaitForOutput(s, "reading\n"));
        s.session.Break();
        if (stop) {
            s.session.RequestStop();
            s.WaitEnd();
            EXPECT_EQ(s.frame.output, std::string("reading\n") + kExited);
            continue;
        }
        EXPECT_TRUE(input.Send("typed\n"));
        ASSERT_TRUE(s.WaitStop());
        EXPECT_EQ(s.Stop(), "main.lua:4");
        EXPECT_EQ(s.frame.locals, (std::vector<std::string>{"line|string|typed"}));
        s.session.Resume();
        s.WaitEnd();
        EXPECT_EQ(s.frame.output, std::string("reading\nread\ttyped\n") + kExited);
    }
}

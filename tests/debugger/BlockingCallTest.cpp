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

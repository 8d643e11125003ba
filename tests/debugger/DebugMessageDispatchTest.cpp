// DispatchDebugMessage: each message reaches its one call with its payload decoded, the
// results the senders use come back, and reserved or unknown numbers reach nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger/DebugMessages.h"
#include "debugger/IDebugNotifications.h"

namespace {

// Records each call as "NAME payload" and answers with fixed, distinguishable results.
class CRecordingReceiver : public IDebugNotifications {
public:
    // One entry per call, in call order. The text is copied into it, so no pointer from a message
    // has to stay valid after the call returns.
    std::vector<std::string> calls;
    bool breakpointAnswer = true;
    // With the defaults, a breakpoint query answers 1 and this one 7. Both differ from the 0 of
    // the calls that return nothing, so a lost or swapped result shows.
    int level = 7;

    void OnDebugOutput(const char* text, size_t length) override
    {
        // Built from pointer and length, so a NUL byte inside the text is kept and nothing past
        // the length is read.
        calls.push_back("output " + std::string(text, length));
    }
    bool OnQueryBreakpoint(const char* file, int line) override
    {
        calls.push_back("query " + Where(file, line));
        return breakpointAnswer;
    }
    void OnShowPosition(const char* file, int line) override { calls.push_back("show " + Where(file, line)); }
    void OnDebugRunning() override { calls.push_back("running"); }
    void OnDebugPaused() override { calls.push_back("paused"); }
    void OnDebugExited() override { calls.push_back("exited"); }
    void OnClearCallStack() override { calls.push_back("clear stack"); }
    void OnAddCallStack(const CallStackEntry& entry) override
    {
        calls.push_back("add stack " + std::string(entry.text) + " " + Where(entry.file, entry.line));
    }
    void OnSelectCallStack(int row) override { calls.push_back("select " + std::to_string(row)); }
    int OnGetLevel() override
    {
        calls.push_back("level");
        return level;
    }
    void OnClearLocals() override { calls.push_back("clear locals"); }
    void OnAddLocal(const LocalVariableEntry& entry) override
    {
        // The bars keep the three fields apart, so a swapped or merged field changes the entry.
        calls.push_back("add local " + std::string(entry.name) + "|" + entry.type + "|" + entry.value);
    }
    void OnRefreshWatches() override { calls.push_back("watches"); }

private:
    static std::string Where(const char* file, int line) { return std::string(file) + ":" + std::to_string(line); }
};

// Packs a payload address into the integer wParam. Only the address travels, so the object or text
// must outlive the dispatch.
uintptr_t Pointer(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

}   // namespace

TEST(DebugMessageDispatch, EachMessageReachesItsCallWithItsPayload)
{
    const char* path = "/p/main.lua";
    // The case table holds just the addresses of this row and of the local below, so both are
    // declared ahead of it and live until the loop ends.
    const CallStackEntry row{"main.lua line 3", path, 3};
    const LocalVariableEntry local{"n", "number", "42"};
    struct Case {
        unsigned int msg;
        uintptr_t wParam;
        intptr_t lParam;
        std::string call;
        intptr_t result;
    };
    // An output case with lParam 0 expects the whole text up to its NUL, while "hello\n" with 2
    // expects just "he".
    const Case cases[] = {
        {WM_DEBUG_OUTPUT, Pointer("hello\n"), 0, "output hello\n", 0},
        // A positive lParam is the text's length: NUL bytes and all, and no byte beyond.
        {WM_DEBUG_OUTPUT, Pointer("a\0b\n"), 4, std::string("output a\0b\n", 11), 0},
        {WM_DEBUG_OUTPUT, Pointer("hello\n"), 2, "output he", 0},
        {WM_DEBUG_QUERY_BREAKPOINT, Pointer(path), 12, "query /p/main.lua:12", 1},
        {WM_DEBUG_SHOW_POSITION, Pointer(path), 5, "show /p/main.lua:5", 0},
        {WM_DEBUG_RUNNING, 0, 0, "running", 0},
        {WM_DEBUG_PAUSED, 0, 0, "paused", 0},
        {WM_DEBUG_EXITED, 0, 0, "exited", 0},
        {WM_DEBUG_CLEAR_CALLSTACK, 0, 0, "clear stack", 0},
        {WM_DEBUG_ADD_CALLSTACK, Pointer(&row), 0, "add stack main.lua line 3 /p/main.lua:3", 0},
        {WM_DEBUG_SELECT_CALLSTACK, 2, 0, "select 2", 0},
        {WM_DEBUG_GET_LEVEL, 0, 0, "level", 7},
        {WM_DEBUG_CLEAR_LOCALS, 0, 0, "clear locals", 0},
        {WM_DEBUG_ADD_LOCAL, Pointer(&local), 0, "add local n|number|42", 0},
        {WM_DEBUG_REFRESH_WATCHES, 0, 0, "watches", 0},
    };
    for (const Case& c : cases) {
        // A new receiver for each case, so the comparison with a one-entry list also fails on a
        // second, unwanted call.
        CRecordingReceiver receiver;
        EXPECT_EQ(DispatchDebugMessage(receiver, c.msg, c.wParam, c.lParam), c.result) << c.msg;
        EXPECT_EQ(receiver.calls, std::vector<std::string>{c.call}) << c.msg;
    }
}

TEST(DebugMessageDispatch, ResultsTheSendersUseComeBackUnchanged)
{
    CRecordingReceiver receiver;
    receiver.breakpointAnswer = false;
    // A negative level must keep its sign when widened from int to intptr_t: -1 comes back as -1,
    // not as 4294967295.
    receiver.level = -1;
    EXPECT_EQ(DispatchDebugMessage(receiver, WM_DEBUG_QUERY_BREAKPOINT, Pointer("/a.lua"), 1), 0);
    EXPECT_EQ(DispatchDebugMessage(receiver, WM_DEBUG_GET_LEVEL, 0, 0), -1);
}

// A row number no int can hold selects nothing rather than wrapping round to a real row.
TEST(DebugMessageDispatch, ARowBeyondIntIsNoRow)
{
    CRecordingReceiver receiver;
    // The low 32 bits of this value are all zero, so a plain narrowing to int would select row 0,
    // the first row. The shift needs a 64-bit uintptr_t.
    DispatchDebugMessage(receiver, WM_DEBUG_SELECT_CALLSTACK, uintptr_t(1) << 32, 0);
    DispatchDebugMessage(receiver, WM_DEBUG_SELECT_CALLSTACK, UINTPTR_MAX, 0);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"select -1", "select -1"}));
}

TEST(DebugMessageDispatch, ReservedAndForeignNumbersReachNothing)
{
    // The casts give the braced list one element type, which the range-for needs to deduce it.
    for (unsigned int msg : {unsigned(WM_DEBUG_RESERVED_1037), unsigned(WM_DEBUG_RESERVED_1038), 1024u, 1040u, 15u}) {
        CRecordingReceiver receiver;
        EXPECT_EQ(DispatchDebugMessage(receiver, msg, 1, 1), 0) << msg;
        // A result of 0 alone proves little, since calls without a result give 0 too; the empty
        // list shows that nothing was called.
        EXPECT_TRUE(receiver.calls.empty()) << msg;
    }
}

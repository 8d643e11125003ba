// The standard plug-in in a state with the built-ins: the libraries it opens, the built-ins it
// leaves alone, and standard output sent through the window one message per write, in order,
// on the owner thread and from a worker thread, matching what the stock interpreter prints.
#include "debugger/CLuaBuiltins.h"
#include "debugger/DebugMessages.h"
#include "platform/CMessageCarrier.h"
#include "platform/CWorkerThread.h"
#include "support/RunChild.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs Lua chunks in a state with the built-ins and the plug-in, and compares the messages that
// reach a window procedure with the expected writes. WindowHost turns a write into a message to
// the carrier's window, and MessageLog keeps the text it receives. The fixture sets the host
// before it registers the built-ins, and closes the state before it takes the host away. In the
// last test the chunk runs on a worker thread, so the test thread has to keep pumping the carrier
// until the worker has ended.
const std::string kExamples = "/usr/share/doc/lua50/examples/";

class MessageLog : public IMessageReceiver {
public:
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override
    {
        // wParam carries the text's address and lParam its length. The bytes are copied into the
        // list here, so nothing in the log depends on the sender's buffer afterwards.
        const char* text = reinterpret_cast<const char*>(wParam);
        if (msg == WM_DEBUG_OUTPUT)
            messages.emplace_back(text, DebugOutputLength(text, lParam));
        return 0;
    }
    // Joins the messages, for comparisons where the borders between single writes do not matter.
    std::string Text() const
    {
        std::string text;
        for (const std::string& message : messages)
            text += message;
        return text;
    }
    std::vector<std::string> messages;
};

// Writes the built-ins' output through the window, as a debug run does.
class WindowHost : public ILuaBuiltinHost {
public:
    explicit WindowHost(HWND window) : m_window(window) {}
    ~WindowHost() override
    {
        // Modules are freed in the reverse of the order they were recorded. The host is a member
        // of the fixture, so this runs after TearDown has closed the state, while no Lua value can
        // still call into a module's code.
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
            DynamicLibrary::Free(*it);
    }
    void WriteOutput(const char* text, size_t length) override
    {
        SendMessage(m_window, WM_DEBUG_OUTPUT, (uintptr_t) text, (intptr_t) length);
    }
    // Errors take the same path as output, so both land in one list in the order they were
    // written.
    void WriteError(const char* text, size_t length) override { WriteOutput(text, length); }
    HWND GetWindow() override { return m_window; }
    bool CanRecordModule() override { return true; }
    void RecordModule(DynamicLibrary::Module module) override { m_modules.push_back(module); }

private:
    HWND m_window;
    std::vector<DynamicLibrary::Module> m_modules;
};

class StdlibPluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        CLuaBuiltins::SetHost(&m_host);
        L = lua_open();
        CLuaBuiltins::Register(L);
    }
    void TearDown() override
    {
        // lua_close still runs the finalizers of what is left in the state, so the host stays set
        // until it returns.
        lua_close(L);
        CLuaBuiltins::SetHost(nullptr);
    }

    // The error message, empty on success.
    std::string Run(const std::string& code, const char* name = "=t")
    {
        // The leading '=' makes Lua use the rest of the name as it stands, which is why the
        // expected errors begin with "t:1:". A chunk that fails to compile leaves its message on
        // the stack just as a failed lua_pcall does, so both are read from the same place.
        int status = luaL_loadbuffer(L, code.data(), code.size(), name);
        if (status == 0)
            status = lua_pcall(L, 0, 0, 0);
        // An error value that is neither a string nor a number becomes "(no message)", so such a
        // failure is not taken for success.
        std::string error = status == 0 ? "" : lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_settop(L, 0);
        return error;
    }

    std::string Path(const char* name) const { return m_dir / name; }

    MessageLog log;
    // The order of these members matters: the carrier refers to log, and m_host takes its window
    // from the carrier, so each is built after what it uses and destroyed before it.
    CMessageCarrier carrier{log};
    lua_State* L = nullptr;

private:
    WindowHost m_host{carrier.GetHandle()};
    TempDir m_dir;
};

} // namespace

TEST_F(StdlibPluginTest, OpensTheLibrariesAndKeepsTheBuiltins)
{
    ASSERT_EQ(Run("loadlib('stdlib.dll')"), "");
    const struct {
        const char* name;
        lua_CFunction function;
    } builtins[] = {{"_ALERT", CLuaBuiltins::Alert},
                    {"_ERRORMESSAGE", CLuaBuiltins::ErrorMessage},
                    {"loadlib", CLuaBuiltins::LoadLib}};
    for (const auto& builtin : builtins) {
        lua_pushstring(L, builtin.name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        // lua_tocfunction gives null for anything but a C function, so a name that was removed or
        // replaced by a Lua function fails here too.
        EXPECT_EQ(lua_tocfunction(L, -1), builtin.function) << builtin.name;
        lua_pop(L, 1);
    }
    // A failed assert in the chunk comes back as Run's error text, so the empty string means that
    // all these checks held.
    EXPECT_EQ(Run("assert(string.format('%03d', 7) == '007')\n"
                  "local t = {3, 1, 2} table.sort(t) assert(table.concat(t, ',') == '1,2,3')\n"
                  "assert(math.floor(math.pi) == 3 and type(os.time()) == 'number')\n"
                  "assert(type(io.read) == 'function' and type(coroutine.create) == 'function')\n"
                  "assert(tostring(12) == '12' and pcall(error, 'x') == false)\n"
                  "assert(type(debug.traceback) == 'function' and type(debug.sethook) == 'function')\n"
                  "assert(type(arg) == 'table' and arg.n == 0 and arg[1] == nil)\n"),
              "");
}

TEST_F(StdlibPluginTest, StandardOutputIsOneMessagePerWriteInOrder)
{
    // Loading twice must not double the output.
    ASSERT_EQ(Run("loadlib('stdlib.dll') loadlib('stdlib.dll')"), "");
    ASSERT_EQ(Run("print('a', 1, nil, true, 2.5)\n"
                  "io.write('x', 2.5, 'y', 10)\n"
                  "_ALERT('alert')\n"
                  "io.stdout:write('s', 3)\n"
                  "io.output():write('o')\n"
                  "print()\n"
                  "io.write()\n"
                  "local mt = setmetatable({}, {__tostring = function() return 'custom' end})\n"
                  "print(mt)\n"
                  "assert(io.write('w') == true and io.stdout:write('v') == true)\n"),
              "");
    // One write gives one message however many arguments it has: io.write('x', 2.5, 'y', 10)
    // arrives as "x2.5y10". _ALERT gives two, its text and then a newline, and io.write() without
    // arguments gives none.
    EXPECT_EQ(log.messages, (std::vector<std::string>{"a\t1\tnil\ttrue\t2.5\n", "x2.5y10", "alert", "\n", "s3", "o",
                                                      "\n", "custom\n", "w", "v"}));
}

// A NUL byte is a byte like any other: the message carries the write's length.
TEST_F(StdlibPluginTest, StandardOutputKeepsNulBytes)
{
    ASSERT_EQ(Run("loadlib('stdlib.dll')"), "");
    ASSERT_EQ(Run("print('a\\0b', 'c\\0')\n"
                  "io.write('\\0', 1, 'x\\0y')\n"
                  "io.stdout:write('s\\0t')\n"
                  "_ALERT('al\\0ert')\n"),
              "");
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL. "\0" and "1x" are separate literals because "\01"
    // would be read as a single octal escape.
    EXPECT_EQ(log.messages, (std::vector<std::string>{"a\0b\tc\0\n"s, "\0"s "1x\0y"s, "s\0t"s, "al\0ert"s, "\n"}));
}

TEST_F(StdlibPluginTest, WritesToOtherFilesAreUnchanged)
{
    ASSERT_EQ(Run("loadlib('stdlib.dll')"), "");
    std::string code = "local f = assert(io.open('" + Path("a.txt") + "', 'w'))\n"
                       "f:write('to a ', 1)\n"
                       "f:close()\n"
                       "io.output('" + Path("b.txt") + "')\n"
                       "io.write('to b ', 2)\n"
                       "io.output():close()\n"
                       "io.output(io.stdout)\n"
                       "io.write('back')\n"
                       "io.stderr:write('')\n";
    ASSERT_EQ(Run(code), "");
    EXPECT_EQ(ReadText(Path("a.txt")), "to a 1");
    EXPECT_EQ(ReadText(Path("b.txt")), "to b 2");
    // Only the write made after io.output(io.stdout) arrives as a message; those to a.txt and
    // b.txt went to the files alone.
    EXPECT_EQ(log.messages, (std::vector<std::string>{"back"}));
}

TEST_F(StdlibPluginTest, ErrorsKeepTheLibrarysTexts)
{
    ASSERT_EQ(Run("loadlib('stdlib.dll')"), "");
    // The cases share one state and run in this order. The replaced tostring stays in place for
    // the os.exit cases after it, which do not call it. In io.stdout.write(1) the dot passes 1
    // where the file is expected.
    struct Case {
        std::string code;
        std::string error;
    } cases[] = {
        {"io.write({})", "t:1: bad argument #1 to `write' (string expected, got table)"},
        {"io.stdout:write('ok', {})", "t:1: bad argument #2 to `write' (string expected, got table)"},
        {"io.stdout.write(1)", "t:1: bad argument #1 to `write' (bad file)"},
        {"local f = io.open('" + Path("c.txt") + "', 'w') f:close() f:write('x')",
         "t:1: attempt to use a closed file"},
        {"tostring = function() return nil end print(1)", "t:1: `tostring' must return a string to `print'"},
        // Inside the IDE os.exit never ends the process; a host that offers no exit of its own
        // gets an error.
        {"os.exit(3)", "t:1: os.exit(3) called: the program ends here"},
        {"os.exit()", "t:1: os.exit(0) called: the program ends here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.code), c.error) << c.code;
    // In the second case 'ok' stands before the bad argument, so the empty log also shows that
    // nothing is sent until the arguments have been checked.
    EXPECT_TRUE(log.messages.empty());
}

// The program runs on a worker thread while this thread serves its sends, as in a debug run.
TEST_F(StdlibPluginTest, ExamplesPrintWhatTheStockInterpreterPrints)
{
    for (const char* example : {"hello.lua", "bisect.lua", "cf.lua", "factorial.lua", "fibfor.lua", "sieve.lua",
                                "sort.lua"}) {
        // The log is emptied for each example, but the Lua state is not renewed: globals set by
        // one example are still there for the next.
        log.messages.clear();
        ChildResult stock = RunChild({"lua50", kExamples + example});
        ASSERT_EQ(stock.status, 0) << example << ": " << stock.err;
        // The -1 stays until the worker stores Lua's result, so a run that never got that far
        // cannot pass for the 0 of success.
        std::atomic<int> status{-1};
        lua_State* state = L;
        std::string code = "loadlib('stdlib.dll') dofile('" + kExamples + example + "')";
        CWorkerThread worker([&] {
            int rc = luaL_loadbuffer(state, code.data(), code.size(), "=example");
            status = rc != 0 ? rc : lua_pcall(state, 0, 0, 0);
        });
        // A send from the worker is served by this thread, so a plain Join here could leave each
        // waiting for the other. The wait is bounded, so that the loop comes back to look at
        // HasEnded even when no message arrives.
        while (!worker.HasEnded()) {
            if (carrier.WaitMessage(1))
                carrier.PumpMessage();
        }
        // From here on this thread uses the Lua state again, which it may do only once the worker
        // has finished with it.
        worker.Join();
        EXPECT_EQ(status.load(), 0) << example << ": " << lua_tostring(L, -1);
        lua_settop(L, 0);
        // The child's output is one run of bytes without borders between writes, so the joined
        // text is compared.
        EXPECT_EQ(log.Text(), stock.out) << example;
    }
}

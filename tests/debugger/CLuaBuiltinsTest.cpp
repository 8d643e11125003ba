// The three built-ins on a real Lua 5.0 state: _ALERT's argument rule, the traceback format and
// its elision, and loadlib's loading, recording, refusals and freeing of plug-in modules.
#include "debugger/CLuaBuiltins.h"
#include "platform/CMessageCarrier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The path ends in a slash, so tests append a bare file name such as "test_counter.so".
const std::string kPluginDir = std::string(CORVEL_BIN_DIR) + "/test-plugins/";

// Keeps each write as its own vector entry, so a test can check how the text was split into writes
// as well as what it says. Modules are only collected here; freeing them is left to TearDown or to
// the test itself.
class FakeHost : public ILuaBuiltinHost {
public:
    // Built from pointer and length, so text with NUL bytes is kept whole.
    void WriteOutput(const char* text, size_t length) override { output.emplace_back(text, length); }
    void WriteError(const char* text, size_t length) override { errors.emplace_back(text, length); }
    HWND GetWindow() override { return window; }
    // With capacity set to 0 the answer is no even for the first module, which is how a test
    // reaches the refusal path.
    bool CanRecordModule() override { return modules.size() < capacity; }
    // The same handle may be stored twice: each entry stands for one load and needs one Free of
    // its own.
    void RecordModule(DynamicLibrary::Module module) override { modules.push_back(module); }

    std::vector<std::string> output;
    std::vector<std::string> errors;
    std::vector<DynamicLibrary::Module> modules;
    HWND window = nullptr;
    size_t capacity = 8192;
};

// Collects the Debug output that a plug-in sends through its window.
class OutputReceiver : public IMessageReceiver {
public:
    // wParam carries the address of a NUL-terminated string. The text is appended before the call
    // returns, so the sender's buffer need not outlive the message.
    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t) override
    {
        if (msg == WM_DEBUG_OUTPUT)
            text += reinterpret_cast<const char*>(wParam);
        return 0;
    }
    std::string text;
};

// Asks the loader whether the module is in the process without loading it. RTLD_NOLOAD still adds
// a reference when it succeeds, so dlclose must give that reference back or the check itself would
// keep the module loaded.
bool IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// callC(f, ...) calls f(...) from C.
int TestCallC(lua_State* L)
{
    // The function lies below its arguments, so the argument count is one less than the stack
    // height: callC(field) has height 1 and passes 0 arguments.
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

class CLuaBuiltinsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The host is in place before any script can call a built-in. No standard library is
        // opened, so scripts see only the three built-ins unless a test adds more.
        CLuaBuiltins::SetHost(&host);
        L = lua_open();
        CLuaBuiltins::Register(L);
    }
    void TearDown() override
    {
        // The state is closed while the plug-ins are still loaded, because closing can run
        // finalizers whose code lives in a module. The modules are then freed in reverse order of
        // loading, one Free per record.
        lua_close(L);
        for (auto it = host.modules.rbegin(); it != host.modules.rend(); ++it)
            DynamicLibrary::Free(*it);
        CLuaBuiltins::SetHost(nullptr);
    }

    // Runs `code` under a protected call; returns the error message, empty on success.
    std::string Run(const std::string& code, const char* name = "@test.lua", bool withTraceback = false)
    {
        int base = lua_gettop(L);
        // The handler goes on the stack before the chunk, so it sits at base + 1 and stays there
        // during the call. With an empty stack that is index 1; passing 0 to lua_pcall means no
        // handler.
        if (withTraceback) {
            lua_pushstring(L, "_ERRORMESSAGE");
            lua_gettable(L, LUA_GLOBALSINDEX);
        }
        // A syntax error gives a nonzero status here and leaves its message on the stack. The
        // chunk is then not called, and the handler does not run.
        int status = luaL_loadbuffer(L, code.data(), code.size(), name);
        if (status == 0)
            status = lua_pcall(L, 0, 0, withTraceback ? base + 1 : 0);
        std::string error;
        // lua_isstring also accepts numbers. An error value of another type becomes text such as
        // "(status 1)", so a failed run with a nil or table value is not mistaken for success.
        if (status != 0)
            error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(status " + std::to_string(status) + ")";
        // Drops the handler and any error value, so several runs can share one state without the
        // stack growing.
        lua_settop(L, base);
        return error;
    }

    // Gives the text of a string or number and the type name of anything else: a count of 1 reads
    // as "1", a true or false as "boolean", an unset global as "nil". The text is copied before
    // the pop, after which Lua may collect the string.
    std::string Global(const char* name)
    {
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return text;
    }

    FakeHost host;
    lua_State* L = nullptr;
};

// The line break at the end of the text yields no extra empty line, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(CLuaBuiltinsTest, RegistersExactlyTheThreeBuiltinsAsCFunctions)
{
    std::vector<std::string> names;
    // A nil key starts the traversal. Each round pops only the value, since lua_next needs the key
    // left on top to find the next entry.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        EXPECT_TRUE(lua_iscfunction(L, -1));
        names.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    // Table traversal has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"_ALERT", "_ERRORMESSAGE", "loadlib"}));
}

TEST_F(CLuaBuiltinsTest, AlertWritesItsLastArgumentThenALineBreak)
{
    // An empty writes list means the argument was refused before anything was written. The case
    // with NUL bytes needs an explicit length of 4, as a plain literal would end at the first one.
    struct Case {
        const char* code;
        std::vector<std::string> writes;
        const char* error;
    } cases[] = {
        {"_ALERT('first', 'second')", {"second", "\n"}, ""},
        {"_ALERT(42)", {"42", "\n"}, ""},
        {"_ALERT(0.1)", {"0.1", "\n"}, ""},
        {"_ALERT('')", {"", "\n"}, ""},
        {"_ALERT('a\\0b\\0')", {std::string("a\0b\0", 4), "\n"}, ""},
        {"_ALERT('x', {})", {}, "test.lua:1: bad argument #2 to `_ALERT' (string expected, got table)"},
        {"_ALERT(nil)", {}, "test.lua:1: bad argument #1 to `_ALERT' (string expected, got nil)"},
        {"_ALERT()", {}, "test.lua:1: bad argument #1 to `_ALERT' (string expected, got no value)"},
    };
    for (const Case& c : cases) {
        host.output.clear();
        EXPECT_EQ(Run(c.code), c.error) << c.code;
        EXPECT_EQ(host.output, c.writes) << c.code;
    }
}

TEST_F(CLuaBuiltinsTest, TracebackNamesEveryKindOfLevel)
{
    // Registered as a global only so that the chunk can copy it into the local cc; the chunk then
    // clears the global.
    lua_register(L, "callC", TestCallC);
    // callC is reachable only through an upvalue, so no name is found for it.
    const char* code =
        "local obj = {}\n"
        "function obj:method() _ERRORMESSAGE('msg') end\n"
        "local function field()\n"
        "  local t = {f = function() obj:method() end}\n"
        "  t.f()\n"
        "end\n"
        "local cc = callC\n"
        "callC = nil\n"
        "function outer()\n"
        "  local function byLocal() cc(field) end\n"
        "  byLocal()\n"
        "end\n"
        "outer()\n";
    // _ERRORMESSAGE is called here as an ordinary function, so the run succeeds. It is level 0
    // itself, which is why the list starts at 1 with its caller. In level 3, 5 is the line being
    // run and 3 the line where the function is defined.
    EXPECT_EQ(Run(code, "@/src/fmt.lua"), "");
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0],
              "msg\n"
              "stack traceback:\n"
              "   1-  /src/fmt.lua:2: in function `method'\n"
              "   2-  /src/fmt.lua:4: in function `f'\n"
              "   3-  /src/fmt.lua:5: in function </src/fmt.lua:3>\n"
              "   4-  [C]:[C]\n"
              "   5-  /src/fmt.lua:10: in function `byLocal'\n"
              "   6-  /src/fmt.lua:11: in function `outer'\n"
              "   7-  /src/fmt.lua:13: in main chunk\n");
    EXPECT_EQ(host.errors[1], "\n");
    EXPECT_TRUE(host.output.empty());
}

TEST_F(CLuaBuiltinsTest, TracebackOfARunErrorIsWrittenAndLeavesANilErrorValue)
{
    // The handler's result replaces the error message. As it is nil, Run finds no text and reports
    // the status, 1 for a run error.
    EXPECT_EQ(Run("local x = nil + 1", "=(string chunk)", true), "(status 1)");
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0],
              "(string chunk):1: attempt to perform arithmetic on a nil value\n"
              "stack traceback:\n"
              "   1-  (string chunk):1: in main chunk\n");
}

// Indexing a standard library table before any loadlib gets one hint line after the traceback;
// other nil indexings, and any program that called loadlib (even in vain), get none.
TEST_F(CLuaBuiltinsTest, TracebackHintsAtLoadlibForAStandardTable)
{
    const std::string hint =
        "Hint: the standard libraries are loaded with loadlib(\"stdlib.dll\") at the start of the program.\n";
    struct Case {
        std::string code;
        bool hinted;
    };
    // The last three cases also index a nil value, but through a different global name, a table
    // field called io and a local called io. Only the global names of the standard tables earn the
    // hint.
    const Case cases[] = {
        {"io.write('x')", true},           {"local f = string.format", true}, {"table.insert({}, 1)", true},
        {"local x = math.pi", true},       {"os.exit()", true},               {"debug.traceback()", true},
        {"coroutine.yield()", true},       {"ios.write('x')", false},         {"local t = {} t.io.write()", false},
        {"local io = nil io.write()", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host.errors.clear();
        EXPECT_EQ(Run(c.code, "=(string chunk)", true), "(status 1)");
        ASSERT_EQ(host.errors.size(), 2u);
        const std::string end = "   1-  (string chunk):1: in main chunk\n";
        // Compares the tail of the text, lengthened by the hint only when one is expected. An
        // unhinted text must therefore end with the main chunk line, and a hinted one must have
        // the hint as its very last line.
        EXPECT_EQ(host.errors[0].substr(host.errors[0].size() - end.size() - (c.hinted ? hint.size() : 0)),
                  end + (c.hinted ? hint : ""));
        EXPECT_EQ(host.errors[1], "\n");
    }

    // This part has to follow the loop: once loadlib has been called, even with a missing file,
    // the hinted cases above would no longer get their hint.
    host.errors.clear();
    EXPECT_NE(Run("loadlib('" + kPluginDir + "no-such.so')"), "");
    Run("io.write('x')", "=(string chunk)", true);
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0].find("Hint:"), std::string::npos) << host.errors[0];
}

// Levels 0 (_ERRORMESSAGE) to N-1: `deep` recursion, then the main chunk.
TEST_F(CLuaBuiltinsTest, TracebackElidesTheMiddleOfDeepStacks)
{
    // levels counts the whole stack including level 0. listed holds the level expected on each
    // line, with 0 standing for the "..." line. Up to 23 levels all are listed; from 24 on, the
    // first 11 and the last 10 remain, so 24 levels skip 12 and 13, and 30 skip 12 to 19.
    struct Case {
        int levels;
        std::vector<int> listed;
    } cases[] = {
        {23, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {3, {1, 2}},
    };
    for (const Case& c : cases) {
        host.errors.clear();
        // deep(n) makes n + 1 nested calls; the main chunk and _ERRORMESSAGE add two levels, hence
        // the minus 3: 23 levels come from deep(20). The recursive call has no return before it,
        // since a tail call would reuse the frame and the stack would not grow.
        std::string code = "function deep(n)\n"
                           "  if n == 0 then _ERRORMESSAGE('deep end') return end\n"
                           "  deep(n - 1)\n"
                           "end\n"
                           "deep(" + std::to_string(c.levels - 3) + ")\n";
        ASSERT_EQ(Run(code, "@deep.lua"), "");
        ASSERT_EQ(host.errors.size(), 2u);
        std::vector<std::string> lines = Lines(host.errors[0]);
        // The two extra lines are the message and the heading. A mismatch stops the test here,
        // before the loop indexes lines.
        ASSERT_EQ(lines.size(), c.listed.size() + 2) << c.levels;
        EXPECT_EQ(lines[0], "deep end");
        EXPECT_EQ(lines[1], "stack traceback:");
        for (size_t i = 0; i < c.listed.size(); ++i) {
            char expected[80];
            int level = c.listed[i];
            if (level == 0)
                snprintf(expected, sizeof expected, "       ...");
            else if (level == 1)
                snprintf(expected, sizeof expected, "   1-  deep.lua:2: in function `deep'");
            else if (level == c.levels - 1)
                snprintf(expected, sizeof expected, "%4d-  deep.lua:5: in main chunk", level);
            else
                snprintf(expected, sizeof expected, "%4d-  deep.lua:3: in function `deep'", level);
            EXPECT_EQ(lines[i + 2], expected) << c.levels << " levels, line " << i + 2;
        }
    }
}

TEST_F(CLuaBuiltinsTest, TracebackOfANumberAndOfOtherValues)
{
    EXPECT_EQ(Run("_ERRORMESSAGE(42)", "=n"), "");
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0], "42\nstack traceback:\n   1-  n:1: in main chunk\n");

    // A message with NUL bytes is written whole.
    host.errors.clear();
    EXPECT_EQ(Run("_ERRORMESSAGE('a\\0b')", "=n"), "");
    ASSERT_EQ(host.errors.size(), 2u);
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal; a plain one would be compared only up to
    // the NUL byte.
    EXPECT_EQ(host.errors[0], "a\0b\nstack traceback:\n   1-  n:1: in main chunk\n"s);

    // A value that is neither string nor number is named as such, with the traceback, and comes
    // back unchanged, with every argument.
    host.errors.clear();
    // The script reports a wrong result by calling undefined(), a nil global, which raises an
    // error and makes Run return text. Its two _ERRORMESSAGE calls give four writes: tracebacks at
    // 0 and 2, line breaks at 1 and 3.
    EXPECT_EQ(Run("local t = {}\n"
                  "local a, b, c = _ERRORMESSAGE(t, 2, 'x')\n"
                  "if a ~= t or b ~= 2 or c ~= 'x' then undefined() end\n"
                  "if _ERRORMESSAGE(nil) ~= nil then undefined() end\n",
                  "=v"),
              "");
    const std::string named = "(error object is not a string)\nstack traceback:\n   1-  v:";
    ASSERT_EQ(host.errors.size(), 4u);
    EXPECT_EQ(host.errors[0], named + "2: in main chunk\n");
    EXPECT_EQ(host.errors[2], named + "4: in main chunk\n");
    EXPECT_EQ(host.errors[3], "\n");
}

// error() with a value that is not a string ends the run with a message, not in silence; a
// protected call of the program's own still catches it without a word.
TEST_F(CLuaBuiltinsTest, RunErrorWithAValueThatIsNotAStringIsNamed)
{
    // error and print come from the base library. Whatever opening it leaves on the stack is
    // dropped.
    luaopen_base(L);
    lua_settop(L, 0);
    for (const char* value : {"{}", "nil", "true", "print"}) {
        host.errors.clear();
        const std::string code = "local function f() error(" + std::string(value) + ") end\nf()\n";
        EXPECT_EQ(Run(code, "@e.lua", true), "(status 1)") << value;
        ASSERT_EQ(host.errors.size(), 2u) << value;
        EXPECT_EQ(host.errors[0], "(error object is not a string)\n"
                                  "stack traceback:\n"
                                  "   1-  [C]: in function `error'\n"
                                  "   2-  e.lua:1: in function `f'\n"
                                  "   3-  e.lua:2: in main chunk\n")
            << value;
    }
    host.errors.clear();
    // The inner lua_pcall passes 0 as its handler, so the traceback handler of the outer run is
    // not called for an error caught here.
    lua_register(L, "protect", [](lua_State* S) -> int {
        lua_pushboolean(S, lua_pcall(S, lua_gettop(S) - 1, 0, 0) == 0);
        return 1;
    });
    EXPECT_EQ(Run("protect(function() error({}) end)", "=p", true), "");
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(CLuaBuiltinsTest, LoadlibRejectsWhatIsNotAPlugin)
{
    std::string missing = kPluginDir + "no_such_plugin.so";
    std::string loaderText;
    // The loader's own text for the missing file is fetched first and expected inside the loadlib
    // error, so the test does not depend on the platform's wording.
    ASSERT_EQ(DynamicLibrary::Load(missing, loaderText), nullptr);
    std::string noRegister = kPluginDir + "test_noregister.so";
    // Must hold beforehand, or the check at the end could not show that loadlib released the
    // module.
    ASSERT_FALSE(IsLoaded(noRegister));
    struct Case {
        std::string code;
        std::string error;
    } cases[] = {
        {"loadlib('" + missing + "')", "t:1: bad argument #1 to `loadlib' (" + loaderText + ")"},
        {"loadlib('" + noRegister + "')", "t:1: bad argument #1 to `loadlib' (Dll has no LuaRegister entry)"},
        {"loadlib({})", "t:1: bad argument #1 to `loadlib' (string expected, got table)"},
        {"loadlib()", "t:1: bad argument #1 to `loadlib' (string expected, got no value)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.code, "=t"), c.error) << c.code;
    EXPECT_TRUE(host.modules.empty());
    EXPECT_FALSE(IsLoaded(noRegister));   // freed at once
}

TEST_F(CLuaBuiltinsTest, LoadlibRegistersEachTimeAndRecordsEveryHandle)
{
    std::string counter = kPluginDir + "test_counter.so";
    ASSERT_FALSE(IsLoaded(counter)) << "an earlier test left the plug-in loaded";
    OutputReceiver receiver;
    // The carrier is created on the test's thread, so a message sent from there reaches the
    // receiver as a direct call and needs no pumping. The receiver is declared first because the
    // carrier refers to it.
    CMessageCarrier carrier(receiver);
    host.window = carrier.GetHandle();
    EXPECT_EQ(Run("result = loadlib('" + counter + "')"), "");
    EXPECT_EQ(Global("result"), "boolean");
    EXPECT_EQ(Global("registerCount"), "1");
    EXPECT_EQ(Run("loadlib('" + counter + "')"), "");
    EXPECT_EQ(Global("registerCount"), "2");
    lua_pushstring(L, "registerWindow");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(host.window));
    lua_pop(L, 1);
    EXPECT_EQ(receiver.text, "counter registered\ncounter registered\n");
    ASSERT_EQ(host.modules.size(), 2u);
    // The system loader returns the same handle for a module already loaded and counts the
    // references, so two records need two frees.
    EXPECT_EQ(host.modules[0], host.modules[1]);
    DynamicLibrary::Free(host.modules.back());
    // The record goes together with its reference; left in the list, it would be freed a second
    // time in TearDown.
    host.modules.pop_back();
    EXPECT_TRUE(IsLoaded(counter));   // still held by the first record
    DynamicLibrary::Free(host.modules.back());
    host.modules.pop_back();
    EXPECT_FALSE(IsLoaded(counter));
}

TEST_F(CLuaBuiltinsTest, LoadlibWithoutAFreeSlotFreesTheModuleAndRegistersNothing)
{
    std::string counter = kPluginDir + "test_counter.so";
    ASSERT_FALSE(IsLoaded(counter));
    host.capacity = 0;
    EXPECT_EQ(Run("loadlib('" + counter + "')", "=t"), "t:1: bad argument #1 to `loadlib' (too many plug-ins)");
    // The unset global shows that the plug-in's register function was not run before the refusal.
    EXPECT_EQ(Global("registerCount"), "nil");
    EXPECT_TRUE(host.modules.empty());
    EXPECT_FALSE(IsLoaded(counter));
}

TEST_F(CLuaBuiltinsTest, LoadlibErrorIsCaughtByTheProgramsOwnProtectedCall)
{
    // A caught loadlib failure leaves the state usable: the program goes on.
    lua_register(L, "protect", [](lua_State* S) -> int {
        lua_pushboolean(S, lua_pcall(S, lua_gettop(S) - 1, 0, 0) == 0);
        return 1;
    });
    // protect receives loadlib and the path, so it calls loadlib with one argument. The _ALERT
    // after it runs only if the error stopped at protect.
    EXPECT_EQ(Run("ok = protect(loadlib, '" + kPluginDir + "test_noregister.so')\n_ALERT('after')", "=t"), "");
    EXPECT_EQ(Global("ok"), "boolean");
    EXPECT_EQ(host.output, (std::vector<std::string>{"after", "\n"}));
}

// Inspection of a paused program with the real Lua 5.0.3: call stack rows and the row-to-level
// map, locals, watches (with the stop level's locals exposed and the globals restored after),
// value tips, and every text limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "DebugSession.h"
#include "debugger/DebugTexts.h"

using Strings = std::vector<std::string>;

namespace {

// "%f" of 1e300 cut to the 63 characters of a value text.
std::string BigNumberText()
{
    // The full text has 301 digits, a point and 6 decimals, 308 characters in all, so it fits the
    // buffer before it is cut.
    char text[400];
    std::snprintf(text, sizeof text, "%f", 1e300);
    return std::string(text, 63);
}

// The tests refer to these line numbers, so a line added or removed must be followed there. The
// second x in inner hides the first without replacing it, and pcall puts a C function between
// outer and inner.
const char* const kProgram = "loadlib(\"stdlib.dll\")\n"                   // 1
                             "g = \"global g\"\n"                          // 2
                             "x = \"global x\"\n"                          // 3
                             "function twice(n) return n * 2 end\n"        // 4
                             "local function inner(p)\n"                   // 5
                             "  local x = 3\n"                             // 6
                             "  local s = string.rep(\"s\", 70)\n"         // 7
                             "  local flag = true\n"                       // 8
                             "  local t = {}\n"                            // 9
                             "  local x = \"shadow\"\n"                    // 10
                             "  _ALERT(\"stop here\")\n"                   // 11
                             "end\n"                                       // 12
                             "function outer(a)\n"                         // 13
                             "  local o = 1.5\n"                           // 14
                             "  pcall(inner, a)\n"                         // 15
                             "end\n"                                       // 16
                             "outer(7)\n";                                 // 17

// Paused at line 11 of kProgram, inside inner called through pcall from outer.
class Inspection : public testing::Test {
protected:
    // Sets the breakpoint but does not start the program, so a test can still add watches before
    // it calls Pause.
    void SetUp() override
    {
        path = s.Add("main.lua", kProgram);
        s.Break("main.lua", 11);
    }
    void Pause()
    {
        ASSERT_TRUE(s.Go());
        ASSERT_TRUE(s.WaitStop());
        ASSERT_EQ(s.Stop(), "main.lua:11");
    }
    // Ends the program, which many of the tests leave paused at the breakpoint.
    void TearDown() override { s.debugger.StopDebugging(); }

    lua_State* L() { return s.debugger.GetEngine().GetState(); }

    // Reads the globals table raw, so no metamethod can run or change the answer. lua_tostring may
    // convert a number in place, but only the copy on the stack, and the text is copied out before
    // that is popped.
    std::string Global(const char* name)
    {
        lua_pushstring(L(), name);
        lua_rawget(L(), LUA_GLOBALSINDEX);
        std::string value = lua_isnil(L(), -1) ? "nil" : lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "?";
        lua_pop(L(), 1);
        return value;
    }

    std::string Hover(const char* name)
    {
        // The starting text shows whether a failed lookup wrote to the buffer: it must come back
        // unchanged.
        char out[CLuaDebugEngine::kHoverTextSize] = "untouched";
        return s.debugger.GetHoverText(name, out) ? out : std::string("not found: ") + out;
    }

    DebugSession s;
    std::string path;
};

} // namespace

TEST_F(Inspection, CallStackListsFileLevelsOnlyAndMapsRowsToLevels)
{
    Pause();
    ASSERT_EQ(s.frame.rows.size(), 3u);   // inner, outer, main chunk: pcall (a C function) has no row
    // The name fields are empty because inner was called by pcall, from C, where no name for it
    // can be found.
    EXPECT_EQ(s.frame.rows[0].text, ",,Lua," + path);
    EXPECT_EQ(s.frame.rows[1].text, "outer,global,Lua," + path);
    EXPECT_EQ(s.frame.rows[2].text, ",,main," + path);
    EXPECT_EQ(s.frame.rows[1].file, path);
    EXPECT_EQ(s.frame.rows[1].line, 15);
    // Level 0 is inner, 1 is pcall, 2 is outer and 3 is the main chunk. Level 1 has no row, so row
    // 1 maps to level 2.
    EXPECT_EQ(s.debugger.GetEngine().GetRowLevels(), (std::vector<int>{0, 2, 3}));

    ASSERT_TRUE(s.session.SelectRow(1));
    EXPECT_EQ(s.frame.locals, (Strings{"a|number|7.000000", "o|number|1.500000"}));
}

TEST_F(Inspection, LocalsShowTypesAndValueTextsInDeclarationOrder)
{
    Pause();
    // Both locals named x are listed, s is cut from 70 characters to 63, and a boolean or a table
    // shows its type with an empty value.
    EXPECT_EQ(s.frame.locals, (Strings{"p|number|7.000000", "x|number|3.000000", "s|string|" + std::string(63, 's'),
                                       "flag|boolean|", "t|table|", "x|string|shadow"}));
    // With no row selected there is no level to take locals from.
    ASSERT_TRUE(s.session.SetSelection(-1));
    EXPECT_TRUE(s.session.ListLocals().empty());
}

TEST_F(Inspection, WatchesOfAStopSeeTheStopLevelsLocals)
{
    // Added before the run, so they are evaluated at the stop itself. Here a is a local of outer,
    // not of inner, and so must give nil; "x, p" has two values, of which the first is shown.
    for (const char* watch : {"x", "p + 1", "g", "a", "x, p", "nothing", "1 +", "nothing + 1", "error({})",
                              "string.rep('y', 300)", "1e300", "error(string.rep('e', 400))", "twice(4)", "return"})
        s.session.AddWatch(watch);
    Pause();
    // The expression is compiled with "return " in front, as the syntax errors show. A value's
    // text is cut at 63 characters, an error message only at 255.
    EXPECT_EQ(s.frame.watchResults,
              (Strings{"string : shadow", "number : 8.000000", "string : global g", "nil : ", "number : 7.000000", "nil : ",
                       "[string \"return 1 +\"]:1: unexpected symbol near `<eof>'",
                       "attempt to perform arithmetic on global `nothing' (a nil value)", "(error object is not a string)",
                       "string : " + std::string(63, 'y'), "number : " + BigNumberText(),
                       std::string(255, 'e'), "number : 8.000000", "[string \"return return\"]:1: unexpected symbol near `return'"}));
    // The watch that called a program function raised no line event: no query was made.
    EXPECT_TRUE(s.Messages({1026}) == Strings{"1026 main.lua:11"});
}

TEST_F(Inspection, WatchEvaluationRestoresEveryGlobalAndTheStack)
{
    Pause();
    int top = lua_gettop(L());
    ASSERT_TRUE(s.session.SetSelection(0));
    EXPECT_EQ(s.debugger.EvaluateWatch("x"), "string : shadow");
    // A watch that fails must put everything back just as one that succeeds does.
    EXPECT_EQ(s.debugger.EvaluateWatch("nothing + 1"), "attempt to perform arithmetic on global `nothing' (a nil value)");
    EXPECT_EQ(lua_gettop(L()), top);
    // The watch saw the local x under this name, yet the global has its own value again. The names
    // p, s and flag had no global before, so they must be nil and not keep the locals' values.
    EXPECT_EQ(Global("x"), "global x");
    EXPECT_EQ(Global("p"), "nil");
    EXPECT_EQ(Global("s"), "nil");
    EXPECT_EQ(Global("flag"), "nil");

    // Another row's locals: outer's.
    ASSERT_TRUE(s.session.SetSelection(1));
    // Uses outer's locals: 7 * 1.5 = 10.5. Outer has no x of its own, so the next watch finds the
    // global one.
    EXPECT_EQ(s.debugger.EvaluateWatch("a * o"), "number : 10.500000");
    EXPECT_EQ(s.debugger.EvaluateWatch("x"), "string : global x");
    EXPECT_EQ(Global("a"), "nil");
}

// A watch that never ends gets about a second, then shows why it stopped; the program's state
// is as before and the run goes on (and stops) as it would have.
TEST_F(Inspection, WatchThatNeverEndsIsStoppedAndLeavesThePausedProgramAlone)
{
    Pause();
    ASSERT_TRUE(s.session.SetSelection(0));
    int top = lua_gettop(L());
    const std::string tooLong = DebugTexts::kEvaluationTooLong;
    // The second would go round again if its inner pcall could catch the stop, the third loops in
    // a coroutine, which is a Lua thread of its own, and the fourth changes two globals before it
    // loops, which must be undone.
    for (const char* watch : {"(function() while true do end end)()",
                              "(function() while true do pcall(function() while true do end end) end end)()",
                              "coroutine.wrap(function() while true do end end)()",
                              "(function() x = 'changed' p = 99 while true do end end)()"}) {
        SCOPED_TRACE(watch);
        EXPECT_EQ(s.debugger.EvaluateWatch(watch), tooLong);
        EXPECT_EQ(lua_gettop(L()), top);
    }
    EXPECT_EQ(s.debugger.EvaluateWatch("x"), "string : shadow");
    // A call into the program still works after the stopped watches: 7 * 2 = 14.
    EXPECT_EQ(s.debugger.EvaluateWatch("twice(p)"), "number : 14.000000");
    EXPECT_EQ(Global("x"), "global x");
    EXPECT_EQ(Global("p"), "nil");
    EXPECT_EQ(Hover("x"), "local x : number : 3.000000 ");
    s.Break("main.lua", 17);
    s.Entry("main.lua").RemoveBreakpoint(11);
    s.debugger.Resume();
    EXPECT_FALSE(s.WaitStop());
    EXPECT_EQ(s.frame.output, "stop here\n" + std::string(DebugTexts::kProgramExited));
}

TEST_F(Inspection, HoverPrefersTheSelectedLevelsLocalsThenGlobals)
{
    Pause();
    int top = lua_gettop(L());
    // Hovering finds the first x declared in inner, 3, whereas a watch on x gives the later one,
    // "shadow".
    EXPECT_EQ(Hover("x"), "local x : number : 3.000000 ");
    EXPECT_EQ(Hover("t"), "local t : table :  ");
    EXPECT_EQ(Hover("g"), "global g : string : global g ");
    EXPECT_EQ(Hover("outer"), "global outer : function :  ");
    EXPECT_EQ(Hover("zz"), "not found: untouched");
    // In outer x is no local, so the same name now falls through to the global.
    ASSERT_TRUE(s.session.SetSelection(1));
    EXPECT_EQ(Hover("x"), "global x : string : global x ");
    EXPECT_EQ(Hover("o"), "local o : number : 1.500000 ");
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(Inspection, NothingIsReadWhileTheProgramRuns)
{
    Pause();
    s.debugger.Resume();
    char out[CLuaDebugEngine::kHoverTextSize] = "untouched";
    // Asked straight after Resume, with no wait between. Although g exists, both calls must return
    // empty-handed instead of reading the state of a running program.
    EXPECT_EQ(s.debugger.GetHoverText("g", out), 0);
    EXPECT_EQ(s.debugger.EvaluateWatch("g"), "");
    EXPECT_FALSE(s.WaitStop());
}

TEST(InspectionLimits, LongTextsAreCutAtTheirBuffers)
{
    DebugSession s;
    // Both lengths go past the limits tested below: 300 against a row text of 255 characters, 1500
    // against a value tip of 999.
    const std::string longName(300, 'f');
    const std::string hoverName(1500, 'v');
    s.Add("main.lua", "loadlib(\"stdlib.dll\")\n"
                      "_G[string.rep(\"v\", 1500)] = string.rep(\"w\", 100)\n"
                      "local " + longName + " = function()\n"
                      "  local big = 1e300\n"
                      "  _ALERT(big)\n"
                      "end\n" +
                      longName + "()\n");
    s.Break("main.lua", 5);
    ASSERT_TRUE(s.Go());
    ASSERT_TRUE(s.WaitStop());
    ASSERT_FALSE(s.frame.rows.empty());
    // The 300 letters of the name alone fill the 255 characters, so nothing of the fields after it
    // is left.
    EXPECT_EQ(s.frame.rows[0].text, (longName + ",local,Lua," + s.frame.rows[0].file).substr(0, 255));
    EXPECT_EQ(s.frame.locals, (Strings{"big|number|" + BigNumberText()}));

    char out[1100];
    // The buffer is larger than the tip may use, and the filler shows how far the writing went:
    // 999 characters and the terminator take bytes 0 to 999, so byte 1000 must still be '#'.
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(s.debugger.GetHoverText(hoverName.c_str(), out), 1);
    EXPECT_EQ(std::strlen(out), 999u);
    EXPECT_EQ(std::string(out, 16), "global vvvvvvvvv");
    EXPECT_EQ(out[1000], '#');
    s.debugger.StopDebugging();
}

// The values of a paused program opened and assigned through the debug session, with the real
// Lua 5.0.3: fields in array order then by key text, nested and cyclic tables, a large table cut
// at the pane's limit, functions and upvalues, assignments that the program then sees, and the
// value tip of a table.
#include <gtest/gtest.h>

#include "DebugSession.h"
#include "debugger/DebugTexts.h"

using Strings = std::vector<std::string>;

namespace {

const char* const kProgram =
    "local up = 10\n"                                                  // 1
    "local t = {1, 2, name = \"box\", inner = {x = 1}, [true] = 0}\n"  // 2
    "t.inner.back = t\n"                                               // 3
    "t.me = t\n"                                                       // 4
    "local big = {}\n"                                                 // 5
    "for i = 1, 10000 do big[i] = i * 2 end\n"                         // 6
    "local alert = _ALERT\n"                                           // 7
    "local function f(a)\n"                                            // 8
    "  local b = a + up\n"                                             // 9
    "  _ALERT(\"b=\" .. b .. \" up=\" .. up .. \"\\n\")\n"              // 10
    "  return b\n"                                                     // 11
    "end\n"                                                            // 12
    "local n = f(1)\n"                                                 // 13
    "_ALERT(\"n=\" .. n .. \" x=\" .. t.inner.x .. \" name=\" .. t.name .. \"\\n\")\n";   // 14

// "name|type|value" of each child, and ">" after a value that opens.
Strings Texts(const std::vector<DebugVariable>& children)
{
    Strings texts;
    for (const DebugVariable& child : children)
        texts.push_back(child.name + "|" + child.type + "|" + child.value + (child.reference > 0 ? ">" : ""));
    return texts;
}

class VariableTree : public testing::Test {
protected:
    // The ASSERT macros can only be used in a function that returns void, so this helper hands
    // nothing back.
    void PauseAt(int line)
    {
        s.Add("main.lua", kProgram);
        s.Break("main.lua", line);
        ASSERT_TRUE(s.Go());
        ASSERT_TRUE(s.WaitStop());
        // Makes sure that the stop is the one at the breakpoint and not, for example, one at an
        // error elsewhere.
        ASSERT_EQ(s.Stop(), "main.lua:" + std::to_string(line));
    }
    void TearDown() override { s.debugger.StopDebugging(); }

    const DebugLocalRow& Local(const std::string& name)
    {
        for (const DebugLocalRow& local : s.session.GetLocals())
            if (local.name == name)
                return local;
        // A missing name is recorded as a failure, and the static empty row gives the caller a
        // valid reference, so the test can go on.
        static DebugLocalRow none;
        ADD_FAILURE() << "no local " << name;
        return none;
    }
    int LocalIndex(const std::string& name)
    {
        const auto& locals = s.session.GetLocals();
        for (size_t i = 0; i < locals.size(); ++i)
            if (locals[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // Without a limit of its own a test gets the pane's. A listing that fails is recorded, but
    // does not end the test.
    std::vector<DebugVariable> Children(int reference, int limit = CVariableTree::kPaneFields)
    {
        std::vector<DebugVariable> children;
        EXPECT_TRUE(s.session.ListChildren(reference, children, limit)) << reference;
        return children;
    }
    int ChildReference(int reference, const std::string& name)
    {
        for (const DebugVariable& child : Children(reference))
            if (child.name == name)
                return child.reference;
        // A missing child gives 0, the same number as a value that does not open.
        return 0;
    }

    DebugSession s;
};

} // namespace

TEST_F(VariableTree, TablesOpenInArrayOrderThenByKeyAndATableMetAgainIsAReference)
{
    PauseAt(13);
    // The rows of today, with a reference where the value opens.
    EXPECT_EQ(s.frame.locals, (Strings{"up|number|10.000000", "t|table|", "big|table|", "alert|function|", "f|function|"}));
    EXPECT_EQ(Local("up").reference, 0);
    const int t = Local("t").reference;
    ASSERT_GT(t, 0);
    // The array part 1, 2 comes first, then the other keys by their text: "boolean : ", "inner",
    // "me", "name". t.me is t itself, which is already open above it, so it names t and gets no
    // reference.
    EXPECT_EQ(Texts(Children(t)), (Strings{"1.000000|number|1.000000", "2.000000|number|2.000000", "boolean : |number|0.000000",
                                           "inner|table|>", "me|table|reference to t", "name|string|box"}));
    const int inner = ChildReference(t, "inner");
    EXPECT_EQ(Texts(Children(inner)), (Strings{"back|table|reference to t", "x|number|1.000000"}));

    // A watch's table opens the same way, named after the watch.
    s.session.AddWatch("t.inner");
    ASSERT_GT(s.session.GetWatches()[0].reference, 0);
    // The root is now t.inner, so t has not been met on this path and back opens, where the
    // listing from t showed it as a reference.
    EXPECT_EQ(Texts(Children(s.session.GetWatches()[0].reference)), (Strings{"back|table|>", "x|number|1.000000"}));
    const int back = ChildReference(s.session.GetWatches()[0].reference, "back");
    const Strings backFields = Texts(Children(back));
    // Rows 3 and 4 follow 1, 2 and the boolean key. Here inner is the watch's root, and me is the
    // very table just opened, so each is named by the path under which it was first met.
    EXPECT_EQ(Strings(backFields.begin() + 3, backFields.begin() + 5),
              (Strings{"inner|table|reference to t.inner", "me|table|reference to t.inner.back"}));

    // References end when the program runs on.
    s.session.StepOver();
    ASSERT_TRUE(s.WaitStop());
    std::vector<DebugVariable> none;
    // The number came from the earlier stop, and the step made it invalid although the program is
    // paused again.
    EXPECT_FALSE(s.session.ListChildren(inner, none));
}

TEST_F(VariableTree, ALargeTableListsTheFirstFieldsAndHowManyMore)
{
    PauseAt(13);
    const int big = Local("big").reference;
    const std::vector<DebugVariable> cut = Children(big);
    // The pane's 1000 fields plus one closing row. That row counts the rest: 10000 - 1000 = 9000.
    ASSERT_EQ(cut.size(), 1001u);
    EXPECT_EQ(Texts({cut[0], cut[999]}), (Strings{"1.000000|number|2.000000", "1000.000000|number|2000.000000"}));
    EXPECT_EQ(Texts({cut[1000]}), (Strings{"...||9000 more fields"}));
    EXPECT_FALSE(cut[1000].editable);
    // A limit equal to the number of fields cuts nothing, so there is no closing row and the last
    // value is 10000 * 2.
    const std::vector<DebugVariable> whole = Children(big, 10000);
    ASSERT_EQ(whole.size(), 10000u);
    EXPECT_EQ(whole.back().value, "20000.000000");
}

TEST_F(VariableTree, FunctionsShowWhereTheyWereDefinedAndTheLevelsUpvaluesHaveTheirOwnScope)
{
    PauseAt(10);
    EXPECT_EQ(s.frame.locals, (Strings{"a|number|1.000000", "b|number|11.000000"}));
    ASSERT_GT(s.session.GetUpvaluesScope(), 0);
    EXPECT_EQ(Texts(Children(s.session.GetUpvaluesScope())), (Strings{"up|number|10.000000"}));
    // Expressions of the frame see its upvalues, as its code does; the global stays untouched.
    EXPECT_EQ(s.session.Evaluate("up + a"), "number : 11.000000");
    lua_State* L = s.debugger.GetEngine().GetState();
    lua_pushstring(L, "up");
    // The raw read passes by any metamethod on the globals table, so nil means that the evaluation
    // left no real global named up.
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    ASSERT_TRUE(s.session.SelectRow(1));   // the main chunk: its function has no upvalues
    EXPECT_EQ(s.session.GetUpvaluesScope(), 0);
    const Strings f = Texts(Children(Local("f").reference));
    ASSERT_EQ(f.size(), 2u);
    // The last ten characters are exactly "main.lua:8", the line where f begins; what stands
    // before them is left open.
    EXPECT_EQ(f[0].substr(f[0].size() - 10), "main.lua:8") << f[0];
    EXPECT_EQ(f[1], "up|number|10.000000");
    // A C function has no source line, so the definition reads [C].
    EXPECT_EQ(Texts(Children(Local("alert").reference)), (Strings{"defined||[C]"}));
}

TEST_F(VariableTree, AssignedLocalsFieldsAndUpvaluesChangeWhatTheProgramPrints)
{
    PauseAt(10);
    std::string error;
    // A local, from an expression over the frame's locals; the view is told the new locals.
    ASSERT_TRUE(s.session.SetVariable(s.session.GetLocalsScope(), 1, "a * 100", error)) << error;
    EXPECT_EQ(s.frame.locals, (Strings{"a|number|1.000000", "b|number|100.000000"}));
    // f and the main chunk share this variable, so the 7 is also what the main chunk's up holds
    // from now on.
    ASSERT_TRUE(s.session.SetVariable(s.session.GetUpvaluesScope(), 0, "7", error)) << error;
    // A failing expression leaves the value and says why.
    EXPECT_FALSE(s.session.SetVariable(s.session.GetLocalsScope(), 1, "nosuch.x", error));
    EXPECT_EQ(error, "attempt to index global `nosuch' (a nil value)");
    EXPECT_FALSE(s.session.SetVariable(s.session.GetLocalsScope(), 1, "1 +", error));
    // rfind with position 0 tests for a prefix. The chunk name in the message shows that the
    // expression is compiled with "return " in front of it.
    EXPECT_EQ(error.rfind("[string \"return 1 +\"]:1:", 0), 0u) << error;
    EXPECT_EQ(s.frame.locals[1], "b|number|100.000000");
    // The frame has only two locals, so index 5 names no row.
    EXPECT_FALSE(s.session.SetVariable(s.session.GetLocalsScope(), 5, "1", error));

    // Fields of the main chunk's table, opened from its row, and by a typed path.
    ASSERT_TRUE(s.session.SelectRow(1));
    const int t = Local("t").reference;
    const std::vector<DebugVariable> fields = Children(t);
    // Assignment goes by row index, so this makes sure that row 5 really is name before it is
    // written.
    ASSERT_EQ(fields[5].name, "name");
    ASSERT_TRUE(s.session.SetVariable(t, 5, "'crate'", error)) << error;
    EXPECT_EQ(Texts(Children(t))[5], "name|string|crate");
    // up is 7 since the assignment inside f, so x becomes 8.
    ASSERT_TRUE(s.session.SetVariable("t.inner.x", "up + 1", error)) << error;   // up: the main chunk's local
    ASSERT_TRUE(s.session.SetVariable("t[1]", "-1", error)) << error;
    EXPECT_EQ(Texts(Children(t))[0], "1.000000|number|-1.000000");
    ASSERT_TRUE(s.session.SetVariable("fresh", "'new'", error)) << error;   // no such local: a global
    EXPECT_EQ(s.session.Evaluate("fresh"), "string : new");
    // Each target fails for a reason of its own kind: up is a number and has no fields, "t.", "1x"
    // and "t[1" are not complete paths, and nil cannot be a key.
    for (const auto& [target, why] : std::vector<std::pair<std::string, std::string>>{
             {"up.x", DebugTexts::kNotATable}, {"t.", DebugTexts::kBadTarget}, {"1x", DebugTexts::kBadTarget},
             {"t[nil]", DebugTexts::kNoSuchVariable}, {"t[1", DebugTexts::kBadTarget}}) {
        EXPECT_FALSE(s.session.SetVariable(target, "1", error)) << target;
        EXPECT_EQ(error, why) << target;
    }
    EXPECT_FALSE(s.session.SetVariable(Local("f").reference, 0, "1", error));   // "defined" holds no value
    EXPECT_EQ(error, DebugTexts::kNoValueToSet);

    s.session.StepOver();
    ASSERT_TRUE(s.WaitStop());
    s.session.Resume();
    s.WaitEnd();
    EXPECT_NE(s.frame.output.find("b=100 up=7\n"), std::string::npos) << s.frame.output;
    // n is the b that f returned, 100; x and name come from the fields set by path and by row.
    EXPECT_NE(s.frame.output.find("n=100 x=8 name=crate\n"), std::string::npos) << s.frame.output;
    // The program has ended, so even a well-formed target is turned down.
    EXPECT_FALSE(s.session.SetVariable("t.x", "1", error));
    EXPECT_EQ(error, DebugTexts::kNotPaused);
}

TEST_F(VariableTree, TheValueTipOfATableShowsItsFirstFieldsOnOneLine)
{
    PauseAt(13);
    std::string tip;
    ASSERT_TRUE(s.session.GetHoverText("t", tip));
    // Array items stand without their keys and the others as key = value. A table inside is shown
    // as {...} and not opened, so the cycle through me cannot run on.
    EXPECT_EQ(tip, "local t : table : {1.000000, 2.000000, boolean :  = 0.000000, inner = {...}, me = {...}, name = \"box\"} ");
    ASSERT_TRUE(s.session.GetHoverText("big", tip));
    EXPECT_EQ(tip.rfind("local big : table : {2.000000, 4.000000, ", 0), 0u) << tip;
    // The seven characters ", ...} " mark a list that was cut; the 160 below bounds the whole tip,
    // though the table has 10000 fields.
    EXPECT_EQ(tip.substr(tip.size() - 7), ", ...} ") << tip;
    EXPECT_LT(tip.size(), 160u);
}

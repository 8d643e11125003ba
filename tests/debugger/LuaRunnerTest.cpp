// The stand-alone interpreter (bin/lua) as Execute starts it: exit status, output and tracebacks
// on their streams, and Lua 5.0's example programs, compiled and linked as a build links a debug
// chunk, printing exactly what the stock lua50 prints.
#include "support/RunChild.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test writes Lua text to a temporary directory, runs the interpreter as a child process and
// checks its exit status, stdout and stderr. A program that needs the standard libraries goes
// through Link first, which joins it with a loadlib prelude into one compiled chunk; the others
// are passed to the interpreter as source. The example programs also run under the installed
// lua50, and its output is the expected text, so no expected output for them is kept here.
const std::string kBin = CORVEL_BIN_DIR;
// Must stay below kBin: constants in one source file are initialised in the order they are
// defined.
const std::string kRunner = kBin + "/lua";
const std::string kExamples = "/usr/share/doc/lua50/examples/";

class LuaRunnerTest : public testing::Test {
protected:
    // Returns the full path because the interpreter's messages name a chunk by the path it was
    // started with, and the tests build their expected text from it.
    std::string Write(const char* name, const std::string& text)
    {
        std::string path = m_dir / name;
        WriteText(path, text);
        return path;
    }

    // The program file, with the standard plug-in loaded first, compiled and joined by luac.
    std::string Link(const std::string& program)
    {
        // The prelude is a file of its own, so the program's line numbers do not shift. luac joins
        // its inputs in command-line order, so it must come before the program.
        std::string prelude = Write("prelude.lua", "loadlib('stdlib.dll')\n");
        std::string chunk = m_dir / "program.debug";
        ChildResult luac = RunChild({kBin + "/luac", "-o", chunk, prelude, program});
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(luac.status, 0) << luac.err;
        return chunk;
    }

private:
    TempDir m_dir;
};

} // namespace

TEST_F(LuaRunnerTest, RunsAChunkWithOnlyTheBuiltins)
{
    std::string program = Write("hello.lua", "_ALERT('Hello', 'World')\n"
                                             "_ALERT(print == nil and string == nil and 'bare' or 'not bare')\n");
    ChildResult result = RunChild({kRunner, program});
    EXPECT_EQ(result.status, 0);
    // Of the two arguments of the first _ALERT only the last is expected. The second line reads
    // "bare" only if both print and string are nil, that is, if no library was opened.
    EXPECT_EQ(result.out, "World\nbare\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(LuaRunnerTest, RunErrorWritesTheTracebackToStderrAndExitsWithOne)
{
    std::string program = Write("bad.lua", "_ALERT('before')\n"
                                           "function fail() local x = nil + 1 end\n"
                                           "fail()\n"
                                           "_ALERT('after')\n");
    ChildResult result = RunChild({kRunner, program});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "before\n");
    EXPECT_EQ(result.err, program + ":2: attempt to perform arithmetic on a nil value\n"
                                    "stack traceback:\n"
                                    "   1-  " + program + ":2: in function `fail'\n"
                                    "   2-  " + program + ":3: in main chunk\n"
                                    "\n");
}

TEST_F(LuaRunnerTest, LoadFailuresExitWithOne)
{
    std::string syntax = Write("syntax.lua", "x = = 1\n");
    // Each case fails before any Lua code runs: a syntax error, a file that does not exist, too
    // few arguments and too many. Stdout must therefore stay empty.
    struct Case {
        std::vector<std::string> argv;
        std::string err;
    } cases[] = {
        {{kRunner, syntax}, syntax + ":1: unexpected symbol near `='\n"},
        {{kRunner, syntax + ".missing"}, "cannot read " + syntax + ".missing: No such file or directory\n"},
        {{kRunner}, "usage: " + kRunner + " CHUNK\n"},
        {{kRunner, syntax, syntax}, "usage: " + kRunner + " CHUNK\n"},
    };
    for (const Case& c : cases) {
        ChildResult result = RunChild(c.argv);
        EXPECT_EQ(result.status, 1) << c.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(LuaRunnerTest, StandardPluginWritesToStdoutAndReadsStdin)
{
    std::string program = Write("echo.lua", "local line = io.read('*l')\n"
                                            "print('got', line)\n"
                                            "io.write('n=', io.read('*n'), '\\n')\n"
                                            "io.stdout:write('done\\n')\n");
    // The '*l' read takes "first line" without its newline, and '*n' then takes 42 from the next
    // line. In the output print puts a tab between its values, while io.write adds nothing.
    ChildResult result = RunChild({kRunner, Link(program)}, "first line\n42\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "got\tfirst line\nn=42\ndone\n");
}

TEST_F(LuaRunnerTest, ExamplesPrintWhatTheStockInterpreterPrints)
{
    // The two control bytes give the dump unprintable characters as well as text.
    const std::string hexInput = "Corvel\x01\x02 hex dump input, longer than sixteen bytes\n";
    const struct {
        const char* name;
        std::string input;
    } examples[] = {
        {"hello.lua", ""},   {"bisect.lua", ""},  {"cf.lua", ""},   {"factorial.lua", ""},
        {"fibfor.lua", ""},  {"sieve.lua", ""},   {"sort.lua", ""}, {"life.lua", ""},
        {"env.lua", ""},     {"xd.lua", hexInput}, {"table.lua", "a 1\na 2\nb 3\n\"c\" 4\n"},
    };
    for (const auto& example : examples) {
        // The stock interpreter opens its own libraries, so it takes the source as it is; only our
        // run needs Link. Without a good stock run there is nothing to compare with, so a failure
        // here ends the test.
        ChildResult stock = RunChild({"lua50", kExamples + example.name}, example.input);
        ASSERT_EQ(stock.status, 0) << example.name << ": " << stock.err;
        ChildResult ours = RunChild({kRunner, Link(kExamples + example.name)}, example.input);
        EXPECT_EQ(ours.status, 0) << example.name << ": " << ours.err;
        EXPECT_EQ(ours.err, "") << example.name;
        // Comparing inside EXPECT_TRUE makes a failure report the two sizes instead of both whole
        // outputs.
        EXPECT_TRUE(ours.out == stock.out) << example.name << ": outputs differ (" << ours.out.size() << " and "
                                           << stock.out.size() << " bytes)";
    }
}

// Execute's interpreter adds the loadlib hint to the traceback of a program without loadlib.
TEST_F(LuaRunnerTest, IndexingIoWithoutLoadlibEndsWithTheHint)
{
    // Run without Link, so nothing has loaded the library and io is still nil.
    ChildResult result = RunChild({kRunner, Write("noio.lua", "io.write('x')\n")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("attempt to index global `io' (a nil value)\nstack traceback:\n"), std::string::npos);
    const std::string tail = "in main chunk\nHint: the standard libraries are loaded with loadlib(\"stdlib.dll\") at "
                             "the start of the program.\n\n";
    // Only the end is compared, so the hint has to be the last thing on stderr, after the
    // traceback's final level.
    EXPECT_EQ(result.err.substr(result.err.size() - tail.size()), tail) << result.err;
}

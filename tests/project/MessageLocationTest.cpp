// Finding the file and line in compiler and run-time messages, case by case.
#include <gtest/gtest.h>

#include "project/MessageLocation.h"

namespace {

struct LocationCase {
    const char* text;
    bool found;
    const char* file;
    int line;
};

const LocationCase kCases[] = {
    // The message forms the rule is made for.
    {"luac: /work/demo/main.lua:3: unexpected symbol near `='", true, "/work/demo/main.lua", 3},
    {"/work/demo/main.lua:12: attempt to call a nil value", true, "/work/demo/main.lua", 12},
    {"main.lua:7: message", true, "main.lua", 7},
    {"C:\\Work\\Demo\\main.lua:12: message", true, "C:\\Work\\Demo\\main.lua", 12},
    {"luac: C:\\Work\\Demo\\main.lua:3: message", true, "C:\\Work\\Demo\\main.lua", 3},
    // No position.
    {"luac: cannot open C:\\x.lua", false, "", 0},
    {"luac: cannot read /x.lua: No such file or directory", false, "", 0},
    {"a:b:c", false, "", 0},
    {"", false, "", 0},
    {"luac", false, "", 0},
    {"Linking", false, "", 0},
    // The line is read as atoi reads it.
    {"main.lua:x:message", true, "main.lua", 0},
    {"main.lua: 42 :m", true, "main.lua", 42},
    {"main.lua:-5:m", true, "main.lua", -5},
    {"main.lua:+8x:m", true, "main.lua", 8},
    {"main.lua:99999999999999999999:m", true, "main.lua", 2147483647},
    {"main.lua::m", true, "main.lua", 0},
    // "luac" and the next two characters are skipped whatever they are; case counts.
    {"luacXY/a.lua:4:m", true, "/a.lua", 4},
    {"LUAC: /a.lua:4:m", true, "LUAC", 0},
    // The colon of a drive letter at position 1 is passed over, a later one is not.
    {"ab:c:d", true, "ab", 0},
    {"  /work/demo/main.lua:9: in function", true, "  /work/demo/main.lua", 9},
    {".../very/long/shortened/name.lua:5: msg", true, ".../very/long/shortened/name.lua", 5},
    // A hit of Find in Files: "FILE(LINE): text", whatever the text holds.
    {"src/main.lua(12): local t = a:b(1): c", true, "src/main.lua", 12},
    {"/work/demo/f(2).lua(7): x", true, "/work/demo/f(2).lua", 7},
    {"luac_util.lua(3): print(1)", true, "luac_util.lua", 3},
    {"main.lua(4):", true, "main.lua", 4},
    // Not that shape: read by the message rule as before.
    {"main.lua(x): text:9:", true, "main.lua(x)", 0},
    {"main.lua():5:m", true, "main.lua()", 5},
    {"luac: f(3):5: m", true, "f(3)", 5},
};

TEST(MessageLocationTest, Cases)
{
    for (const LocationCase& c : kCases) {
        std::string file = "unchanged";
        int line = -12345;
        bool found = ParseMessageLocation(c.text, file, line);
        EXPECT_EQ(found, c.found) << c.text;
        if (found && c.found) {
            EXPECT_EQ(file, c.file) << c.text;
            EXPECT_EQ(line, c.line) << c.text;
        }
        if (!found) {
            EXPECT_EQ(file, "unchanged") << c.text;
            EXPECT_EQ(line, -12345) << c.text;
        }
    }
}

} // namespace

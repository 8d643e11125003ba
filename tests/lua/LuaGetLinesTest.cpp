// lua_getlines against chunks from the real compiler and sources loaded in the process: the
// depth-first order, stripped chunks, the two-call protocol and an untouched stack.
#include "CLuacFixture.h"
#include "lua/LuaApi.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Line 3's inner function is nested in outer (line 2), which comes before the closure on line 8
// in the main chunk's list: depth first puts inner's entries before the closure's.
const char* const kNestedSource = "local x = 1\n"
                                  "function outer(a)\n"
                                  "  local function inner(b)\n"
                                  "    return b * 2\n"
                                  "  end\n"
                                  "  return inner(a) + 1\n"
                                  "end\n"
                                  "local t = function() return x end\n"
                                  "print(outer(x))\n";

const std::vector<int> kNestedLines = {
    1, 7, 2, 8, 8, 9, 9, 9, 9, 9, 9, // main chunk
    5, 6, 6, 6, 6, 6, 7,             // outer
    4, 4, 5,                         // inner, nested in outer
    8, 8, 8,                         // the closure of line 8
};

class LuaGetLinesTest : public CLuacFixture {
protected:
    void SetUp() override
    {
        CLuacFixture::SetUp();
        L = lua_open();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override
    {
        if (L != nullptr)
            lua_close(L);
        CLuacFixture::TearDown();
    }

    // Both calls of the protocol; checks that neither changes the stack or writes past n.
    std::vector<int> GetLines()
    {
        const int top = lua_gettop(L);
        const void* function = lua_topointer(L, -1);
        int n = lua_getlines(L, nullptr);
        EXPECT_GE(n, 0);
        std::vector<int> lines(static_cast<size_t>(n) + 1, -12345);
        EXPECT_EQ(lua_getlines(L, lines.data()), n);
        EXPECT_EQ(lines.back(), -12345) << "wrote past the count";
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(lua_topointer(L, -1), function);
        lines.pop_back();
        return lines;
    }

    void LoadCompiled(const std::string& source, bool stripped = false)
    {
        Compile(source, stripped);
        ASSERT_EQ(luaL_loadfile(L, (m_dir + "/chunk.out").c_str()), 0) << lua_tostring(L, -1);
    }

    // The lines that `luac -l` prints for each instruction; it lists the functions depth first.
    std::vector<int> ListingLines(const std::string& source)
    {
        std::string in = WriteSource("listed.lua", source);
        std::string listing = m_dir + "/listing.txt";
        EXPECT_EQ(RunLuac({"-l", "-p", in}, listing), 0);
        std::istringstream text(ReadBytes(listing));
        std::vector<int> lines;
        for (std::string row; std::getline(text, row);) {
            int pc = 0, line = 0;
            if (row.size() > 1 && row[0] == '\t' && std::sscanf(row.c_str(), "\t%d\t[%d]", &pc, &line) == 2)
                lines.push_back(line);
        }
        EXPECT_FALSE(lines.empty()) << "no instructions in the listing";
        return lines;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaGetLinesTest, NestedFunctionsComeDepthFirst)
{
    LoadCompiled(kNestedSource);
    EXPECT_EQ(GetLines(), kNestedLines);
}

TEST_F(LuaGetLinesTest, StrippedChunkHasNoLines)
{
    LoadCompiled(kNestedSource, true);
    EXPECT_EQ(lua_getlines(L, nullptr), 0);
    EXPECT_TRUE(GetLines().empty());
}

TEST_F(LuaGetLinesTest, SourceLoadedInProcessGivesTheSameLines)
{
    ASSERT_EQ(luaL_loadbuffer(L, kNestedSource, strlen(kNestedSource), "=nested"), 0);
    EXPECT_EQ(GetLines(), kNestedLines);
}

// Chunks with loops, deep nesting, many constants and strings, against the compiler's listing.
TEST_F(LuaGetLinesTest, AgreesWithTheCompilersListing)
{
    std::string manyFunctions;
    for (int i = 1; i <= 40; ++i)
        manyFunctions += "function f" + std::to_string(i) + "(a, b)\n  local s = \"text " +
                         std::to_string(i) + "\"\n  return a + b * " + std::to_string(i) + ".5, s\nend\n";
    const std::vector<std::string> sources = {
        "",
        "return\n",
        "for i = 1, 10 do\n  if i > 5 then\n    print(i)\n  end\nend\nwhile false do end\n",
        "local function a()\n  local function b()\n    local function c()\n      return function() return 1 end\n"
        "    end\n    return c\n  end\n  return b\nend\nlocal t = { a, function() end, x = a }\n",
        manyFunctions,
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const std::vector<int> expected = ListingLines(source);
        LoadCompiled(source);
        EXPECT_EQ(GetLines(), expected);
        lua_settop(L, 0);
        ASSERT_EQ(luaL_loadbuffer(L, source.data(), source.size(), "=source"), 0);
        EXPECT_EQ(GetLines(), expected);
        lua_settop(L, 0);
    }
}

TEST_F(LuaGetLinesTest, NoLuaFunctionOnTopGivesNothing)
{
    EXPECT_EQ(lua_getlines(L, nullptr), 0);

    lua_pushnumber(L, 7);
    EXPECT_EQ(lua_getlines(L, nullptr), 0);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    int sentinel = 99;
    EXPECT_EQ(lua_getlines(L, &sentinel), 0);
    EXPECT_EQ(sentinel, 99);
    EXPECT_EQ(lua_gettop(L), 2);
}

} // namespace

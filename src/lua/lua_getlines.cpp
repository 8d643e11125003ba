// lua_getlines, the one function the IDE adds to the Lua C API. The packaged library ships no
// internal headers, so the function on the top of the stack is dumped into memory and the line
// tables are read back out of the dump.
#include "lua/ChunkLines.h"
#include "lua/LuaApi.h"
#include "lua/LuaDump.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

bool CollectLines(lua_State* L, std::vector<int>& lines)
{
    std::string bytes;
    if (!DumpLuaFunction(L, bytes))
        return false;
    return ChunkLines::Read(bytes.data(), bytes.size(), lines);
}

} // namespace

int lua_getlines(lua_State* L, int* lines)
{
    try {
        std::vector<int> found;
        if (!CollectLines(L, found))
            return 0;
        if (lines != nullptr)
            std::copy(found.begin(), found.end(), lines);
        return static_cast<int>(found.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

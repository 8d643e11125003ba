// lua_getlines, the one function the IDE adds to the Lua C API. The packaged library ships no
// internal headers, so the function on the top of the stack is dumped into memory and the line
// tables are read back out of the dump.
#include "lua/ChunkLines.h"
#include "lua/LuaApi.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

struct DumpBuffer {
    std::string bytes;
    bool failed = false;
};

// Called by lua_dump from C: an allocation failure must not unwind through Lua's frames.
int AppendToBuffer(lua_State*, const void* data, size_t size, void* context)
{
    auto* buffer = static_cast<DumpBuffer*>(context);
    try {
        buffer->bytes.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        buffer->failed = true;
        return 0;
    }
    return 1;
}

bool CollectLines(lua_State* L, std::vector<int>& lines)
{
    if (lua_gettop(L) < 1 || !lua_isfunction(L, -1) || lua_iscfunction(L, -1))
        return false;
    DumpBuffer buffer;
    if (lua_dump(L, AppendToBuffer, &buffer) == 0 || buffer.failed)
        return false;
    return ChunkLines::Read(buffer.bytes.data(), buffer.bytes.size(), lines);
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

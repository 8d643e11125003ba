// lua_dump into a string, without letting an allocation failure unwind through Lua's frames.
#include "lua/LuaDump.h"

#include <new>

#include "lua/LuaApi.h"

namespace {

struct DumpBuffer {
    std::string& bytes;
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

} // namespace

bool DumpLuaFunction(lua_State* L, std::string& bytes)
{
    if (lua_gettop(L) < 1 || !lua_isfunction(L, -1) || lua_iscfunction(L, -1))
        return false;
    bytes.clear();
    DumpBuffer buffer{bytes};
    return lua_dump(L, AppendToBuffer, &buffer) != 0 && !buffer.failed;
}

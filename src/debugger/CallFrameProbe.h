// Which function a call event enters, read in a few nanoseconds. The packaged Lua 5.0 library
// ships no internal headers, and lua_getinfo("f") costs as much as the hook itself, so the
// callee is read from the state's stack base at the layout of Lua 5.0.3 (the function sits
// in the slot below the base). The layout is checked against lua_getinfo on the first call
// events of the process; if it ever disagrees, the probe turns itself off and lua_getinfo
// answers from then on.
#pragma once

#include "lua/LuaApi.h"

namespace CallFrameProbe {

// The callee of the call event `ar` (its closure's address); null for a value that is not a
// function. Only valid inside a call hook.
const void* Callee(lua_State* L, lua_Debug* ar);

} // namespace CallFrameProbe

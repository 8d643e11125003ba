// Stack levels by lua_getstack: a stack is counted by doubling, then halving, so a deep one
// costs a few dozen probes.
#include "debugger/StackLevels.h"

int StackLevels::Count(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return 0;
    int found = 0;
    int missing = 1;
    while (lua_getstack(L, missing, &ar)) {
        found = missing;
        missing *= 2;
    }
    while (missing - found > 1) {
        int middle = found + (missing - found) / 2;
        if (lua_getstack(L, middle, &ar))
            found = middle;
        else
            missing = middle;
    }
    return found + 1;
}

int StackLevels::FirstFileLevel(lua_State* L, int level, lua_Debug& ar)
{
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.source != nullptr && ar.source[0] == '@' && ar.currentline > 0)
            return level;
    }
    return -1;
}

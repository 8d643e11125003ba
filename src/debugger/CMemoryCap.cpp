// The program's memory cap: its default, the sentinel the collector finalises after every
// collection, and the check it makes there.
#include "debugger/CMemoryCap.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "debugger/GcSentinel.h"

namespace {

constexpr long long kKilobyte = 1024;

int ClampKB(long long kilobytes)
{
    return kilobytes <= 0 ? 1 : kilobytes >= INT_MAX ? INT_MAX : static_cast<int>(kilobytes);
}

} // namespace

int CMemoryCap::DefaultLimitKB()
{
    if (const char* text = std::getenv("CORVEL_MEMORY_LIMIT_MB"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long long megabytes = std::strtoll(text, &end, 10);
        if (*end == '\0' && megabytes > 0)
            return ClampKB(megabytes * kKilobyte);
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return INT_MAX;
    return ClampKB(static_cast<long long>(pages) * pageSize / 2 / kKilobyte);
}

void CMemoryCap::SetLimitMB(long megabytes)
{
    m_nLimitKB.store(megabytes > 0 ? ClampKB(static_cast<long long>(megabytes) * kKilobyte) : DefaultLimitKB());
}

void CMemoryCap::Plant(lua_State* L)
{
    m_bArmed.store(true);
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, OnCollected, 1);
    lua_rawset(L, -3);
    PlantGcSentinel(L, lua_gettop(L));
    lua_pop(L, 1);
}

// A userdata nobody holds is finalised by the next collection, with what survived it counted.
// A collection comes when the count reaches twice what survived the last one; past half the cap
// it comes at the cap instead, so a program is caught there even inside one long C call (each
// string it builds passes the collector's check).
int CMemoryCap::OnCollected(lua_State* L)
{
    const auto* self = static_cast<const CMemoryCap*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (self == nullptr || !self->m_bArmed.load())
        return 0;
    const int limit = self->GetLimitKB();
    if (lua_getgccount(L) >= limit) {
        if (self->m_pHandler != nullptr)
            self->m_pHandler(L);
    } else if (lua_getgcthreshold(L) > limit) {
        lua_setgcthreshold(L, limit);
    }
    if (lua_getmetatable(L, 1) != 0)
        PlantGcSentinel(L, lua_gettop(L));
    return 0;
}

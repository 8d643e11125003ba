// Each function of a dump with its source resolved (a nested function without one of its own
// has its parent's), its first line, and its lines with code in order.
#include "debugger/CChunkFunctions.h"

#include "lua/ChunkLines.h"
#include "lua/LuaDump.h"

#include <algorithm>
#include <new>

bool CChunkFunctions::AddFunction(lua_State* L, const Filter& keep)
{
    std::string bytes;
    if (!DumpLuaFunction(L, bytes))
        return false;
    return AddDump(bytes.data(), bytes.size(), keep);
}

bool CChunkFunctions::AddDump(const char* dump, size_t size, const Filter& keep)
{
    try {
        std::vector<ChunkLines::Function> functions;
        if (!ChunkLines::ReadFunctions(dump, size, functions))
            return false;
        // Parents come before their nested functions, so a parent's source is resolved first.
        for (ChunkLines::Function& read : functions)
            if (read.source.empty() && read.parent >= 0)
                read.source = functions[static_cast<size_t>(read.parent)].source;
        std::map<std::string, bool, std::less<>> kept;   // the filter asked once per source
        for (ChunkLines::Function& read : functions) {
            if (keep) {
                auto known = kept.find(read.source);
                if (known == kept.end())
                    known = kept.emplace(read.source, keep(read.source)).first;
                if (!known->second)
                    continue;
            }
            std::vector<int>& lines = read.lines;
            std::sort(lines.begin(), lines.end());
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
            m_sources[read.source].push_back({read.lineDefined, std::move(lines)});
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const CChunkFunctions::Functions* CChunkFunctions::Find(std::string_view source) const
{
    auto it = m_sources.find(source);
    return it != m_sources.end() ? &it->second : nullptr;
}

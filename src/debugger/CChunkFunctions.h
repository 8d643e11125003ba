// The functions of a loaded chunk as the debugger needs them to decide which ones can reach a
// breakpoint: for each source name, each function's first line and the lines it has code on.
// Read from the chunk's dump (lua_dump), since the library ships no internal headers.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lua/LuaApi.h"

class CChunkFunctions {
public:
    struct Function {
        int lineDefined;
        std::vector<int> lines;   // ascending, no repeats
    };
    using Functions = std::vector<Function>;

    // Forgets every function.
    void Clear() { m_sources.clear(); }
    // Which sources to keep (all when empty): a thousand-file chunk read for one file's
    // breakpoints keeps only that file's functions.
    using Filter = std::function<bool(const std::string& source)>;
    // Adds the functions of the Lua function on the top of the stack (left there). False when
    // it cannot be dumped or read; nothing is added then.
    bool AddFunction(lua_State* L, const Filter& keep = {});
    // Adds the functions of a dump in memory; false for a damaged one (nothing added).
    bool AddDump(const char* dump, size_t size, const Filter& keep = {});

    // The functions whose source name is `source` ("@" and the path), null when none is known.
    const Functions* Find(std::string_view source) const;

private:
    std::map<std::string, Functions, std::less<>> m_sources;
};

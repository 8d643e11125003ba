// The debugged program's standard input as its io library reads it during a run: a stream of
// its own over descriptor 0, whose reads wait with the debugger (CDebugger::ReadProgramInput),
// so that Break pauses a program waiting for input and Stop ends the wait. The standard plug-in
// makes it the io library's stdin; the library closes it with the state.
#pragma once

#include <cstdio>

#include "lua/LuaApi.h"

class CProgramStdin {
public:
    // A new stream, or null when none can be made.
    static std::FILE* Open();
    // The same for the plug-in, from the registry ("corvel.stdin"): a light userdata or nil.
    // Given the io library's stdin handle (argument 1), the stream is put into it at once.
    static int OpenForProgram(lua_State* L);
};

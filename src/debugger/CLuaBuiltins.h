// The three built-in globals of every state that runs a user's program, in the debugger and in
// the stand-alone interpreter alike: _ALERT (output), _ERRORMESSAGE (the stack traceback) and
// loadlib (plug-in modules). What they write to and where modules are kept is the host's.
#pragma once

#include <cstddef>
#include <string>

#include <corvel/plugin.h>

#include "lua/LuaApi.h"
#include "platform/DynamicLibrary.h"

class ILuaBuiltinHost {
public:
    virtual ~ILuaBuiltinHost() = default;
    // _ALERT's text and its line break, as two writes. Every one of the `length` bytes is
    // written: a Lua string may hold NUL bytes.
    virtual void WriteOutput(const char* text, size_t length) = 0;
    // The traceback text of _ERRORMESSAGE and its line break, as two writes (`length` bytes).
    virtual void WriteError(const char* text, size_t length) = 0;
    // The window handed to LuaRegister (null outside the IDE).
    virtual HWND GetWindow() = 0;
    // Whether one more module can be recorded; checked before LuaRegister is called.
    virtual bool CanRecordModule() = 0;
    virtual void RecordModule(DynamicLibrary::Module module) = 0;
};

namespace CLuaBuiltins {

// The host the built-ins of this process use (Lua gives C functions no context).
void SetHost(ILuaBuiltinHost* host);

// Registers _ALERT, _ERRORMESSAGE and loadlib, in that order, as globals.
void Register(lua_State* L);

int Alert(lua_State* L);
int ErrorMessage(lua_State* L);
int LoadLib(lua_State* L);
// What _ERRORMESSAGE writes for the error value on the top of L, with the traceback of the
// thread `stack` from `level` on as its level 1 (for an error that has not reached it yet).
void WriteTracebackOf(lua_State* L, lua_State* stack, int level);

} // namespace CLuaBuiltins

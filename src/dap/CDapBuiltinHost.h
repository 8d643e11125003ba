// The host of the built-ins during a DAP debug run: the engine's own, with the traceback of
// _ERRORMESSAGE marked on its way to the frame, so the client gets it as error output.
#pragma once

#include "debugger/CLuaBuiltins.h"

class CDapDebugFrame;
class CLuaDebugEngine;

class CDapBuiltinHost : public ILuaBuiltinHost {
public:
    CDapBuiltinHost(CLuaDebugEngine& engine, CDapDebugFrame& frame) : m_engine(engine), m_frame(frame) {}
    // The engine installs itself as host when it opens a state; this takes its place after.
    void Install();

    void WriteOutput(const char* text) override;
    void WriteError(const char* text) override;
    HWND GetWindow() override;
    bool CanRecordModule() override;
    void RecordModule(DynamicLibrary::Module module) override;

private:
    CLuaDebugEngine& m_engine;
    CDapDebugFrame& m_frame;
};

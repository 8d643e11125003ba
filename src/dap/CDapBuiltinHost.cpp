// Forwards every built-in's request to the engine; only the traceback's texts are marked.
#include "dap/CDapBuiltinHost.h"

#include "dap/CDapDebugFrame.h"
#include "debugger/CLuaDebugEngine.h"

void CDapBuiltinHost::Install()
{
    CLuaBuiltins::SetHost(this);
}

void CDapBuiltinHost::WriteOutput(const char* text)
{
    m_engine.WriteOutput(text);
}

// The mark surrounds the engine's call, so the frame can tell this text from plain output as it
// passes. It is set back to null at once, since the pointer is only borrowed from the caller.
void CDapBuiltinHost::WriteError(const char* text)
{
    m_frame.SetErrorText(text);
    m_engine.WriteError(text);
    m_frame.SetErrorText(nullptr);
}

HWND CDapBuiltinHost::GetWindow()
{
    return m_engine.GetWindow();
}

bool CDapBuiltinHost::CanRecordModule()
{
    return m_engine.CanRecordModule();
}

void CDapBuiltinHost::RecordModule(DynamicLibrary::Module module)
{
    m_engine.RecordModule(module);
}

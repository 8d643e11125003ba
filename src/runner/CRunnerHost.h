// The host of the built-ins in the stand-alone interpreter: output to stdout, tracebacks to
// stderr, no window, and the plug-in modules a program loads, freed when it has ended.
#pragma once

#include <vector>

#include "debugger/CLuaBuiltins.h"

class CRunnerHost : public ILuaBuiltinHost {
public:
    // As many plug-ins as a debug run may load.
    static constexpr size_t kMaxModules = 8192;

    CRunnerHost();
    ~CRunnerHost() override;
    CRunnerHost(const CRunnerHost&) = delete;
    CRunnerHost& operator=(const CRunnerHost&) = delete;

    void WriteOutput(const char* text, size_t length) override;
    void WriteError(const char* text, size_t length) override;
    HWND GetWindow() override;
    bool CanRecordModule() override;
    void RecordModule(DynamicLibrary::Module module) override;

    // Last loaded first; call after the state that uses them is closed.
    void FreeModules();

private:
    std::vector<DynamicLibrary::Module> m_modules;
};

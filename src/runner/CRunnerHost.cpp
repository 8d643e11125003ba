// The stand-alone interpreter's built-in host: plain stdout and stderr, kept in order by
// flushing the output before an error is written.
#include "runner/CRunnerHost.h"

#include <cstdio>

CRunnerHost::CRunnerHost()
{
    m_modules.reserve(16);
}

CRunnerHost::~CRunnerHost()
{
    FreeModules();
}

void CRunnerHost::WriteOutput(const char* text, size_t length)
{
    std::fwrite(text, 1, length, stdout);
}

void CRunnerHost::WriteError(const char* text, size_t length)
{
    std::fflush(stdout);
    std::fwrite(text, 1, length, stderr);
}

HWND CRunnerHost::GetWindow()
{
    return nullptr;
}

bool CRunnerHost::CanRecordModule()
{
    return m_modules.size() < kMaxModules;
}

void CRunnerHost::RecordModule(DynamicLibrary::Module module)
{
    m_modules.push_back(module);
}

void CRunnerHost::FreeModules()
{
    while (!m_modules.empty()) {
        DynamicLibrary::Free(m_modules.back());
        m_modules.pop_back();
    }
}

// The state of a debug run: opening it with the built-ins and the hook, running the chunk,
// closing it with the plug-ins it loaded, and the built-ins' view of the run.
#include "debugger/CLuaDebugEngine.h"

#include "debugger/CFunctionBreakpoints.h"
#include "debugger/DebugMessages.h"
#include "debugger/DebugTexts.h"

// Atomic: an agent makes and ends engines on several threads of its own.
std::atomic<CLuaDebugEngine*> theEngine{nullptr};

CLuaDebugEngine::CLuaDebugEngine() : m_L(nullptr), m_nModules(0)
{
    theEngine.store(this);
}

CLuaDebugEngine::~CLuaDebugEngine()
{
    CLuaDebugEngine* self = this;
    theEngine.compare_exchange_strong(self, nullptr);
}

int CLuaDebugEngine::Open(const std::string& chunkPath)
{
    if (m_L != nullptr)
        Close();
    m_nRunStatus = 0;
    m_L = lua_open();
    if (m_L == nullptr)
        return 0;
    CLuaBuiltins::SetHost(this);
    CLuaBuiltins::Register(m_L);
    m_memoryCap.Plant(m_L);
    lua_sethook(m_L, DebugHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    if (luaL_loadfile(m_L, chunkPath.c_str()) != 0) {
        const char* message = lua_tostring(m_L, -1);
        Notify(WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(message ? message : ""));
        Notify(WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>("\n"));
        return 0;
    }
    return 1;
}

int CLuaDebugEngine::Run()
{
    if (m_L == nullptr)
        return 1;
    // The first traced instruction after lua_sethook only arms the hook; an empty chunk takes
    // that swallowed event, so the program's first line is seen.
    if (luaL_loadbuffer(m_L, "", 0, "=") == 0)
        lua_pcall(m_L, 0, 0, 0);
    else
        lua_pop(m_L, 1);
    int chunk = lua_gettop(m_L);
    lua_pushstring(m_L, "_ERRORMESSAGE");
    lua_gettable(m_L, LUA_GLOBALSINDEX);
    lua_pushcclosure(m_L, ReportUncaughtError, 1);
    lua_insert(m_L, chunk);
    m_nRunStatus = lua_pcall(m_L, 0, LUA_MULTRET, chunk);
    if (m_nRunStatus == LUA_ERRMEM)
        ReportOutOfMemory();
    return 1;
}

void CLuaDebugEngine::ReportOutOfMemory()
{
    m_nRunStatus = LUA_ERRMEM;
    Notify(WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(DebugTexts::kOutOfMemory));
}

void CLuaDebugEngine::Close()
{
    if (m_bAdopted) {
        m_L = nullptr;
        m_bAdopted = false;
    } else if (m_L != nullptr) {
        // Finalizers run by lua_close must not reach the hook of a run that is ending.
        lua_sethook(m_L, nullptr, 0, 0);
        CFunctionBreakpoints::StopPlanting();
        m_memoryCap.Disarm();
        lua_close(m_L);
        m_L = nullptr;
    }
    m_pStopL = nullptr;
    m_arrRowLevels.clear();
    while (m_nModules > 0)
        DynamicLibrary::Free(m_hModules[--m_nModules]);
}

void CLuaDebugEngine::WriteOutput(const char* text, size_t length)
{
    Notify(WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(text), static_cast<intptr_t>(length));
}

void CLuaDebugEngine::WriteError(const char* text, size_t length)
{
    m_pErrorText.store(text);
    SendMessage(m_hWndError, WM_DEBUG_OUTPUT, reinterpret_cast<uintptr_t>(text), static_cast<intptr_t>(length));
    m_pErrorText.store(nullptr);
}

void CLuaDebugEngine::RecordModule(DynamicLibrary::Module module)
{
    if (m_nModules < kMaxModules)
        m_hModules[m_nModules++] = module;
    else
        DynamicLibrary::Free(module);
}

intptr_t CLuaDebugEngine::Notify(unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return SendMessage(m_hWnd, msg, wParam, lParam);
}

lua_State* CLuaDebugEngine::InspectState() const
{
    if (m_L == nullptr)
        return nullptr;
    return m_pStopL != nullptr ? m_pStopL : m_L;
}

// The Lua side of a debug run: the state with its three built-ins and the debug hook, the
// plug-in modules it loaded, and the inspection of a paused program (call stack, locals,
// watches, value tips).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <corvel/plugin.h>

#include "debugger/CLuaBuiltins.h"
#include "debugger/CMemoryCap.h"
#include "lua/LuaApi.h"
#include "platform/DynamicLibrary.h"

class CLuaDebugEngine : public ILuaBuiltinHost {
public:
    static constexpr int kMaxModules = 8192;
    static constexpr std::size_t kRowTextSize = 256;
    static constexpr std::size_t kValueTextSize = 64;
    static constexpr std::size_t kWatchResultSize = 256;
    static constexpr std::size_t kHoverTextSize = 1000;

    CLuaDebugEngine();
    // Does not close a state: the run's exit path does.
    virtual ~CLuaDebugEngine();
    CLuaDebugEngine(const CLuaDebugEngine&) = delete;
    CLuaDebugEngine& operator=(const CLuaDebugEngine&) = delete;

    // A fresh state with the built-ins and the hook, and the chunk loaded on its stack. 1 when
    // it loaded; 0 when it did not (the loader's message has gone to the Debug output).
    int Open(const std::string& chunkPath);
    // Runs the loaded chunk under a protected call whose error function stops at the error
    // (when that is on), then calls _ERRORMESSAGE.
    int Run();
    // The end of a run that ran out of memory: its text in the Debug output, and its status.
    void ReportOutOfMemory();
    // Closes the state, then frees the plug-in modules last first. An adopted state is only
    // let go: it is its host's.
    void Close();
    // Inspects a state a host program made and runs (the agent): no built-ins, no cap, no chunk.
    void Adopt(lua_State* L)
    {
        Close();
        m_L = L;
        m_bAdopted = true;
        m_nRunStatus = 0;
    }

    // The hook installed on every debug state; it hands the events to theDebugger.
    static void DebugHook(lua_State* L, lua_Debug* ar);

    // Inspection. ListCallStack runs on the worker inside the hook; the others on the
    // user-interface thread while the worker is blocked. Each leaves the stack as it found it.
    void ListCallStack(lua_State* L);
    void ListLocals();
    // Compiles and runs `chunk`, writes its result text (cut to `size`); nonzero on success.
    int Evaluate(const char* chunk, char* out, std::size_t size = kWatchResultSize);
    // The same evaluation, its last value left on top of the inspected stack: 1. On a failure
    // 0, the stack as it was and the reason in `error` (cut to `size`).
    int EvaluateValue(const char* chunk, char* error, std::size_t size = kWatchResultSize);
    // The value text of a local or field: a number "%f", a string its first 63 characters,
    // anything else empty.
    static std::string ValueTextOf(lua_State* L, int index);
    // The value tip of a local of the selected level or a global; 1 when found, 0 when not
    // (then `out` is untouched).
    int DescribeName(const char* name, char* out, std::size_t size = kHoverTextSize);
    // "%s : %.64s": the type name and value text of the value at `index`.
    void FormatValue(char* out, std::size_t size, int index);
    void ExposeLocals();
    void RestoreGlobals();

    // The stack level of the selected call-stack row (asked of the frame), -1 for none.
    int SelectedLevel();

    // Where notifications go (the controller's m_hWndMain), and where the traceback goes (the
    // same frame, with no batching of output on the way).
    void SetWindow(HWND window, HWND errorWindow = nullptr)
    {
        m_hWnd = window;
        m_hWndError = errorWindow != nullptr ? errorWindow : window;
    }
    // The thread the program stopped in; inspection reads that thread's stack.
    void SetStopThread(lua_State* L) { m_pStopL = L; }
    // The row whose level is used while the frame has no selection (row 0 while a stop
    // refreshes the watches, so their values see the stop level's locals); -1 for none.
    void SetFallbackRow(int row) { m_nFallbackRow = row; }
    // The status of the last run's protected call (0 when the program ended without error).
    int GetRunStatus() const { return m_nRunStatus; }
    bool IsOpen() const { return m_L != nullptr; }
    // The cap on the program's memory, planted in every state Open makes.
    CMemoryCap& GetMemoryCap() { return m_memoryCap; }
    const CMemoryCap& GetMemoryCap() const { return m_memoryCap; }
    const std::vector<int>& GetRowLevels() const { return m_arrRowLevels; }
    // The thread whose stack inspection reads (the stop's thread), null without a state.
    lua_State* GetInspectState() const { return InspectState(); }

    // Whether `text` is the traceback being written now (its send is in progress).
    bool IsErrorText(const char* text) const { return text != nullptr && text == m_pErrorText.load(); }

    // ILuaBuiltinHost
    void WriteOutput(const char* text, size_t length) override;
    void WriteError(const char* text, size_t length) override;
    HWND GetWindow() override { return m_hWnd; }
    bool CanRecordModule() override { return m_nModules < kMaxModules; }
    void RecordModule(DynamicLibrary::Module module) override;

    // The run's main thread, null without a state; the plug-in modules loaded in it.
    lua_State* GetState() const { return m_L; }
    int GetModuleCount() const { return m_nModules; }

private:
    // The controller runs the state's chunk on its worker and tunes its hook.
    friend class CDebugger;

    lua_State* m_L;
    bool m_bAdopted = false;
    // Only the first m_nModules are ever read: left uncleared, the table's pages are not touched
    // at every start.
    DynamicLibrary::Module m_hModules[kMaxModules];
    int m_nModules;

    intptr_t Notify(unsigned int msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    lua_State* InspectState() const;
    // The run's error function (CDebuggerErrorStop.cpp).
    static int ReportUncaughtError(lua_State* L);

    HWND m_hWnd = nullptr;
    HWND m_hWndError = nullptr;
    lua_State* m_pStopL = nullptr;
    int m_nRunStatus = 0;
    int m_nFallbackRow = -1;
    std::atomic<const char*> m_pErrorText{nullptr};
    CMemoryCap m_memoryCap;
    std::vector<int> m_arrRowLevels;   // stack level of each call-stack row
};

extern std::atomic<CLuaDebugEngine*> theEngine;

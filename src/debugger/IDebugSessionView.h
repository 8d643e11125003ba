// What a front end shows of a debug session. CDebugSession tells its view in batches: a stop
// arrives as one call per pane (position, call stack, locals, watches) followed by the mode,
// never as the worker's message-by-message listing. Every call runs on the session's thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CProjectFile;

struct DebugStackRow {
    std::string text;   // the row's display text
    std::string file;   // the level's source file, an absolute path
    int line;           // the level's current line, 1-based
};

struct DebugLocalRow {
    std::string name;
    std::string type;    // the Lua type name ("nil", "number", "table", ...)
    std::string value;   // the value's text
    int reference = 0;   // > 0: the value opens (CDebugSession::ListChildren), while the stop lasts
};

struct DebugWatchRow {
    std::string expression;
    std::string result;   // empty while the program is not paused
    int reference = 0;    // > 0: the result opens, as a local's value does
};

// Who wrote a piece of Debug output.
enum class DebugOutputKind {
    Program,   // the program (print, _ALERT, plug-ins) and the loader's messages
    Error,     // the traceback of a run-time error
    Exit,      // the exit line of a run
};

class IDebugSessionView {
public:
    virtual ~IDebugSessionView() = default;

    // The user-interface mode changed (UIMODE_...); `previous` is the one it left.
    virtual void OnModeChanged(int mode, int previous) = 0;
    // The line to show in its editor: the stop's, or the selected row's.
    virtual void OnShowPosition(const std::string& file, int line) = 0;
    // The rows of the paused program's call stack and the selected row (-1 for none).
    virtual void OnCallStack(const std::vector<DebugStackRow>& rows, int selection) = 0;
    virtual void OnLocals(const std::vector<DebugLocalRow>& locals) = 0;
    virtual void OnWatches(const std::vector<DebugWatchRow>& watches) = 0;
    // `length` bytes of the program's output: every byte it wrote, NUL bytes included.
    virtual void OnOutput(const char* text, size_t length, DebugOutputKind kind) = 0;
    // The worker of a run has ended and is released; `status` as CDebugger::GetExitStatus.
    virtual void OnRunEnded(int status) = 0;

    // What the debugger asks of the user interface besides the notifications.
    virtual void ActivateDebugTab() {}
    virtual void ClearDebugTab() {}
    virtual void ShowMessage(const std::string& text) = 0;
    // The project entry and 1-based caret line of the Run To Cursor target; false for none.
    virtual bool GetCursorTarget(CProjectFile*& entry, int& caretLine)
    {
        (void)entry;
        (void)caretLine;
        return false;
    }
    // Called by Go before it builds (the IDE saves its modified documents here).
    virtual void BeforeBuild() {}
};

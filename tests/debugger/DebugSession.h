// A debug run driven the way every front end drives it: the real debug session with a view that
// records what it is told and a tap that logs every message with its payload, the session's
// carrier owned by the test thread (the user-interface thread here), and a real project built
// with the real luac.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger/CDebugSession.h"
#include "debugger/CDebugger.h"
#include "debugger/DebugMessages.h"
#include "debugger/IDebugNotifications.h"
#include "debugger/IDebugSessionView.h"
#include "platform/CMessageCarrier.h"
#include "platform/Path.h"
#include "project/BuildTestProject.h"

// The front end of the tests: a view over the real session that records what it is told, and a
// tap in front of the session that logs every message with its payload.
class CRecordingView : public IMessageReceiver, public IDebugSessionView {
public:
    struct Row {
        std::string text;
        std::string file;
        int line;
    };

    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override
    {
        Record(msg, wParam, lParam);
        const intptr_t result = session->WindowProc(msg, wParam, lParam);
        if (onMessage)
            onMessage(msg);
        return result;
    }

    // IDebugSessionView
    void OnModeChanged(int mode, int) override
    {
        uiMode = mode;
        modes.push_back(mode);
    }
    void OnShowPosition(const std::string& file, int line) override { positions.push_back(Where(file.c_str(), line)); }
    void OnCallStack(const std::vector<DebugStackRow>& stack, int row) override
    {
        rows.clear();
        for (const DebugStackRow& r : stack)
            rows.push_back({r.text, r.file, r.line});
        selection = row;
    }
    void OnLocals(const std::vector<DebugLocalRow>& list) override
    {
        locals.clear();
        for (const DebugLocalRow& local : list)
            locals.push_back(local.name + "|" + local.type + "|" + local.value);
    }
    void OnWatches(const std::vector<DebugWatchRow>& list) override
    {
        watchResults.clear();
        for (const DebugWatchRow& watch : list)
            watchResults.push_back(watch.result);
    }
    void OnOutput(const char* text, size_t length, DebugOutputKind kind) override
    {
        output.append(text, length);
        kinds.push_back(kind);
    }
    void OnRunEnded(int status) override { endings.push_back(status); }
    void ActivateDebugTab() override { uiCalls.push_back("ActivateDebugTab"); }
    void ClearDebugTab() override
    {
        uiCalls.push_back("ClearDebugTab");
        output.clear();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool GetCursorTarget(CProjectFile*& entry, int& caretLine) override
    {
        if (cursorEntry == nullptr)
            return false;
        entry = cursorEntry;
        caretLine = cursorLine;
        return true;
    }

    CDebugSession* session = nullptr;
    // Every message, as "NUMBER PAYLOAD"; files appear by their file name.
    std::vector<std::string> log;
    std::string output;   // the Debug tab
    std::vector<DebugOutputKind> kinds;
    std::vector<std::string> uiCalls;
    std::vector<std::string> messages;
    std::vector<std::string> positions;   // "file:line" of each position shown
    std::vector<int> endings;
    int uiMode = UIMODE_PROJECT;
    std::vector<int> modes;   // every mode change, in order
    int selection = -1;
    std::vector<Row> rows;
    std::vector<std::string> locals;   // "name|type|value" of the last listing told
    std::vector<std::string> watchResults;
    CProjectFile* cursorEntry = nullptr;
    int cursorLine = 0;
    // Called after the message was answered and recorded.
    std::function<void(unsigned int)> onMessage;

private:
    static std::string Where(const char* file, int line)
    {
        return Path::FileName(file) + ":" + std::to_string(line);
    }

    void Log(unsigned int msg, const std::string& payload = "")
    {
        log.push_back(payload.empty() ? std::to_string(msg) : std::to_string(msg) + " " + payload);
    }

    void Record(unsigned int msg, uintptr_t wParam, intptr_t lParam)
    {
        const char* text = reinterpret_cast<const char*>(wParam);
        switch (msg) {
        case WM_DEBUG_OUTPUT:
            log.push_back(std::to_string(msg) + " " + std::string(text, DebugOutputLength(text, lParam)));
            break;
        case WM_DEBUG_QUERY_BREAKPOINT:
        case WM_DEBUG_SHOW_POSITION:
            Log(msg, Where(text, static_cast<int>(lParam)));
            break;
        case WM_DEBUG_ADD_CALLSTACK: {
            const auto* entry = reinterpret_cast<const CallStackEntry*>(wParam);
            Log(msg, Where(entry->file, entry->line));
            break;
        }
        case WM_DEBUG_SELECT_CALLSTACK:
            Log(msg, std::to_string(static_cast<intptr_t>(wParam)));
            break;
        case WM_DEBUG_ADD_LOCAL: {
            const auto* entry = reinterpret_cast<const LocalVariableEntry*>(wParam);
            Log(msg, std::string(entry->name) + "|" + entry->type + "|" + entry->value);
            break;
        }
        default:
            Log(msg);
        }
    }
};

class DebugSession {
public:
    DebugSession() { frame.session = &session; }

    // Writes a source into the project (its path, absolute).
    std::string Add(const std::string& name, const std::string& text) { return build.AddSource(name, text); }
    CProjectFile& Entry(const std::string& name) { return *build.project.FindFile(Path::Join(build.dir, name)); }
    void Break(const std::string& name, int line) { Entry(name).AddBreakpoint(line); }

    // Go: build, prepare, start. False when the build failed or a run is active.
    bool Go()
    {
        if (session.IsRunActive())
            return false;
        if (!session.Build()) {
            ADD_FAILURE() << build.ui.buildText;
            return false;
        }
        frame.log.clear();
        return session.Start();
    }

    // Serves the carrier until the program is paused (true) or its worker has ended (false).
    bool WaitStop()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            while (carrier.PumpMessage()) {
            }
            if (debugger.IsPaused() && frame.uiMode == UIMODE_BREAK)
                return true;
            if (!debugger.IsRunActive()) {
                while (carrier.PumpMessage()) {
                }
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run neither paused nor ended";
                debugger.StopDebugging();
                return false;
            }
            carrier.WaitMessage(2);
        }
    }

    // Serves the carrier until the worker has ended.
    void WaitEnd()
    {
        while (WaitStop())
            debugger.Resume();
    }

    // "file:line" of the last stop.
    std::string Stop() const
    {
        for (auto it = frame.log.rbegin(); it != frame.log.rend(); ++it)
            if (it->rfind("1027 ", 0) == 0)
                return it->substr(5);
        return "";
    }

    // The log entries with the given message numbers, from `from` on.
    std::vector<std::string> Messages(std::initializer_list<int> numbers, size_t from = 0) const
    {
        std::vector<std::string> picked;
        for (size_t i = from; i < frame.log.size(); ++i)
            for (int number : numbers)
                if (frame.log[i].rfind(std::to_string(number), 0) == 0)
                    picked.push_back(frame.log[i]);
        return picked;
    }

    BuildTestProject build;
    CRecordingView frame;
    CDebugSession session{build.project, frame, &frame};
    CDebugger& debugger = session.GetDebugger();
    CMessageCarrier& carrier = session.GetCarrier();
};

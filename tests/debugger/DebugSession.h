// A debug run driven the way the IDE drives it, without a window: a headless frame that
// answers every notification as the main frame would and records each one with its payload,
// a carrier owned by the test thread (the user-interface thread here), a controller and a
// real project built with the real luac.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debugger/CDebugger.h"
#include "debugger/DebugMessages.h"
#include "debugger/IDebugNotifications.h"
#include "debugger/IDebuggerUI.h"
#include "platform/CMessageCarrier.h"
#include "platform/Path.h"
#include "project/BuildTestProject.h"

class CHeadlessFrame : public IMessageReceiver, public IDebugNotifications, public IDebuggerUI {
public:
    struct Row {
        std::string text;
        std::string file;
        int line;
    };

    explicit CHeadlessFrame(CProject& project) : m_project(project) {}

    intptr_t WindowProc(unsigned int msg, uintptr_t wParam, intptr_t lParam) override
    {
        return Handled(msg, DispatchDebugMessage(*this, msg, wParam, lParam));
    }

    // IDebugNotifications: each call is recorded, then answered as the main frame would.
    void OnDebugOutput(const char* text) override
    {
        log.push_back(std::to_string(WM_DEBUG_OUTPUT) + " " + text);
        output += text;
    }
    bool OnQueryBreakpoint(const char* file, int line) override
    {
        Log(WM_DEBUG_QUERY_BREAKPOINT, Where(file, line));
        return m_project.IsBreakpoint(file, line);
    }
    void OnShowPosition(const char* file, int line) override { Log(WM_DEBUG_SHOW_POSITION, Where(file, line)); }
    void OnDebugRunning() override { SwitchMode(WM_DEBUG_RUNNING, UIMODE_RUN); }
    void OnDebugPaused() override
    {
        Log(WM_DEBUG_PAUSED);
        uiMode = UIMODE_BREAK;
    }
    void OnDebugExited() override { SwitchMode(WM_DEBUG_EXITED, UIMODE_PROJECT); }
    void OnClearCallStack() override
    {
        Log(WM_DEBUG_CLEAR_CALLSTACK);
        ClearRows();
    }
    void OnAddCallStack(const CallStackEntry& entry) override
    {
        Log(WM_DEBUG_ADD_CALLSTACK, Where(entry.file, entry.line));
        rows.push_back({entry.text, entry.file, entry.line});
    }
    void OnSelectCallStack(int row) override
    {
        Log(WM_DEBUG_SELECT_CALLSTACK, std::to_string(row));
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return;
        selection = row;
        debugger->ShowLocals();
    }
    int OnGetLevel() override
    {
        Log(WM_DEBUG_GET_LEVEL);
        return selection;
    }
    void OnClearLocals() override
    {
        Log(WM_DEBUG_CLEAR_LOCALS);
        locals.clear();
    }
    void OnAddLocal(const LocalVariableEntry& entry) override
    {
        std::string local = std::string(entry.name) + "|" + entry.type + "|" + entry.value;
        Log(WM_DEBUG_ADD_LOCAL, local);
        locals.push_back(local);
    }
    void OnRefreshWatches() override
    {
        Log(WM_DEBUG_REFRESH_WATCHES);
        watchResults.clear();
        for (const std::string& watch : watches)
            watchResults.push_back(debugger->EvaluateWatch(watch));
    }

    // IDebuggerUI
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

    // Every message, as "NUMBER PAYLOAD"; files appear by their file name.
    std::vector<std::string> log;
    std::string output;   // the Debug tab
    std::vector<std::string> uiCalls;
    std::vector<std::string> messages;
    int uiMode = UIMODE_PROJECT;
    int selection = -1;
    std::vector<Row> rows;
    std::vector<std::string> locals;   // "name|type|value" of the last listing
    std::vector<std::string> watches;
    std::vector<std::string> watchResults;
    CDebugger* debugger = nullptr;
    CProjectFile* cursorEntry = nullptr;
    int cursorLine = 0;
    // Called inside the handler, after the message was answered and recorded.
    std::function<void(unsigned int)> onMessage;

private:
    static std::string Where(const char* file, int line)
    {
        return Path::FileName(file) + ":" + std::to_string(line);
    }

    void ClearRows()
    {
        rows.clear();
        selection = -1;
    }

    void Log(unsigned int msg, const std::string& payload = "")
    {
        log.push_back(payload.empty() ? std::to_string(msg) : std::to_string(msg) + " " + payload);
    }

    void SwitchMode(unsigned int msg, int mode)
    {
        Log(msg);
        uiMode = mode;
        ClearRows();
    }

    intptr_t Handled(unsigned int msg, intptr_t result)
    {
        if (onMessage)
            onMessage(msg);
        return result;
    }

    CProject& m_project;
};

class DebugSession {
public:
    DebugSession()
    {
        frame.debugger = &debugger;
        debugger.Attach(&build.project, &frame, &carrier);
    }

    // Writes a source into the project (its path, absolute).
    std::string Add(const std::string& name, const std::string& text) { return build.AddSource(name, text); }
    CProjectFile& Entry(const std::string& name) { return *build.project.FindFile(Path::Join(build.dir, name)); }
    void Break(const std::string& name, int line) { Entry(name).AddBreakpoint(line); }

    // Go: build, prepare, start. False when the build failed or a run is active.
    bool Go()
    {
        if (debugger.IsRunActive())
            return false;
        if (!build.project.BuildProject()) {
            ADD_FAILURE() << build.ui.buildText;
            return false;
        }
        frame.log.clear();
        return debugger.PrepareRun() && debugger.StartWorker();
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
    CHeadlessFrame frame{build.project};
    CMessageCarrier carrier{frame};
    CDebugger debugger;
};

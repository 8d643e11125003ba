// What the panes ask of a debug session while the program is paused: select a call stack row,
// open values, assign them, edit the watches, read a value tip. The IDE's own runs
// (CDebugSession) and a session attached to a host's agent answer the same calls, so the panes
// never know which one they show.
#pragma once

#include <string>
#include <vector>

#include "debugger/CVariableTree.h"
#include "debugger/DebugVariable.h"

class IPausedSession {
public:
    virtual ~IPausedSession() = default;

    // Selects a row as the call stack pane does: its position shown, its locals listed and the
    // watches evaluated, each told to the view. False when there is no such row.
    virtual bool SelectRow(int row) = 0;
    // The program waits in a stop and the front end has been told so.
    virtual bool IsPaused() const = 0;
    // The references of the selected level's locals and upvalues (0 when none).
    virtual int GetLocalsScope() const = 0;
    virtual int GetUpvaluesScope() const = 0;
    // The children of a reference, at most `limit` of them and a row for the rest.
    virtual bool ListChildren(int reference, std::vector<DebugVariable>& children,
                              int limit = CVariableTree::kPaneFields) = 0;
    // Child `index` of `reference` gets the value of `expression`; false with the reason.
    virtual bool SetVariable(int reference, int index, const std::string& expression, std::string& error) = 0;
    // Watches: 0-based indexes; editing one while paused evaluates it at once.
    virtual void AddWatch(const std::string& expression) = 0;
    virtual bool EditWatch(int index, const std::string& expression) = 0;
    virtual bool RemoveWatch(int index) = 0;
    // The value tip of a name; false when it names nothing or the program is not paused.
    virtual bool GetHoverText(const std::string& name, std::string& text) = 0;
};

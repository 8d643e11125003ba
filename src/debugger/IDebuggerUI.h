// What the debugger needs of the user interface besides the notification messages: the Debug
// tab, message boxes and the run-to-cursor target. The IDE implements it with its panes and
// views; corvel-cli and the tests with the terminal or fakes.
#pragma once

#include <string>

class CProjectFile;

class IDebuggerUI {
public:
    virtual ~IDebuggerUI() = default;

    // The Debug tab (view 1) of the output pane: brought forward if it is not, and emptied.
    virtual void ActivateDebugTab() = 0;
    virtual void ClearDebugTab() = 0;

    // Message box with the application name as caption and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;

    // The project entry of the active Lua view's document and the view's 1-based caret line;
    // false when no Lua view is active or its document is not a file of the project.
    virtual bool GetCursorTarget(CProjectFile*& entry, int& caretLine) = 0;
};

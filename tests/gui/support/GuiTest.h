// What every window test needs: serving the event loop, waiting for a condition, screenshots,
// a scratch directory, and answering message boxes without showing them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "editor/DialogHooks.h"

class wxPoint;
class wxUIActionSimulator;
class wxWindow;

// Serves the event loop (events, CallAfter, idle) for about `milliseconds`; at least once.
void PumpEvents(int milliseconds = 0);
// Serves events until `done` holds or the time is up; the result of `done` at the end.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);
// The whole screen as CORVEL_SCREENSHOT_DIR/NAME.png; returns the path.
std::string SaveScreenshot(const std::string& name);
// A new empty directory under the system's temporary directory, removed with its contents
// when the object goes.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// While alive, every message box is recorded and answered with the next queued answer, or with
// `fallback` when none is queued (wxOK, wxYES, wxNO or wxCANCEL).
class CMessageBoxAnswers {
public:
    explicit CMessageBoxAnswers(int fallback = wxOK);
    ~CMessageBoxAnswers();
    void Queue(int answer) { m_answers.push_back(answer); }
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::deque<int> m_answers;
    std::vector<std::string> m_texts;
    int m_nFallback;
    MessageBoxHook m_previous;
};

// Real key presses for `text`, key by key on the X server's US layout: capitals and shifted
// symbols with Shift, a line break as Return; then the events are served for `settle` ms.
void TypeKeys(wxUIActionSimulator& input, const std::string& text, int settle = 100);
// A real click (or double-click) at a point of a window's client area.
void ClickAt(wxUIActionSimulator& input, wxWindow* window, const wxPoint& client, bool twice = false);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The one-line input field under the Debug tab: Enter sends the typed line with its line end to
// the debugged program's standard input, Ctrl+D sends the end of that input. Where the text goes
// is the owner's; the field knows its keys, and keeps asking the owner to write what the
// program has not taken yet.
#pragma once

#include <functional>
#include <string>

#include <wx/textctrl.h>
#include <wx/timer.h>

class CProgramInputBox : public wxTextCtrl {
public:
    struct Handlers {
        // Takes a line (with "\n"); true when part of what was sent still waits to be written.
        std::function<bool(const std::string& line)> send;
        // Writes what waits; true while something still does.
        std::function<bool()> flush;
        // The end of the input.
        std::function<void()> end;
    };

    explicit CProgramInputBox(wxWindow* parent);
    ~CProgramInputBox() override;

    void SetHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

private:
    void OnEnter(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFlushTimer(wxTimerEvent& event);
    void FlushLater(bool waiting);

    Handlers m_handlers;
    wxTimer m_flushTimer;
};

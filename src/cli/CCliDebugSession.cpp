// corvel-cli run and debug: the core's debug session driven from the CLI's main thread, which
// serves the run's messages while it waits for the run or for the next command line.
#include "cli/CCliDebugSession.h"

#include <algorithm>
#include <cstring>

#include "cli/CCliCommandReader.h"
#include "cli/CCliProjectUI.h"
#include "cli/CliProject.h"
#include "cli/CliSessionWords.h"
#include "platform/CFileLock.h"
#include "project/CProjectFile.h"

namespace {

using namespace CliSessionWords;

// Commands that act on a paused program wait for the next stop (or the end of the run), however
// long the program runs until then; so does restart, which would otherwise cut short the run
// that the commands before it started. Every other command (pause, break, clear, watch,
// unwatch, stop, quit) makes sense while the program runs and is taken at once.
bool NeedsPause(const std::string& command)
{
    static const char* const kPaused[] = {"go",    "step", "next",   "out",     "cursor",  "frame",
                                          "print", "set",  "fields", "upvalues", "restart"};
    for (const char* name : kPaused)
        if (command == name)
            return true;
    return false;
}

// "FILE LINE --if EXPR --hits RULE --log TEXT": the options (any, in any order) each run to the
// next one or the end of the line. False with `error` set for a hit rule that is none.
bool SplitBreakOptions(std::string& rest, BreakpointOptions& options, bool& any, std::string& error)
{
    static const char* const names[] = {" --if ", " --hits ", " --log "};
    any = false;
    size_t first = std::string::npos;
    for (const char* name : names)
        first = std::min(first, rest.find(name));
    if (first == std::string::npos)
        return true;
    any = true;
    std::string tail = rest.substr(first);
    rest.erase(first);
    while (!tail.empty()) {
        size_t which = 0;
        while (which < 3 && tail.compare(0, std::strlen(names[which]), names[which]) != 0)
            ++which;
        const size_t start = std::strlen(names[which]);
        size_t end = std::string::npos;
        for (const char* name : names)
            end = std::min(end, tail.find(name, start));
        const std::string value = tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (which == 0)
            options.condition = value;
        else if (which == 2)
            options.log = value;
        else if (!options.SetHitText(value)) {
            error = "--hits takes N, >=N or %N, not '" + value + "'";
            return false;
        }
        tail = end == std::string::npos ? "" : tail.substr(end);
    }
    return true;
}

} // namespace

CCliDebugSession::CCliDebugSession(bool debugging) : m_view(debugging), m_session(m_project, m_view)
{
    m_view.SetSession(m_session);
    m_session.SetIgnoreBreakpoints(!debugging);
}

// The IDE enables Go only for a project with files; run and debug refuse as build does.
bool CCliDebugSession::Open(const std::string& projectPath)
{
    return OpenCliProject(m_project, m_ui, projectPath) && CliProjectHasFiles(m_project);
}

// The Build tab is shown only when the build fails; a run that could not start says nothing.
bool CCliDebugSession::Go()
{
    if (m_session.IsRunActive())
        return false;
    if (m_session.Build())
        return m_session.Start();
    m_ui.PrintBuildText();
    return false;
}

int CCliDebugSession::Run()
{
    if (!Go())
        return 1;
    while (m_session.IsRunActive()) {
        m_session.GetCarrier().WaitMessage(5);
        m_session.Serve();
    }
    m_session.CheckRunEnd();
    return m_session.GetExitStatus();
}

// The run starts at once, as Go starts it; `go` resumes it, and `restart` starts the next
// run, also once one has ended. At the end of the commands a running program is waited for, so
// a script acts alike on a slow program and a fast one; one paused at a stop is stopped.
int CCliDebugSession::Debug(int commandFd)
{
    if (!Go())
        return 1;
    // A command line ends the wait below at once (a pause is taken within microseconds).
    CCliCommandReader reader(commandFd, [this] { m_session.GetCarrier().Wake(); });
    for (;;) {
        m_session.Serve();
        m_session.CheckRunEnd();
        const bool running = m_session.IsRunActive() && !m_session.IsPaused();
        std::string line;
        if (reader.Peek(line)) {
            std::string command, rest;
            SplitCommand(line, command, rest);
            if (!running || !NeedsPause(command)) {
                reader.Pop();
                if (!Execute(line))
                    break;
                continue;
            }
        } else if (reader.AtEnd() && !running) {
            break;
        }
        m_session.GetCarrier().WaitMessage(5);
    }
    if (m_session.IsRunActive())
        m_session.Stop();
    m_session.CheckRunEnd();
    return 0;
}

void CCliDebugSession::ToggleBreakpoint(const std::string& file, const std::string& lineText, bool set,
                                        const BreakpointOptions* options)
{
    int line = 0;
    if (!ParseInt(lineText, line) || line < 1) {
        Complain("bad line number: " + lineText);
        return;
    }
    // Against the session's start: the program may have moved the process's directory.
    CProjectFile* entry = FindCliEntry(m_project, m_session.MakeAbsolute(file));
    if (entry == nullptr)
        return;
    line = m_session.BreakpointToggleLine(*entry, line);
    if (line == 0) {
        Complain("no line with code in " + entry->GetPath());
        return;
    }
    if (options != nullptr)
        entry->SetBreakpointOptions(line, *options);
    else if (set)
        entry->AddBreakpoint(line);
    else
        entry->RemoveBreakpoint(line);
    SaveToggle(entry->GetPath(), line, set, options);
}

// Other commands may have changed the project file since the session read it (breakpoints,
// settings, files): the toggle is made to the file as it is now, read and saved under its
// lock as the break command does, so nothing they saved is overwritten. The moves the run's
// start made to lines with code are made there too, from the same objects.
void CCliDebugSession::SaveToggle(const std::string& file, int line, bool set, const BreakpointOptions* options)
{
    CCliProjectUI ui;
    CProject current(ui);
    CFileLock lock;
    if (!OpenCliProject(current, ui, m_project.GetProjectPath(), &lock))
        return;
    current.RelocateBreakpoints();
    CProjectFile* entry = current.FindFile(file);
    if (entry == nullptr)
        return;
    if (options != nullptr)
        entry->SetBreakpointOptions(line, *options);
    else if (set)
        entry->AddBreakpoint(line);
    else
        entry->RemoveBreakpoint(line);
    current.SetModified();
    current.SaveProject();
}

// `frame N`: the row selected as the call stack pane selects it, then printed with its
// locals and the watches evaluated there.
bool CCliDebugSession::SelectFrame(const std::string& rest)
{
    int row = 0;
    if (!m_session.IsPaused() || !ParseInt(rest, row) || !m_session.SelectRow(row))
        return false;
    m_view.PrintFrame(row);
    return true;
}

// A watch added at a stop is evaluated there and printed; one added while the program runs
// waits for the next stop.
void CCliDebugSession::AddWatch(const std::string& expression)
{
    const bool paused = m_session.IsPaused();
    m_session.AddWatch(expression);
    if (paused)
        m_view.PrintWatch(m_session.GetWatches().size() - 1);
}

// `set NAME EXPR`: NAME is one word (a local, upvalue or global, with any .field or [expr]
// parts); the new value is printed as a watch of NAME would show it.
void CCliDebugSession::SetVariable(const std::string& rest)
{
    std::string target, expression;
    SplitCommand(rest, target, expression);
    if (target.empty() || expression.empty()) {
        Complain("usage: set NAME EXPR");
        return;
    }
    std::string error;
    if (!m_session.SetVariable(target, expression, error)) {
        Complain("cannot set " + target + ": " + error);
        return;
    }
    CCliDebugView::PrintLine(target + " = " + m_session.Evaluate(target));
}

// `fields EXPR`: the fields of the table EXPR gives (or what a function holds), one a line.
void CCliDebugSession::PrintFields(const std::string& expression)
{
    std::string result;
    std::vector<DebugVariable> children;
    const int reference = m_session.Evaluate(expression, result);
    if (reference == 0 || !m_session.ListChildren(reference, children)) {
        Complain(expression + " is " + result + ", which has no fields");
        return;
    }
    m_view.PrintVariables("field", children);
}

void CCliDebugSession::PrintUpvalues()
{
    std::vector<DebugVariable> children;
    m_session.ListChildren(m_session.GetUpvaluesScope(), children);
    m_view.PrintVariables("upvalue", children);
}

void CCliDebugSession::PrintHover(const std::string& name)
{
    std::string text;
    CCliDebugView::PrintLine(m_session.GetHoverText(name, text) ? text : "not found");
}

bool CCliDebugSession::Execute(const std::string& line)
{
    std::string command, rest;
    SplitCommand(line, command, rest);
    const bool paused = m_session.IsPaused();
    const bool active = m_session.IsRunActive();
    std::string file, number;
    int value = 0;
    if (command.empty()) {
        return true;
    } else if (command == "quit") {
        return false;
    } else if (command == "break" || command == "clear") {
        BreakpointOptions options;
        bool withOptions = false;
        std::string error;
        if (command == "break" && !SplitBreakOptions(rest, options, withOptions, error))
            Complain(error);
        else if (SplitFileLine(rest, file, number))
            ToggleBreakpoint(file, number, command == "break", withOptions ? &options : nullptr);
        else
            Complain("usage: " + command + " FILE LINE");
    } else if (command == "go") {
        if (paused)
            m_session.Resume();
        else if (!active)
            Complain("the program is not running (restart starts it again)");
    } else if (command == "step" || command == "next" || command == "out") {
        if (!paused)
            Complain("the program is not paused");
        else if (command == "step")
            m_session.StepInto();
        else if (command == "next")
            m_session.StepOver();
        else
            m_session.StepOut();
    } else if (command == "cursor") {
        if (!paused) {
            Complain("the program is not paused");
        } else if (!SplitFileLine(rest, file, number) || !ParseInt(number, value)) {
            Complain("usage: cursor FILE LINE");
        } else {
            m_view.SetCursorTarget(m_project.FindFile(m_session.MakeAbsolute(file)), value);
            m_session.RunToCursor();
        }
    } else if (command == "pause") {
        if (active && !paused)
            m_session.Break();
    } else if (command == "stop") {
        if (active)
            m_session.Stop();
    } else if (command == "restart") {
        if (active)
            m_session.Stop();
        m_session.CheckRunEnd();
        Go();
    } else if (command == "frame") {
        if (!SelectFrame(rest))
            Complain("no frame " + rest);
    } else if (command == "watch") {
        if (rest.empty())
            Complain("usage: watch EXPR");
        else
            AddWatch(rest);
    } else if (command == "unwatch") {
        // The user numbers watches from 1, as they are printed.
        if (!ParseInt(rest, value) || value < 1 || !m_session.RemoveWatch(value - 1))
            Complain("no watch " + rest);
    } else if (command == "print") {
        PrintHover(rest);
    } else if (command == "set" || command == "fields" || command == "upvalues") {
        if (!paused)
            Complain("the program is not paused");
        else if (command == "set")
            SetVariable(rest);
        else if (command == "fields")
            PrintFields(rest);
        else
            PrintUpvalues();
    } else {
        Complain("unknown command: " + command);
    }
    return true;
}

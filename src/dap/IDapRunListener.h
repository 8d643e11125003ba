// What the DAP session hears of a debug run from its frame: the run's output, its stops,
// resumes and end, and the messages the IDE would show in a box.
#pragma once

#include <string>

class IDapRunListener {
public:
    virtual ~IDapRunListener() = default;

    enum class OutputKind { Program, Error, Debugger };
    virtual void OnRunOutput(const std::string& text, OutputKind kind) = 0;
    virtual void OnRunPaused() = 0;
    virtual void OnRunResumed() = 0;
    virtual void OnRunExited() = 0;
    virtual void OnUserMessage(const std::string& text) = 0;
};

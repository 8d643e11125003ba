// The texts the debugger writes or shows, in one place so they can be checked byte for byte.
#pragma once

namespace DebugTexts {

inline constexpr const char* kProgramExited = "The program has exited...\n";
inline constexpr const char* kExitOutsideProgram = "os.exit can end the program only from the program's own code";
// Lua calls no error handler when memory runs out; the stock interpreter writes this.
inline constexpr const char* kOutOfMemory = "not enough memory\n";
// The error a watch's evaluation fails with past the program's memory cap.
inline constexpr const char* kOutOfMemoryError = "not enough memory";
inline constexpr const char* kBreakpointsMoved =
    "One or more breakpoints are not positioned on valid lines. These breakpoints have been moved "
    "to the next valid line.";
// A watch whose evaluation raised a value that is not a string (only a plug-in can do that).
inline constexpr const char* kErrorNotString = "(error object is not a string)";
// A breakpoint's condition or log message that did not compile or raised an error (the line
// stops); printf formats of the file, line and Lua's message.
inline constexpr const char* kConditionFailed = "The condition of the breakpoint at %s:%d failed: %s\n";
inline constexpr const char* kLogFailed = "The log message of the breakpoint at %s:%d failed: %s\n";
// The error of a condition or log message that Break or Stop ended.
inline constexpr const char* kActionInterrupted = "interrupted by Break or Stop";
// Rows of opened values: a function's place of definition, the selected level's upvalues, the
// row after the first fields of a large table, a table met again on the path to it.
inline constexpr const char* kDefinedAt = "defined";
inline constexpr const char* kUpvaluesNode = "Upvalues";
inline constexpr const char* kMoreFieldsName = "...";
inline constexpr const char* kMoreFields = " more fields";
inline constexpr const char* kMoreField = " more field";
inline constexpr const char* kReferenceTo = "reference to ";
// Why a value could not be assigned (after "Cannot set NAME: ").
inline constexpr const char* kNotPaused = "the program is not paused";
inline constexpr const char* kNoSuchVariable = "it no longer exists";
inline constexpr const char* kNoValueToSet = "it holds no value that can be changed";
inline constexpr const char* kNotATable = "it is not a field of a table";
inline constexpr const char* kBadTarget = "give a name, optionally followed by .field or [expression] parts";
inline constexpr const char* kCannotSet = "Cannot set ";
// The value of a watch or value tip whose evaluation ran out of time.
inline constexpr const char* kEvaluationTooLong =
    "the evaluation ran for more than a second and was stopped";
// "The program file PATH is damaged (REASON); rebuild the project." The run does not start.
inline constexpr const char* kDamagedChunk = "The program file ";
inline constexpr const char* kDamagedChunkMiddle = " is damaged (";
inline constexpr const char* kDamagedChunkEnd = "); rebuild the project.";
// Followed by the interpreter's path, ": " and the reason.
inline constexpr const char* kCannotExecute = "Cannot start the Lua interpreter ";
// Execute's shell command in the terminal: runs the interpreter ($0) on the chunk ($1), then
// keeps the window open until Enter so the program's output can be read.
inline constexpr const char* kExecuteScript =
    "\"$0\" \"$1\"; status=$?; echo; "
    "echo \"The program ended with status $status. Press Enter to close.\"; read -r line";
// Execute with no terminal emulator to run the program in; nothing is started.
inline constexpr const char* kNoTerminal =
    "No terminal program was found to run the program in. Install one, for example xterm (apt install xterm).";
// The line after the traceback of a program that indexed a standard library table without
// having called loadlib: the tables exist only once the standard plug-in is loaded.
inline constexpr const char* kStdlibHint =
    "Hint: the standard libraries are loaded with loadlib(\"stdlib.dll\") at the start of the program.\n";
// The status bar while a stop of the IDE's run is pending.
inline constexpr const char* kStopping = "Stopping...";
// The status bar while a Break waits for a program inside a C call.
inline constexpr const char* kWaitingForC = "Waiting for the program to return from a C function...";
// Asked when a stop is still pending after a second.
inline constexpr const char* kEndRunAnyway =
    "The program does not return from a call into C. End the debug session anyway? It ends when the "
    "program next returns to Lua.";

} // namespace DebugTexts

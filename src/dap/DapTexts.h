// The texts corvel-cli dap gives its client in error responses and console output, in one
// place so they read alike.
#pragma once

#include <string>

namespace DapTexts {

// Keeps fixed wordings as constants and builds those that hold a name, a path or a build line in
// small functions. Being inline, each has a single definition however many sources include the
// header.
inline constexpr const char* kNotJson = "the message is not JSON";
inline constexpr const char* kNotRequest = "the message is not a request (an object with an integer seq, "
                                           "type \"request\" and a command)";
inline constexpr const char* kInitializeFirst = "the session has not been initialized: send initialize first";
inline constexpr const char* kAlreadyInitialized = "the session is already initialized";
inline constexpr const char* kLaunchFirst = "no program has been launched: send launch first";
// Also answers a second attach, since a successful attach sets the same phase as a launch.
inline constexpr const char* kAlreadyLaunched = "a program has already been launched in this session";
inline constexpr const char* kNeedProject = "launch needs \"project\": the path of the project's .lpr file";
inline constexpr const char* kNoFiles = "the project has no source files to run";
inline constexpr const char* kAlreadyStarted = "the run has already been started";
inline constexpr const char* kCannotStart = "the debug run could not be started";
inline constexpr const char* kNotPaused = "the program is not paused";
inline constexpr const char* kNotRunning = "the program is not running";
inline constexpr const char* kSessionEnded = "the debug session has ended";
// For a frameId outside 1 to the number of stack rows, in scopes and evaluate alike.
inline constexpr const char* kNoSuchFrame = "no such stack frame";
// Covers numbers out of range as well as references whose children cannot be listed.
inline constexpr const char* kNoSuchReference = "no such variables reference";
inline constexpr const char* kNeedSourcePath = "setBreakpoints needs source.path";
// An empty expression, or one that is no string, gets this too.
inline constexpr const char* kNeedExpression = "evaluate needs an expression";
// An empty value is refused with this as well.
inline constexpr const char* kNeedNameAndValue = "setVariable needs a name and a value";
inline constexpr const char* kNotInProject = "not a file of the project";
// Brings its own line break, unlike the error texts, so it stands as a whole line.
inline constexpr const char* kHostClosedState = "The host closed its Lua state.\n";
// Also given when the address is empty or no string.
inline constexpr const char* kNeedAddress = "attach needs \"address\": HOST:PORT or the path of the agent's socket";
// Goes into the answer for a single breakpoint, while the request as a whole succeeds. A line
// number out of range gets it too.
inline constexpr const char* kNoCode = "no line of this file carries code";
// The exception breakpoint filter, and what a stop at an error says.
inline constexpr const char* kUncaughtFilter = "uncaught";
inline constexpr const char* kUncaughtLabel = "Uncaught errors";
inline constexpr const char* kUncaughtDescription =
    "Stop where an error is raised that no pcall catches, before the program ends";
inline constexpr const char* kUnknownFilter = "no such exception filter";
inline constexpr const char* kExceptionId = "error";
inline constexpr const char* kExceptionDescription = "Paused on an uncaught error";
inline constexpr const char* kNoException = "the program is not paused at an error";
// Like kNoCode, this marks one breakpoint as unverified and leaves the others of the request
// alone. With 3 for N, the forms mean the third pass, the third and all later ones, and passes 3,
// 6, 9 and so on.
inline constexpr const char* kBadHitCondition = "a hit condition is N (the Nth pass), >=N (from the Nth on) or %N (every Nth)";

inline std::string UnknownCommand(const std::string& command)
{
    return "unknown command: " + command;
}
inline std::string CannotOpen(const std::string& message, const std::string& path)
{
    return message + ": " + path;
}
inline std::string BuildFailed(const std::string& project, const std::string& lastLine)
{
    // An empty last line drops the colon too, so the text ends at "failed".
    return "the build of project " + project + " failed" + (lastLine.empty() ? "" : ": " + lastLine);
}
inline std::string NotFound(const std::string& name)
{
    // Serves both a hover whose expression gives no value and setVariable when no child has the
    // given name.
    return name + " is neither a local nor a global";
}

} // namespace DapTexts

// Reports of failed operating-system calls. The text names the call, the errno number and its
// strerror text; where it is shown is up to the installed reporter (a message box in the IDE,
// stderr in the CLI and the tests). Safe to call from any thread.
#pragma once

#include <functional>
#include <string>

using ApiErrorReporter = std::function<void(const std::string& text)>;

// "ERROR: API    = %s.\n   error code = %d.\n   message    = %s.\n"
std::string FormatApiError(const std::string& name, int code);

// Reports the calling thread's errno for the failed call `name`.
void ReportApiError(const std::string& name);
// Reports an explicit error code (for calls that return it, such as posix_spawn).
void ReportApiError(const std::string& name, int code);

// Installs the reporter (an empty one restores the default, which writes to stderr).
// Returns the previous one.
//
// A reporter never blocks: it may run on any thread, among them the process runner's reader
// thread, which the user-interface thread joins without serving anything meanwhile. A reporter
// that waited for that thread (a modal box shown there, a synchronous call into its event
// loop) would deadlock; one for a GUI queues the text for its user-interface thread and
// returns at once.
ApiErrorReporter SetApiErrorReporter(ApiErrorReporter reporter);

// Reports of failed operating-system calls. The installed reporter is swapped and copied under a
// lock but called outside it, so a reporter that hands the text to another thread (the IDE's
// message box on the UI thread) cannot deadlock against a report made on that thread.
#include "platform/ApiError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex g_reporterLock;
std::mutex g_stderrLock;
ApiErrorReporter g_reporter;

// strerror_r comes in two flavours (GNU returns the text, XSI fills the buffer); accept both.
[[maybe_unused]] const char* ErrorText(char* result, const char*) { return result; }
[[maybe_unused]] const char* ErrorText(int status, const char* buffer)
{
    return status == 0 ? buffer : "Unknown error";
}

void WriteToStderr(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_stderrLock);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

ApiErrorReporter CurrentReporter()
{
    std::lock_guard<std::mutex> lock(g_reporterLock);
    return g_reporter ? g_reporter : ApiErrorReporter(WriteToStderr);
}

} // namespace

std::string FormatApiError(const std::string& name, int code)
{
    char buffer[256] = "";
    const char* message = ErrorText(strerror_r(code, buffer, sizeof buffer), buffer);
    return "ERROR: API    = " + name + ".\n   error code = " + std::to_string(code) +
           ".\n   message    = " + message + ".\n";
}

void ReportApiError(const std::string& name)
{
    int code = errno;
    ReportApiError(name, code);
    errno = code;
}

void ReportApiError(const std::string& name, int code)
{
    int saved = errno;
    CurrentReporter()(FormatApiError(name, code));
    errno = saved;
}

ApiErrorReporter SetApiErrorReporter(ApiErrorReporter reporter)
{
    std::lock_guard<std::mutex> lock(g_reporterLock);
    ApiErrorReporter previous = g_reporter ? std::move(g_reporter) : ApiErrorReporter(WriteToStderr);
    g_reporter = std::move(reporter);
    return previous;
}

// The failure reporting of the shared test helpers.
#include "TestFailure.h"

#include <cstdio>
#include <utility>

// Keeps one process-wide handler in a function-local static, built on first use; reports go to it
// when set, otherwise to stderr.
static TestFailureHandler& Handler()
{
    static TestFailureHandler handler;
    return handler;
}

void ReportTestFailure(const std::string& text)
{
    if (Handler())
        Handler()(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void SetTestFailureHandler(TestFailureHandler handler)
{
    Handler() = std::move(handler);
}

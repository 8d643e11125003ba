// How the shared test helpers report what went wrong (a directory not made, a file not read,
// a child that never ended): a failure of the running test in the suites, a line on stderr in
// the benchmarks, which have no test to fail.
#pragma once

#include <functional>
#include <string>

using TestFailureHandler = std::function<void(const std::string& text)>;

void ReportTestFailure(const std::string& text);
// An empty handler restores the default (stderr).
void SetTestFailureHandler(TestFailureHandler handler);

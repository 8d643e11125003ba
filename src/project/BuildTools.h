// Free helpers of the build pipeline.
#pragma once

#include <string>

// True if either file's attributes cannot be read, or a was written later than b.
bool IsNewer(const std::string& a, const std::string& b);

// The compiler: "luac" in the directory of the running executable (never searched on PATH).
std::string GetToolPath();

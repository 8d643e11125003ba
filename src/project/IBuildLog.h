// Where the build pipeline writes: the IDE's Build tab, corvel-cli's standard output, the DAP
// client's console.
#pragma once

#include <string>

class IBuildLog {
public:
    virtual ~IBuildLog() = default;

    // Brings the log forward, as a build starts.
    virtual void ActivateBuildTab() = 0;
    virtual void ClearBuildTab() = 0;
    virtual void AppendBuildText(const std::string& text) = 0;
};

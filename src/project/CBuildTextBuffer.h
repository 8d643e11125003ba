// A build log that keeps its text: a compile running beside others writes here, and the
// pipeline passes the text on to the real log once the files before it have had their turn.
#pragma once

#include <string>

#include "project/IBuildLog.h"

class CBuildTextBuffer : public IBuildLog {
public:
    void ActivateBuildTab() override {}
    void ClearBuildTab() override { m_strText.clear(); }
    void AppendBuildText(const std::string& text) override { m_strText += text; }

    std::string& Text() { return m_strText; }

private:
    std::string m_strText;
};

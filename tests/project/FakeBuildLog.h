// A build log for tests: the text since the last clear, and how often it was brought forward
// and cleared.
#pragma once

#include <string>

#include "project/IBuildLog.h"

class FakeBuildLog : public IBuildLog {
public:
    int buildTabActivations = 0;
    int buildTabClears = 0;
    std::string buildText;

    void ActivateBuildTab() override { ++buildTabActivations; }
    void ClearBuildTab() override
    {
        ++buildTabClears;
        buildText.clear();
    }
    void AppendBuildText(const std::string& text) override { buildText += text; }
};

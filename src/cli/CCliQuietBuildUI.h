// The project's terminal interface for run and debug: the Build tab's text is kept instead of
// printed, so a successful build leaves the program's output alone; a failed build prints it.
#pragma once

#include <string>

#include "cli/CCliProjectUI.h"

class CCliQuietBuildUI : public CCliProjectUI {
public:
    void ClearBuildTab() override { m_strBuildText.clear(); }
    void AppendBuildText(const std::string& text) override { m_strBuildText += text; }

    // Writes the kept Build text to stdout.
    void PrintBuildText() const;

private:
    std::string m_strBuildText;
};

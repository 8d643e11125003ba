// The Build tab of corvel-cli run and debug, shown only when the build fails.
#include "cli/CCliQuietBuildUI.h"

#include <cstdio>

void CCliQuietBuildUI::PrintBuildText() const
{
    std::fwrite(m_strBuildText.data(), 1, m_strBuildText.size(), stdout);
    std::fflush(stdout);
}

// Entry point of the window tests: the IDE's application object without its start-up, an
// active event loop, settings and state in a scratch directory, and wx asserts failing the test.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include "app/CCorvelApp.h"

static void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE() << "wx assert at " << file << ":" << line << " in " << func << ": " << cond << " " << msg;
}

static void UseScratchConfig()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-config-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        setenv("XDG_CONFIG_HOME", made, 1);
        // The recovery folder too: no test writes or offers copies under the real home.
        setenv("XDG_STATE_HOME", (std::string(made) + "/state").c_str(), 1);
    }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (std::getenv("CORVEL_KEEP_CONFIG") == nullptr)
        UseScratchConfig();

    wxApp::SetInstance(new CCorvelApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot initialise wx (no display?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}

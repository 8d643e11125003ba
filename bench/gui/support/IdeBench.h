// What the window benchmarks share: the real IDE started on a scratch settings folder, events
// served while waiting, and a project made through the New Project dialog.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "editor/CNewProjectDlg.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "project/CProjectFile.h"

namespace IdeBench {

using Clock = std::chrono::steady_clock;

inline void Pump()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        while (loop->Pending())
            loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

template <class Done>
bool SpinUntil(Done done, double seconds = 10)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        Pump();
    }
    return true;
}

// A new project "Bench" in `dir` holding bench.lua with `program` and a breakpoint on `line`.
inline bool MakeProject(CMainFrame* frame, const std::string& dir, const std::string& program, int line)
{
    SetModalDialogHook([&](wxDialog& dialog, int& result) {
        auto* newProject = dynamic_cast<CNewProjectDlg*>(&dialog);
        if (newProject == nullptr)
            return false;
        dynamic_cast<wxTextCtrl*>(newProject->FindWindow(CNewProjectDlg::IDC_NAME))->SetValue("Bench");
        dynamic_cast<wxTextCtrl*>(newProject->FindWindow(CNewProjectDlg::IDC_LOCATION))->SetValue(dir);
        newProject->m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        newProject->ProcessWindowEvent(ok);
        result = newProject->GetReturnCode();
        return true;
    });
    frame->RunCommand(ID_FILE_NEW_PROJECT);
    SetModalDialogHook({});
    const std::string path = dir + "/bench.lua";
    std::ofstream(path, std::ios::binary) << program;
    frame->GetProject().AddFile(path);
    CProjectFile* entry = frame->GetProject().FindFile(path);
    if (entry == nullptr)
        return false;
    entry->AddBreakpoint(line);
    return true;
}

// Runs `bench(frame, projectDir)` in the started IDE and closes it; the bench's result, or 1
// when the IDE could not start.
template <class Bench>
int Run(int argc, char** argv, const char* name, Bench bench)
{
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("corvel-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    wxApp::SetInstance(new CCorvelApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "%s: no display (run it under xvfb-run -a)\n", name);
        return 1;
    }
    int result = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        if (CMainFrame* frame = wxGetApp().StartForTest()) {
            result = bench(frame, (scratch / "project").string());
            SetMessageBoxHook([](const wxString&, const wxString&, long) { return wxNO; });
            wxGetApp().CloseForTest();
        }
    }
    wxEntryCleanup();
    std::filesystem::remove_all(scratch);
    return result;
}

} // namespace IdeBench

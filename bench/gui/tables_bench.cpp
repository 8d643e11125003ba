// tables_bench: how fast a large table opens in the Locals pane. In the real IDE (under Xvfb:
// run it with xvfb-run -a) a program is paused with two tables of 10,000 fields among its
// locals, one with an array part (1..10000) and one with string keys ("k1".."k10000", which are
// sorted by their text); each is opened 30 times, timed from the click's handler (ToggleRow) to
// the moment the pane is painted, its fields fetched afresh each time (as at a new stop).
// Printed: the median and the worst against the 100 ms target, and the parts of one opening
// (fetching from the paused program, writing the rows, painting).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "app/CVariableList.h"
#include "app/CVariablesBar.h"
#include "debugger/CDebugSession.h"
#include "debugger/DebugMessages.h"
#include "editor/CNewProjectDlg.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "project/CProjectFile.h"
#include "support/IdeBench.h"

namespace {

using namespace IdeBench;
constexpr int kOpenings = 30;

const char* const kProgram = "local array = {}\n"
                             "for i = 1, 10000 do array[i] = i end\n"
                             "local keyed = {}\n"
                             "for i = 1, 10000 do keyed[\"k\" .. i] = \"value \" .. i end\n"
                             "local n = 0\n"   // 5: the breakpoint
                             "n = n + 1\n";

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Paint(CVariableList& list)
{
    list.Update();
    for (wxWindow* child : list.GetChildren())
        child->Update();
}

struct Figures {
    std::vector<double> total;
    double fetch = 0, write = 0, paint = 0;
    long rows = 0;
};

// Opens root row `row` kOpenings times; before each, the row is closed and the locals shown
// again, so the opening fetches its fields from the paused program as at a new stop.
Figures Open(CMainFrame* frame, long row)
{
    CVariableList& list = *frame->GetLocalsBar()->GetList();
    CDebugSession& session = frame->GetSession();
    Figures figures;
    for (int i = 0; i < kOpenings; ++i) {
        if (list.IsOpen(row))
            list.ToggleRow(row);
        frame->GetLocalsBar()->ShowLocals(session.GetLocals());
        Paint(list);
        Pump();
        // The parts, measured apart: the fetch alone, then the whole opening.
        std::vector<DebugVariable> children;
        const auto fetchStart = Clock::now();
        session.ListChildren(list.GetLines()[static_cast<size_t>(row)].variable.reference, children);
        figures.fetch += Milliseconds(Clock::now() - fetchStart);

        const auto start = Clock::now();
        list.ToggleRow(row);
        const auto written = Clock::now();
        Paint(list);
        const auto painted = Clock::now();
        figures.total.push_back(Milliseconds(painted - start));
        figures.write += Milliseconds(written - start);
        figures.paint += Milliseconds(painted - written);
        figures.rows = list.GetItemCount();
    }
    figures.fetch /= kOpenings;
    figures.write /= kOpenings;
    figures.paint /= kOpenings;
    std::sort(figures.total.begin(), figures.total.end());
    return figures;
}

void Print(const char* name, const Figures& f)
{
    const double median = f.total[f.total.size() / 2];
    std::printf("  %s: %ld rows shown; click to painted: median %.2f ms, worst %.2f ms;"
                " targets: median/100 ms %.3f, worst/100 ms %.3f\n",
                name, f.rows, median, f.total.back(), median / 100.0, f.total.back() / 100.0);
    std::printf("    parts (mean): fields fetched %.2f ms, opening with rows written %.2f ms, painted %.2f ms\n",
                f.fetch, f.write, f.paint);
}

int RunBench(CMainFrame* frame, const std::string& dir)
{
    if (!MakeProject(frame, dir, kProgram, 5)) {
        std::fprintf(stderr, "tables_bench: the project could not be made\n");
        return 1;
    }
    frame->SetSize(1280, 900);
    frame->ShowControlBar(ID_VIEW_LOCALS, true);
    frame->RunCommand(ID_BUILD_GO);
    if (!SpinUntil([&] { return frame->GetMode() == UIMODE_BREAK && frame->GetDebugger().IsPaused(); }, 30)) {
        std::fprintf(stderr, "tables_bench: the run did not stop at its breakpoint\n");
        return 1;
    }
    SpinUntil([] { return false; }, 0.3);   // the first paint of everything settles
    CVariableList& list = *frame->GetLocalsBar()->GetList();
    if (list.GetItemCount() != 2 || list.GetItemText(0) != "array" || list.GetItemText(1) != "keyed") {
        std::fprintf(stderr, "tables_bench: the locals are not the two tables\n");
        return 1;
    }
    std::printf("tables_bench: a table of 10,000 fields opened in the Locals pane, %d times each"
                " (the pane lists the first 1,000 and a row with how many more)\n", kOpenings);
    const Figures keyed = Open(frame, 1);
    Print("string keys k1..k10000 (sorted by text)", keyed);
    if (list.IsOpen(1))
        list.ToggleRow(1);
    const Figures array = Open(frame, 0);
    Print("array part 1..10000", array);
    frame->GetDebugger().StopDebuggingAndWait();
    return keyed.rows == 2 + 1001 && array.rows == 2 + 1001 ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    return IdeBench::Run(argc, argv, "tables_bench", RunBench);
}

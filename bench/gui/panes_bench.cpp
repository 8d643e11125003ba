// panes_bench: how fast a stop reaches the screen. In the real IDE (under Xvfb: run it with
// xvfb-run -a) a program paused with 50 locals and 20 watches is stepped over 100 times in a
// row, as F10 held down does: each step is timed from the command to the moment its stop has
// filled the call stack, locals and watches panes and they are painted. Printed: the median
// step against the 12 ms target, the 99th percentile against 40 ms, the worst against 100 ms,
// the 100 steps against the 1.5 s target, and the user-interface side of one stop part by part
// (each part followed by its painting).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "app/CCallStackBar.h"
#include "app/CCorvelApp.h"
#include "app/CMainFrame.h"
#include "app/CVariablesBar.h"
#include "app/CWatchList.h"
#include "app/CWatchesBar.h"
#include "app/CScintillaView.h"
#include "debugger/CDebugSession.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/CLuaView.h"
#include "editor/CNewProjectDlg.h"
#include "project/CProjectFile.h"
#include "support/IdeBench.h"

#include <wx/textctrl.h>

namespace {

using namespace IdeBench;
constexpr int kLocals = 50;
constexpr int kWatches = 20;
constexpr int kSteps = 100;

// work() declares 50 locals, then loops over two lines that the steps walk through; it is
// called five levels deep, so the call stack has seven rows.
std::string Program(int& loopLine)
{
    std::string text = "function work()\n";
    for (int i = 1; i <= kLocals; ++i)
        text += i % 2 ? "  local v" + std::to_string(i) + " = " + std::to_string(i) + "\n"
                      : "  local v" + std::to_string(i) + " = \"text " + std::to_string(i) + "\"\n";
    loopLine = kLocals + 3;
    text += "  for i = 1, 100000 do\n"
            "    v1 = v1 + i\n"
            "    v3 = v3 + 1\n"
            "  end\n"
            "end\n";
    for (int level = 1; level <= 5; ++level)
        text += "function level" + std::to_string(level) + "() local r = " +
                (level == 1 ? std::string("work()") : "level" + std::to_string(level - 1) + "()") + " return r end\n";
    text += "level5()\n";
    return text;
}

bool Paused(CMainFrame* frame)
{
    return frame->GetMode() == UIMODE_BREAK && frame->GetDebugger().IsPaused();
}

// The panes' invalidated areas painted now, as the next expose would.
void PaintPanes(CMainFrame* frame)
{
    frame->GetCallStackBar()->Update();
    frame->GetLocalsBar()->GetList()->Update();
    frame->GetWatchesBar()->GetList()->Update();
    for (wxWindow* child : frame->GetLocalsBar()->GetList()->GetChildren())
        child->Update();
    for (wxWindow* child : frame->GetWatchesBar()->GetList()->GetChildren())
        child->Update();
}

void AddWatches(CMainFrame* frame)
{
    CWatchList& watches = *frame->GetWatchesBar()->GetList();
    for (int i = 0; i < kWatches; ++i) {
        const int n = 2 * i + 1;
        const std::string expression = i % 4 == 3 ? "v" + std::to_string(n + 1) + " .. '!'"
                                                  : "v" + std::to_string(n) + " * 2 + i";
        watches.OnEndEdit(static_cast<long>(watches.GetExpressions().size()), expression);
    }
}

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The user-interface side of one stop, repeated while paused, each part followed by painting
// what it changed: the call stack refilled, the watches refreshed, the locals listed, and the
// source line shown (the frame's part of selecting a row), after the frame's mode switches.
void Breakdown(CMainFrame* frame)
{
    CCallStackBar& stack = *frame->GetCallStackBar();
    CDebugSession& session = frame->GetSession();
    std::vector<DebugStackRow> rows = session.GetRows();
    std::vector<DebugLocalRow> locals = session.GetLocals();
    const std::vector<DebugWatchRow> watches = session.GetWatches();
    constexpr int kParts = 10;
    double times[kParts] = {};
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        frame->Update();
        int part = 0;
        auto mark = Clock::now();
        auto lap = [&] {
            const auto now = Clock::now();
            times[part++] += Milliseconds(now - mark);
            mark = now;
        };
        // The frame's two mode switches of a step: running, then paused again.
        frame->SetMode(UIMODE_RUN);
        frame->SetMode(UIMODE_BREAK);
        lap();
        frame->Update();
        lap();
        // The rows of a step: the top row's line moved.
        rows[0].line += round % 2 ? 1 : -1;
        stack.ShowRows(rows, 0);
        lap();
        frame->Update();
        lap();
        frame->GetWatchesBar()->ShowWatches(watches);
        lap();
        frame->Update();
        lap();
        // The same locals again, the first one with a new value, as a step gives them.
        locals[0].value = std::to_string(round);
        frame->GetLocalsBar()->ShowLocals(locals);
        lap();
        frame->Update();
        lap();
        // The frame's part of a stop, at the line the editor already shows.
        frame->ShowSourceLine(rows[0].file.c_str(), rows[0].line);
        lap();
        frame->Update();
        lap();
    }
    const char* names[kParts] = {"modes switched", "painted", "call stack filled", "painted", "watches", "painted", "locals", "painted",
                                 "source line shown", "painted"};
    std::printf("  one stop on the user-interface thread, in ms:");
    for (int i = 0; i < kParts; ++i)
        std::printf("%s %s %.2f", i % 2 ? "," : (i ? ";" : ""), names[i], times[i] / kRounds);
    std::printf("\n");
}

int RunBench(CMainFrame* frame, const std::string& dir)
{
    int loopLine = 0;
    const std::string program = Program(loopLine);
    if (!MakeProject(frame, dir, program, loopLine + 1)) {
        std::fprintf(stderr, "panes_bench: the project could not be made\n");
        return 1;
    }
    frame->SetSize(1280, 900);
    AddWatches(frame);
    frame->RunCommand(ID_BUILD_GO);
    if (!SpinUntil([&] { return Paused(frame); }, 20)) {
        std::fprintf(stderr, "panes_bench: the run did not stop at its breakpoint\n");
        return 1;
    }
    PaintPanes(frame);
    SpinUntil([] { return false; }, 0.3);   // the first paint of everything settles

    Breakdown(frame);
    std::vector<double> steps;
    const auto all = Clock::now();
    for (int i = 0; i < kSteps; ++i) {
        const auto start = Clock::now();
        frame->RunCommand(ID_DEBUG_STEP_OVER);
        if (!SpinUntil([&] { return Paused(frame); })) {
            std::fprintf(stderr, "panes_bench: step %d did not stop\n", i + 1);
            return 1;
        }
        PaintPanes(frame);
        steps.push_back(Milliseconds(Clock::now() - start));
    }
    const double total = Milliseconds(Clock::now() - all);

    const long locals = frame->GetLocalsBar()->GetList()->GetItemCount();
    const long watchRows = frame->GetWatchesBar()->GetList()->GetItemCount() - 1;
    const int stackRows = frame->GetCallStackBar()->GetRowCount();
    const std::string firstWatch = frame->GetWatchesBar()->GetList()->GetItemText(0, 1).utf8_string();
    if (std::getenv("PANES_BENCH_TRACE"))
        for (size_t i = 0; i < steps.size(); ++i)
            std::printf("  step %zu: %.2f ms\n", i + 1, steps[i]);
    std::sort(steps.begin(), steps.end());
    std::printf("panes_bench: %d step-overs, each stop with %d call stack rows, %ld locals, %ld watches"
                " (first watch \"%s\")\n",
                kSteps, stackRows, locals, watchRows, firstWatch.c_str());
    const double median = steps[steps.size() / 2];
    const double p90 = steps[steps.size() * 9 / 10];
    const double p99 = steps[steps.size() * 99 / 100];
    std::printf("  step to panes painted: median %.2f ms, 90th percentile %.2f ms, 99th percentile %.2f ms,"
                " worst %.2f ms\n",
                median, p90, p99, steps.back());
    std::printf("  targets: median/12 ms %.3f, p99/40 ms %.3f, worst/100 ms %.3f\n", median / 12.0, p99 / 40.0,
                steps.back() / 100.0);
    std::printf("  %d steps in a row: %.0f ms; target 1500 ms: ratio %.3f\n", kSteps, total, total / 1500.0);
    frame->GetDebugger().StopDebuggingAndWait();
    return locals >= kLocals && watchRows == kWatches && stackRows == 7 ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    return IdeBench::Run(argc, argv, "panes_bench", RunBench);
}

// output_bench: a program that prints a lot, and a very large file. In the real IDE (under
// Xvfb: run it with xvfb-run -a) a debug run prints 200,000 lines, timed from Go to the Debug
// tab's "The program has exited..."; the ratio is to the stock interpreter writing the same
// lines to a file (target at most 1.5). Also printed: the longest stretch in which the window's
// event loop did not run during that debug run (target at most 50 ms), and the time to open a 20 MB Lua file to its
// first paint (target at most 1 s).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/CCorvelApp.h"
#include "app/COutputBar.h"
#include "app/CMainFrame.h"
#include "app/CScintillaView.h"
#include "debugger/DebugMessages.h"
#include "editor/CommandIds.h"
#include "editor/DialogHooks.h"
#include "editor/CLuaView.h"
#include "project/CProjectFile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
int kLines = 200000; // a smaller count may be given as the first argument
constexpr int kRounds = 5;
constexpr size_t kBigFile = 20 * 1024 * 1024;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A debug run has no standard library until the program loads it; the stock interpreter has
// it built in, so its copy of the program starts at the loop.
const char kLoadStdlib[] = "loadlib(\"stdlib.dll\");\n";
std::string Loop()
{
    return "for i = 1, " + std::to_string(kLines) + " do print(\"output line \" .. i) end\n";
}

// Serves the event loop until `done`; `longestGap` is the longest time between two turns.
template <class Done>
bool SpinUntil(Done done, double seconds, double* longestGap = nullptr)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (!done()) {
        const auto now = Clock::now();
        if (longestGap != nullptr && Seconds(now - last) > *longestGap)
            *longestGap = Seconds(now - last);
        last = now;
        if (now > end)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            while (loop->Pending())
                loop->Dispatch();
            loop->Yield(true);
        }
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    return true;
}

// Runs the window's own event loop (as the IDE does) until `done`, checked on a 10 ms timer;
// `longestGap` is the longest time between two ticks: how long the window went unserved.
template <class Done>
bool RunLoopUntil(Done done, double seconds, double* longestGap)
{
    wxGUIEventLoop loop;
    wxTimer timer;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    bool finished = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = Clock::now();
        *longestGap = std::max(*longestGap, Seconds(now - last));
        last = now;
        finished = done();
        if (finished || now > end)
            loop.Exit();
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return finished;
}

// The stock interpreter, its output sent to a file: the time of the whole run.
double StockSeconds(const std::string& script, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {"lua50", script.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "lua50", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return Seconds(Clock::now() - start);
}

CProjectFile* MakeProject(CMainFrame* frame, const std::string& dir, const std::string& file, const std::string& text)
{
    std::filesystem::create_directories(dir);
    const std::string cli = std::string(CORVEL_BIN_DIR) + "/corvel-cli";
    const std::string command = "'" + cli + "' new bench '" + dir + "' >/dev/null";
    if (std::system(command.c_str()) != 0 || !frame->GetProject().OpenProjectFile(dir + "/bench.lpr"))
        return nullptr;
    std::ofstream(dir + "/" + file, std::ios::binary) << text;
    frame->GetProject().AddFile(dir + "/" + file);
    return frame->GetProject().FindFile(dir + "/" + file);
}

// One debug run of the printing program from Go to the exit message; false when it did not end
// or the Debug tab does not hold every line in order.
bool TimeDebugRun(CMainFrame* frame, double& seconds, double& longestGap)
{
    // The window is up and painted before the user presses Go; its first paint is no part of the run.
    SpinUntil([] { return false; }, 0.3);
    const auto start = Clock::now();
    frame->RunCommand(ID_BUILD_GO);
    // The run has ended when the pane's last full line is the exit message.
    const auto exited = [&] {
        CLuaEditor& editor = frame->GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor();
        const int lines = static_cast<int>(editor.Call(2154)); // SCI_GETLINECOUNT
        return lines > 1 && editor.GetLine(lines - 1) == "The program has exited...\n";
    };
    const bool ended = RunLoopUntil([&] { return frame->GetMode() == UIMODE_PROJECT && exited(); }, 300, &longestGap);
    seconds = Seconds(Clock::now() - start);
    const std::string text = frame->GetOutputBar()->GetTabView(COutputBar::TAB_DEBUG)->GetEditor().GetBytes();
    std::string expected;
    for (int i = 1; i <= kLines; ++i)
        expected += "output line " + std::to_string(i) + "\n";
    return ended && text.compare(0, expected.size(), expected) == 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rounds of the stock interpreter and the IDE taken in turn, so a busy machine weighs on both.
int DebugOutputBench(CMainFrame* frame, const std::string& dir)
{
    if (MakeProject(frame, dir, "print.lua", std::string(kLoadStdlib) + Loop()) == nullptr) {
        std::fprintf(stderr, "output_bench: the project could not be made\n");
        return 1;
    }
    std::ofstream(dir + "/stock.lua", std::ios::binary) << Loop();
    std::vector<double> stock, ide;
    double longestGap = 0;
    bool correct = true;
    for (int round = 0; round < kRounds && correct; ++round) {
        stock.push_back(StockSeconds(dir + "/stock.lua", dir + "/stock.txt"));
        ide.push_back(0);
        correct = TimeDebugRun(frame, ide.back(), longestGap);
    }
    std::printf("output_bench: %d printed lines under a debug run in the IDE: %.3f s; stock interpreter to a file: "
                "%.3f s (medians of %d rounds); ratio %.2f (target at most 1.5)%s\n",
                kLines, Median(ide), Median(stock), kRounds, Median(ide) / Median(stock),
                correct ? "" : " -- TEXT WRONG OR RUN NOT ENDED");
    std::printf("  rounds: IDE");
    for (double s : ide)
        std::printf(" %.3f", s);
    std::printf(" s; stock");
    for (double s : stock)
        std::printf(" %.3f", s);
    std::printf(" s\n  longest time the window went unserved during the runs (10 ms timer ticks): %.0f ms (target at most 50)\n",
                longestGap * 1000);
    return correct ? 0 : 1;
}

int BigFileBench(CMainFrame* frame, const std::string& dir)
{
    std::string text;
    text.reserve(kBigFile + 100);
    for (int i = 0; text.size() < kBigFile; ++i)
        text += "local value" + std::to_string(i) + " = { name = \"item\", count = " + std::to_string(i) +
                " } -- comment\n";
    CProjectFile* entry = MakeProject(frame, dir, "big.lua", text);
    if (entry == nullptr)
        return 1;
    SpinUntil([] { return false; }, 0.2);
    const auto start = Clock::now();
    CLuaView* view = wxGetApp().OpenFileView(entry);
    if (view == nullptr) {
        std::fprintf(stderr, "output_bench: the big file did not open\n");
        return 1;
    }
    const auto createdAt = Clock::now();
    bool painted = false;
    Clock::time_point paintedAt;
    view->GetEditor().GetControl()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (!painted)
            paintedAt = Clock::now();
        painted = true;
        event.Skip();
    });
    view->Activate();
    SpinUntil([&] { return painted; }, 30);
    const double seconds = Seconds(paintedAt - start);
    std::printf("  (document and view made in %.3f s)\n", Seconds(createdAt - start));
    const bool same = view->GetEditor().GetBytes() == text;
    std::printf("  a %.1f MB Lua file opened to its first paint: %.3f s (target at most 1 s)%s\n",
                static_cast<double>(text.size()) / (1024 * 1024), seconds, same ? "" : " -- TEXT WRONG");
    return painted && same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("corvel-output-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1 && std::atoi(argv[1]) > 0)
        kLines = std::atoi(argv[1]);
    wxApp::SetInstance(new CCorvelApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "output_bench: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    int result = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        SetMessageBoxHook([](const wxString&, const wxString&, long) { return wxNO; });
        if (CMainFrame* frame = wxGetApp().StartForTest()) {
            frame->SetSize(1280, 900);
            result = DebugOutputBench(frame, (scratch / "print").string());
            result |= BigFileBench(frame, (scratch / "big").string());
            wxGetApp().CloseForTest();
        }
    }
    wxEntryCleanup();
    std::filesystem::remove_all(scratch);
    return result;
}
